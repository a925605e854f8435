#include "save/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrow {

int FileOps::Stat(const std::string& path, struct ::stat* st) { return ::stat(path.c_str(), st); }
int FileOps::Chmod(const std::string& path, mode_t mode) { return ::chmod(path.c_str(), mode); }
int FileOps::Open(const std::string& path, int flags) { return ::open(path.c_str(), flags); }
int FileOps::Fstat(int fd, struct ::stat* st) { return ::fstat(fd, st); }
ssize_t FileOps::Pread(int fd, void* buf, size_t n, off_t offset) { return ::pread(fd, buf, n, offset); }
ssize_t FileOps::Pwrite(int fd, const void* buf, size_t n, off_t offset) {
  return ::pwrite(fd, buf, n, offset);
}
int FileOps::Fdatasync(int fd) { return ::fdatasync(fd); }
int FileOps::Close(int fd) { return ::close(fd); }

FileOps& DefaultFileOps() {
  static FileOps ops;
  return ops;
}

std::string SystemErrorText(int err) {
  char buf[256] = {};
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return text ? text : buf;
}

}  // namespace kestrow
