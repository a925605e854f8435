#include "faulty_file_ops.h"

#include <cerrno>
#include <cstdint>
#include <vector>

namespace kestrow::test {

const char* FileCallName(FileCall call) {
  switch (call) {
    case FileCall::Stat: return "stat";
    case FileCall::Lstat: return "lstat";
    case FileCall::Chmod: return "chmod";
    case FileCall::Open: return "open";
    case FileCall::Create: return "create";
    case FileCall::Fstat: return "fstat";
    case FileCall::Fchmod: return "fchmod";
    case FileCall::Flock: return "flock";
    case FileCall::Pread: return "pread";
    case FileCall::Pwrite: return "pwrite";
    case FileCall::Ftruncate: return "ftruncate";
    case FileCall::Fdatasync: return "fdatasync";
    case FileCall::Fsync: return "fsync";
    case FileCall::Fadvise: return "fadvise";
    case FileCall::Close: return "close";
    case FileCall::Mkdir: return "mkdir";
    case FileCall::Unlink: return "unlink";
    case FileCall::Rename: return "rename";
    case FileCall::ListDirectory: return "list directory";
    case FileCall::RealPath: return "realpath";
  }
  return "?";
}

void FaultyFileOps::FailNth(std::optional<FileCall> call, int nth, int err, bool andAfter) {
  target_ = call;
  nth_ = nth;
  err_ = err;
  andAfter_ = andAfter;
}

bool FaultyFileOps::Fails(FileCall call) {
  if (before_) before_(call);
  ++total_;
  const int count = ++counts_[static_cast<std::size_t>(call)];
  if (nth_ <= 0) return false;
  if (injected_) {
    if (!andAfter_ || (target_ && *target_ != call)) return false;
  } else {
    if (target_ ? (*target_ != call || count != nth_) : total_ != nth_) return false;
    injected_ = call;
    injectedNth_ = count;
  }
  ++failures_;
  errno = err_;
  return true;
}

int FaultyFileOps::Stat(const std::string& path, struct ::stat* st) {
  return Fails(FileCall::Stat) ? -1 : inner_.Stat(path, st);
}

int FaultyFileOps::Lstat(const std::string& path, struct ::stat* st) {
  return Fails(FileCall::Lstat) ? -1 : inner_.Lstat(path, st);
}

int FaultyFileOps::Create(const std::string& path, int flags, mode_t mode) {
  if (Fails(FileCall::Create)) return -1;
  const int fd = inner_.Create(path, flags, mode);
  if (fd >= 0) ++open_;
  return fd;
}

int FaultyFileOps::Fchmod(int fd, mode_t mode) { return Fails(FileCall::Fchmod) ? -1 : inner_.Fchmod(fd, mode); }

int FaultyFileOps::Flock(int fd, int operation) { return Fails(FileCall::Flock) ? -1 : inner_.Flock(fd, operation); }

int FaultyFileOps::Ftruncate(int fd, off_t length) {
  return Fails(FileCall::Ftruncate) ? -1 : inner_.Ftruncate(fd, length);
}

int FaultyFileOps::Fsync(int fd) { return Fails(FileCall::Fsync) ? -1 : inner_.Fsync(fd); }

int FaultyFileOps::Fadvise(int fd, off_t offset, off_t length, int advice) {
  return Fails(FileCall::Fadvise) ? -1 : inner_.Fadvise(fd, offset, length, advice);
}

int FaultyFileOps::Mkdir(const std::string& path, mode_t mode) {
  return Fails(FileCall::Mkdir) ? -1 : inner_.Mkdir(path, mode);
}

int FaultyFileOps::Unlink(const std::string& path) { return Fails(FileCall::Unlink) ? -1 : inner_.Unlink(path); }

int FaultyFileOps::Rename(const std::string& from, const std::string& to) {
  return Fails(FileCall::Rename) ? -1 : inner_.Rename(from, to);
}

int FaultyFileOps::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  return Fails(FileCall::ListDirectory) ? -1 : inner_.ListDirectory(path, names);
}

int FaultyFileOps::RealPath(const std::string& path, std::string* out) {
  return Fails(FileCall::RealPath) ? -1 : inner_.RealPath(path, out);
}

int FaultyFileOps::Chmod(const std::string& path, mode_t mode) {
  return Fails(FileCall::Chmod) ? -1 : inner_.Chmod(path, mode);
}

int FaultyFileOps::Open(const std::string& path, int flags) {
  if (Fails(FileCall::Open)) return -1;
  const int fd = inner_.Open(path, flags);
  if (fd >= 0) ++open_;
  return fd;
}

int FaultyFileOps::Fstat(int fd, struct ::stat* st) { return Fails(FileCall::Fstat) ? -1 : inner_.Fstat(fd, st); }

ssize_t FaultyFileOps::Pread(int fd, void* buf, size_t n, off_t offset) {
  return Fails(FileCall::Pread) ? -1 : inner_.Pread(fd, buf, n, offset);
}

ssize_t FaultyFileOps::Pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (Fails(FileCall::Pwrite)) {
    if (tear_ && n > 1) {
      const int err = errno;
      (void)inner_.Pwrite(fd, buf, n / 2, offset);
      errno = err;
    }
    return -1;
  }
  const std::size_t pass = writeLimit_ != 0 && n > writeLimit_ ? writeLimit_ : n;
  if (Calls(FileCall::Pwrite) == garbleNth_ && pass > 0) {
    std::vector<std::uint8_t> garbled(static_cast<const std::uint8_t*>(buf), static_cast<const std::uint8_t*>(buf) + pass);
    garbled[0] = static_cast<std::uint8_t>(~garbled[0]);
    return inner_.Pwrite(fd, garbled.data(), pass, offset);
  }
  return inner_.Pwrite(fd, buf, pass, offset);
}

int FaultyFileOps::Fdatasync(int fd) { return Fails(FileCall::Fdatasync) ? -1 : inner_.Fdatasync(fd); }

// Like Linux, a failing close still releases the descriptor.
int FaultyFileOps::Close(int fd) {
  const bool fails = Fails(FileCall::Close);
  const int err = errno;
  const int r = inner_.Close(fd);
  if (r == 0) --open_;
  if (fails) {
    errno = err;
    return -1;
  }
  return r;
}

}  // namespace kestrow::test
