// Built only for tests, loaded into kestrow-save with LD_PRELOAD: stops the
// tool at chosen points of its work on one file, so that a test can put
// another process between its read and its write, or kill it in the middle
// of a write. There is no such hook in the product.
//
//   KESTROW_SHIM_FILE        the file, exactly as the tool is given it
//   KESTROW_SHIM_PAUSE_MS    on the tool's first open of that file for
//                            writing (O_RDWR, after it has read it), create
//                            KESTROW_SHIM_MARK when set, then sleep this long
//   KESTROW_SHIM_KEEP_PAUSE_MS
//                            on the tool's first rename (the version store
//                            putting the kept version in place, between its
//                            read and its write of the file), create
//                            KESTROW_SHIM_MARK when set, then sleep this long
//   KESTROW_SHIM_KILL_WRITE  k: the k-th pwrite into that file (counted from
//                            1) writes only its first KESTROW_SHIM_KILL_BYTES
//                            bytes (0 when unset), then the process is SIGKILLed
//   KESTROW_SHIM_FAIL_WRITE  k: the k-th pwrite into that file writes nothing
//                            and fails with ENOSPC, as on a full disk
//
// The file is told by its device and inode, so that writes into other files
// (the version store) pass untouched.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

long EnvNumber(const char* name, long fallback) {
  const char* v = Env(name);
  return v ? std::strtol(v, nullptr, 10) : fallback;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::atomic<bool> paused{false};
std::atomic<bool> keepPaused{false};
std::atomic<long> writes{0};
std::atomic<long> failWrites{0};

void SleepMs(long ms) {
  struct timespec t {ms / 1000, (ms % 1000) * 1'000'000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

void BeforeOpen(const char* path, int flags) {
  const char* file = Env("KESTROW_SHIM_FILE");
  if (!file || !path || std::strcmp(path, file) != 0 || (flags & O_ACCMODE) != O_RDWR) return;
  const long ms = EnvNumber("KESTROW_SHIM_PAUSE_MS", 0);
  if (ms <= 0 || paused.exchange(true)) return;
  if (const char* mark = Env("KESTROW_SHIM_MARK")) {
    using OpenFn = int (*)(const char*, int, ...);
    static const OpenFn realOpen = Next<OpenFn>("open");
    const int fd = realOpen(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
  }
  SleepMs(ms);
}

void Mark() {
  if (const char* mark = Env("KESTROW_SHIM_MARK")) {
    using OpenFn = int (*)(const char*, int, ...);
    static const OpenFn realOpen = Next<OpenFn>("open");
    const int fd = realOpen(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
  }
}

void BeforeRename() {
  const long ms = EnvNumber("KESTROW_SHIM_KEEP_PAUSE_MS", 0);
  if (ms <= 0 || keepPaused.exchange(true)) return;
  Mark();
  SleepMs(ms);
}

bool IsTheFile(int fd) {
  const char* file = Env("KESTROW_SHIM_FILE");
  struct stat a {}, b {};
  return file && fstat(fd, &a) == 0 && stat(file, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How many of n bytes this pwrite may write before the kill; -1: all, no kill.
long KillAfter(int fd, size_t n) {
  const long k = EnvNumber("KESTROW_SHIM_KILL_WRITE", 0);
  if (k <= 0 || !IsTheFile(fd) || ++writes != k) return -1;
  const long bytes = EnvNumber("KESTROW_SHIM_KILL_BYTES", 0);
  return bytes < static_cast<long>(n) ? bytes : static_cast<long>(n);
}

// Whether this pwrite is the one to fail.
bool FailsNow(int fd) {
  const long k = EnvNumber("KESTROW_SHIM_FAIL_WRITE", 0);
  return k > 0 && IsTheFile(fd) && ++failWrites == k;
}

mode_t ModeOf(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  BeforeOpen(path, flags);
  using Fn = int (*)(const char*, int, ...);
  static const Fn real = Next<Fn>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  BeforeOpen(path, flags);
  using Fn = int (*)(const char*, int, ...);
  static const Fn real = Next<Fn>("open64");
  return real(path, flags, mode);
}

// The checked forms that _FORTIFY_SOURCE (on in every build) makes of an
// open whose flags are known only at run time, as the tool's file layer's are.
int __open_2(const char* path, int flags) {
  BeforeOpen(path, flags);
  using Fn = int (*)(const char*, int);
  static const Fn real = Next<Fn>("__open_2");
  return real(path, flags);
}

int __open64_2(const char* path, int flags) {
  BeforeOpen(path, flags);
  using Fn = int (*)(const char*, int);
  static const Fn real = Next<Fn>("__open64_2");
  return real(path, flags);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  using Fn = ssize_t (*)(int, const void*, size_t, off_t);
  static const Fn real = Next<Fn>("pwrite");
  if (FailsNow(fd)) {
    errno = ENOSPC;
    return -1;
  }
  const long allowed = KillAfter(fd, n);
  if (allowed < 0) return real(fd, buf, n, offset);
  if (allowed > 0) (void)real(fd, buf, static_cast<size_t>(allowed), offset);
  kill(getpid(), SIGKILL);
  pause();
  return -1;
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) { return pwrite(fd, buf, n, offset); }

int rename(const char* from, const char* to) {
  BeforeRename();
  using Fn = int (*)(const char*, const char*);
  static const Fn real = Next<Fn>("rename");
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  BeforeRename();
  using Fn = int (*)(int, const char*, int, const char*);
  static const Fn real = Next<Fn>("renameat");
  return real(fromDir, from, toDir, to);
}

}  // extern "C"
