#include "app/single_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "save/file_io.h"

namespace kestrow::gui {

namespace {

std::string ErrorText(int err) { return SystemErrorText(err); }

// A folder that is this user's own and that nobody else may write into. A
// symlink does not count: whoever may change it could point it elsewhere.
bool PrivateFolder(const std::string& path) {
  struct ::stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
  return {};
}

// Makes path (and each missing parent) with mode 0700. A folder that exists is
// taken as it is; whether it will do is checked by the caller.
bool MakeFolders(const std::string& path, std::string& error) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = part + ": " + ErrorText(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

SingleInstanceLock::Place SingleInstanceLock::LockPath(const std::string& name) {
  const std::string file = name + ".lock";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && PrivateFolder(runtime))
    return {std::string(runtime) + "/" + file, {}};

  std::string cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    cache = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {{}, "no runtime folder (XDG_RUNTIME_DIR) and no home folder for the lock file"};
    cache = home + "/.cache";
  }
  const std::string folder = cache + "/kestrowmanda";
  std::string error;
  if (!MakeFolders(folder, error)) return {{}, error};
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
    error_ = place.path + ": " + ErrorText(errno);
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      state_ = State::AnotherRunning;
    } else {
      error_ = place.path + ": " + ErrorText(err);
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
