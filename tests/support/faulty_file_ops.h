#pragma once
// A FileOps that forwards to another one and makes one chosen call fail: the
// n-th call of one kind, or the n-th call of any kind. It also counts calls
// and open descriptors, and can cut writes short, so tests can walk every
// failure point of an operation.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "storage/file_io.h"

namespace kestrow::test {

enum class FileCall {
  Stat, Lstat, Chmod, Open, Create, Fstat, Fchmod, Flock, Pread, Pwrite, Ftruncate, Fdatasync, Fsync, Fadvise, Close,
  Mkdir, Unlink, Rename, ListDirectory, RealPath,
};
inline constexpr std::array<FileCall, 20> kAllFileCalls = {
    FileCall::Stat,      FileCall::Lstat,   FileCall::Chmod,    FileCall::Open,          FileCall::Create,
    FileCall::Fstat,     FileCall::Fchmod,  FileCall::Flock,    FileCall::Pread,         FileCall::Pwrite,
    FileCall::Ftruncate, FileCall::Fdatasync, FileCall::Fsync,  FileCall::Fadvise,       FileCall::Close,
    FileCall::Mkdir,     FileCall::Unlink,  FileCall::Rename,   FileCall::ListDirectory, FileCall::RealPath,
};
const char* FileCallName(FileCall call);

class FaultyFileOps : public FileOps {
 public:
  explicit FaultyFileOps(FileOps& inner) : inner_(inner) {}

  // The nth call (from 1) of `call`, or of any kind when call is empty, fails
  // with err; with andAfter, so does every later call of that kind (or every
  // later call at all), as a device that has gone away.
  void FailNth(std::optional<FileCall> call, int nth, int err, bool andAfter = false);
  // Each pwrite passes at most this many bytes on (0: no limit), so writes come back short.
  void LimitWrites(std::size_t maxBytes) { writeLimit_ = maxBytes; }
  // The failing pwrite first passes half of its bytes on, as a device that fails mid-write.
  void TearFailingWrite(bool tear) { tear_ = tear; }
  // The nth pwrite (from 1) reports success but stores its first byte inverted,
  // as a device that garbles data: only reading back can tell.
  void GarbleNthWrite(int nth) { garbleNth_ = nth; }
  // Runs before every call, with the kind of call: lets a test change the file in between.
  void BeforeCall(std::function<void(FileCall)> hook) { before_ = std::move(hook); }

  bool Injected() const { return injected_.has_value(); }
  std::optional<FileCall> InjectedCall() const { return injected_; }
  // Which call of its kind the failing one was (from 1).
  int InjectedNth() const { return injectedNth_; }
  // How many calls were made to fail, the first one included.
  int Failures() const { return failures_; }
  int Calls(FileCall call) const { return counts_[static_cast<std::size_t>(call)]; }
  // Descriptors opened through this object and not yet closed.
  int OpenDescriptors() const { return open_; }

  int Stat(const std::string& path, struct ::stat* st) override;
  int Lstat(const std::string& path, struct ::stat* st) override;
  int Chmod(const std::string& path, mode_t mode) override;
  int Open(const std::string& path, int flags) override;
  int Create(const std::string& path, int flags, mode_t mode) override;
  int Fstat(int fd, struct ::stat* st) override;
  int Fchmod(int fd, mode_t mode) override;
  int Flock(int fd, int operation) override;
  ssize_t Pread(int fd, void* buf, size_t n, off_t offset) override;
  ssize_t Pwrite(int fd, const void* buf, size_t n, off_t offset) override;
  int Ftruncate(int fd, off_t length) override;
  int Fdatasync(int fd) override;
  int Fsync(int fd) override;
  int Fadvise(int fd, off_t offset, off_t length, int advice) override;
  int Close(int fd) override;
  int Mkdir(const std::string& path, mode_t mode) override;
  int Unlink(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int RealPath(const std::string& path, std::string* out) override;

 private:
  // Counts the call; true (errno set) when it is the one to fail.
  bool Fails(FileCall call);

  FileOps& inner_;
  std::optional<FileCall> target_;
  int nth_ = 0;
  int err_ = 0;
  bool andAfter_ = false;
  int failures_ = 0;
  int total_ = 0;
  std::array<int, kAllFileCalls.size()> counts_{};
  std::optional<FileCall> injected_;
  int injectedNth_ = 0;
  std::size_t writeLimit_ = 0;
  bool tear_ = false;
  int garbleNth_ = 0;
  int open_ = 0;
  std::function<void(FileCall)> before_;
};

}  // namespace kestrow::test
