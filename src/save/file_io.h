#pragma once
// The few file-system calls the core makes, behind one interface so that tests
// can make any of them fail. The default forwards to POSIX.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace kestrow {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Each returns what the POSIX call returns and leaves errno set on failure.
  virtual int Stat(const std::string& path, struct ::stat* st);
  virtual int Chmod(const std::string& path, mode_t mode);
  virtual int Open(const std::string& path, int flags);
  virtual int Fstat(int fd, struct ::stat* st);
  virtual ssize_t Pread(int fd, void* buf, size_t n, off_t offset);
  virtual ssize_t Pwrite(int fd, const void* buf, size_t n, off_t offset);
  virtual int Fdatasync(int fd);
  virtual int Close(int fd);
};

FileOps& DefaultFileOps();

// strerror as a std::string, thread-safe.
std::string SystemErrorText(int err);

}  // namespace kestrow
