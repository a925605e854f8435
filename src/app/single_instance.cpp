#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrow::gui {

std::string SingleInstanceLock::LockPath(const std::string& name) {
  std::error_code ec;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime &&
                                                               std::filesystem::is_directory(runtime, ec))
    return (std::filesystem::path(runtime) / (name + ".lock")).string();
  // The temporary directory is shared by all users: one lock per user, as the
  // runtime directory would give.
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return (temp / (name + "-" + std::to_string(::getuid()) + ".lock")).string();
}

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
  const std::string path = LockPath(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace kestrow::gui
