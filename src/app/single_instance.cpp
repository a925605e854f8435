#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "storage/file_io.h"

namespace kestrow::gui {

namespace {

// A folder that is this user's own and that nobody else may write into. A
// symlink does not count: whoever may change it could point it elsewhere.
bool PrivateFolder(const std::string& path) {
  struct ::stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

SingleInstanceLock::Place SingleInstanceLock::LockPath(const std::string& name) {
  const std::string file = name + ".lock";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && PrivateFolder(runtime))
    return {std::string(runtime) + "/" + file, {}};

  const std::string cache = UserFolder("XDG_CACHE_HOME", ".cache");
  if (cache.empty()) return {{}, "no runtime folder (XDG_RUNTIME_DIR) and no home folder for the lock file"};
  const std::string folder = cache + "/kestrowmanda";
  if (std::string error = MakePrivateFolder(DefaultFileOps(), folder); !error.empty()) return {{}, error};
  if (!PrivateFolder(folder))
    return {{}, folder + ": not a folder that only this user can write"};
  return {folder + "/" + file, {}};
}

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
  const Place place = LockPath(name);
  if (place.path.empty()) {
    error_ = place.error;
    return;
  }
  const int fd = ::open(place.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    error_ = place.path + ": " + SystemErrorText(errno);
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      state_ = State::AnotherRunning;
    } else {
      error_ = place.path + ": " + SystemErrorText(err);
    }
    return;
  }
  fd_ = fd;
  state_ = State::Held;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace kestrow::gui
