#include "storage/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kestrow {

int FileOps::Stat(const std::string& path, struct ::stat* st) { return ::stat(path.c_str(), st); }
int FileOps::Lstat(const std::string& path, struct ::stat* st) { return ::lstat(path.c_str(), st); }
int FileOps::Chmod(const std::string& path, mode_t mode) { return ::chmod(path.c_str(), mode); }
int FileOps::Open(const std::string& path, int flags) { return ::open(path.c_str(), flags); }
int FileOps::Create(const std::string& path, int flags, mode_t mode) { return ::open(path.c_str(), flags, mode); }
int FileOps::Fstat(int fd, struct ::stat* st) { return ::fstat(fd, st); }
int FileOps::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileOps::Flock(int fd, int operation) { return ::flock(fd, operation); }
ssize_t FileOps::Pread(int fd, void* buf, size_t n, off_t offset) { return ::pread(fd, buf, n, offset); }
ssize_t FileOps::Pwrite(int fd, const void* buf, size_t n, off_t offset) {
  return ::pwrite(fd, buf, n, offset);
}
int FileOps::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileOps::Fdatasync(int fd) { return ::fdatasync(fd); }
int FileOps::Fsync(int fd) { return ::fsync(fd); }
int FileOps::Fadvise(int fd, off_t offset, off_t length, int advice) {
  const int err = ::posix_fadvise(fd, offset, length, advice);
  if (err == 0) return 0;
  errno = err;
  return -1;
}
int FileOps::Close(int fd) { return ::close(fd); }
int FileOps::Mkdir(const std::string& path, mode_t mode) { return ::mkdir(path.c_str(), mode); }
int FileOps::Unlink(const std::string& path) { return ::unlink(path.c_str()); }
int FileOps::Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }

int FileOps::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return -1;
  names->clear();
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
    errno = 0;
  }
  return errno == 0 ? 0 : -1;
}

int FileOps::RealPath(const std::string& path, std::string* out) {
  const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), ::free);
  if (!resolved) return -1;
  *out = resolved.get();
  return 0;
}

FileOps& DefaultFileOps() {
  static FileOps ops;
  return ops;
}

std::string FailureText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + SystemErrorText(errno);
}

std::string ParentFolder(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

std::string SyncFolder(FileOps& ops, const std::string& path) {
  const int fd = ops.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FailureText("cannot open", path);
  std::string error;
  if (ops.Fsync(fd) != 0) error = FailureText("cannot sync", path);
  (void)ops.Close(fd);
  return error;
}

std::string UserFolder(const char* xdgVariable, const std::string& underHome) {
  std::string folder;
  if (const char* set = std::getenv(xdgVariable); set && set[0] == '/') {
    folder = set;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
    if (home.empty()) {
      struct passwd pw {};
      struct passwd* found = nullptr;
      std::vector<char> buf(16384);
      if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        home = found->pw_dir;
    }
    if (home.empty()) return {};
    folder = home + "/" + underHome;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string MakePrivateFolder(FileOps& ops, const std::string& path) {
  struct ::stat st {};
  if (ops.Stat(path, &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return FailureText("not a folder:", path);
    }
    if ((st.st_mode & 07777) != kPrivateFolderMode && ops.Chmod(path, kPrivateFolderMode) != 0)
      return FailureText("cannot set the mode of", path);
    return {};
  }
  if (errno != ENOENT) return FailureText("cannot look at", path);
  // Parents that are missing too are made private as well; existing ones are the user's own business.
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (!parent.empty() && parent != path) {
    struct ::stat pst {};
    if (ops.Stat(parent, &pst) != 0) {
      if (errno != ENOENT) return FailureText("cannot look at", parent);
      if (std::string error = MakePrivateFolder(ops, parent); !error.empty()) return error;
    }
  }
  bool created = true;
  if (ops.Mkdir(path, kPrivateFolderMode) != 0) {
    if (errno != EEXIST) return FailureText("cannot create", path);
    created = false;
  }
  // The umask may have taken bits away; the owner needs all three.
  if (ops.Chmod(path, kPrivateFolderMode) != 0) return FailureText("cannot set the mode of", path);
  return created ? SyncFolder(ops, ParentFolder(path)) : std::string();
}

bool ReadFully(FileOps& ops, int fd, std::uint8_t* buf, std::size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t got = ops.Pread(fd, buf, n, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {
      errno = 0;
      return false;
    }
    buf += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

bool WriteFully(FileOps& ops, int fd, const std::uint8_t* buf, std::size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t put = ops.Pwrite(fd, buf, n, offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    buf += put;
    n -= static_cast<std::size_t>(put);
    offset += put;
  }
  return true;
}

RegularFile OpenRegularFile(FileOps& ops, const std::string& path) {
  RegularFile file;
  const int fd = ops.Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  if (ops.Fstat(fd, &file.st) != 0) {
    file.error = errno;
    ops.Close(fd);
    return file;
  }
  if (!S_ISREG(file.st.st_mode)) {
    file.notRegular = true;
    ops.Close(fd);
    return file;
  }
  file.fd = fd;
  return file;
}

bool ReadToEnd(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    out.append(buf, static_cast<std::size_t>(got));
  }
}

std::string ReadErrorText(int err) { return err == 0 ? "unexpected end of file" : SystemErrorText(err); }

std::string SystemErrorText(int err) {
  char buf[256] = {};
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return text ? text : buf;
}

}  // namespace kestrow
