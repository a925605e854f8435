#pragma once
// The few file-system calls the core makes, behind one interface so that tests
// can make any of them fail. The default forwards to POSIX.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrow {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Each returns what the POSIX call returns and leaves errno set on failure.
  virtual int Stat(const std::string& path, struct ::stat* st);
  virtual int Lstat(const std::string& path, struct ::stat* st);
  virtual int Chmod(const std::string& path, mode_t mode);
  virtual int Open(const std::string& path, int flags);
  // open(2) with O_CREAT in flags and the mode of the new file.
  virtual int Create(const std::string& path, int flags, mode_t mode);
  virtual int Fstat(int fd, struct ::stat* st);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Flock(int fd, int operation);
  virtual ssize_t Pread(int fd, void* buf, size_t n, off_t offset);
  virtual ssize_t Pwrite(int fd, const void* buf, size_t n, off_t offset);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Fdatasync(int fd);
  virtual int Fsync(int fd);
  // posix_fadvise, but like the others: -1 with errno set on failure.
  virtual int Fadvise(int fd, off_t offset, off_t length, int advice);
  virtual int Close(int fd);
  virtual int Mkdir(const std::string& path, mode_t mode);
  virtual int Unlink(const std::string& path);
  virtual int Rename(const std::string& from, const std::string& to);
  // The names in a directory, without "." and "..": 0, or -1 with errno set.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>* names);
  // realpath(3): 0 with the canonical path in *out, or -1 with errno set.
  virtual int RealPath(const std::string& path, std::string* out);
};

FileOps& DefaultFileOps();

// Reads exactly n bytes at offset, repeating interrupted and short reads;
// false with errno set (0 for an end of file before n bytes).
bool ReadFully(FileOps& ops, int fd, std::uint8_t* buf, std::size_t n, off_t offset);
// Writes exactly n bytes at offset, finishing interrupted and short writes;
// false with errno set.
bool WriteFully(FileOps& ops, int fd, const std::uint8_t* buf, std::size_t n, off_t offset);

// The user's folder that the XDG variable names when it holds an absolute
// path, else underHome in the home folder ($HOME, else the password entry's);
// without a trailing slash. Empty when there is neither.
std::string UserFolder(const char* xdgVariable, const std::string& underHome);

// The mode of every folder of ours.
inline constexpr mode_t kPrivateFolderMode = 0700;

// Makes path a folder of mode 0700: created so (with any missing parents) or,
// when it exists with other bits, set so. Every folder it creates is synced
// into its parent, so that a power cut cannot lose a folder whose files were
// synced. "" on success, else why not.
std::string MakePrivateFolder(FileOps& ops, const std::string& path);

// fsyncs a folder, so that the names created, renamed or removed in it last.
// "" on success, else why not.
std::string SyncFolder(FileOps& ops, const std::string& path);
// The folder that holds path ("." for a bare name).
std::string ParentFolder(const std::string& path);

// A file opened for reading only if it is a regular file; the open neither
// blocks on a FIFO nor takes a terminal as the controlling one. On failure fd
// is -1 and either error holds the errno of the open or fstat, or notRegular
// is set (the descriptor is closed again).
struct RegularFile {
  int fd = -1;
  struct ::stat st {};
  int error = 0;
  bool notRegular = false;
};
RegularFile OpenRegularFile(FileOps& ops, const std::string& path);

// Appends everything left to read from fd (a file or a pipe) to out,
// repeating interrupted reads; false with errno set.
bool ReadToEnd(int fd, std::string& out);

// "what path: the system's text for errno", the form of every failure detail.
std::string FailureText(const std::string& what, const std::string& path);

// strerror as a std::string, thread-safe.
std::string SystemErrorText(int err);
// Why ReadFully failed: the system's text, or the end of file it met early.
std::string ReadErrorText(int err);

}  // namespace kestrow
