#include "cli/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/file_io.h"

namespace kestrow::cli {

namespace {

// Enough for many runs in one second; beyond it something is wrong.
constexpr int kMaxNamesPerSecond = 100;

std::string Stamp(std::time_t now) {
  struct ::tm local {};
  if (::localtime_r(&now, &local) == nullptr) return "00000000-000000";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Copies everything from `in` to `out`; false with errno set.
bool CopyContents(int in, int out) {
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(in, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(out, buf, static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

BackupResult BackUpFile(const std::string& path, std::time_t now) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) return {{}, "cannot read " + path + ": " + SystemErrorText(errno)};
  struct ::stat st {};
  if (::fstat(in, &st) != 0) {
    const int err = errno;
    ::close(in);
    return {{}, "cannot read " + path + ": " + SystemErrorText(err)};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(in);
    return {{}, "cannot back up " + path + ": not a regular file"};
  }

  const std::string base = path + "." + Stamp(now);
  std::string target;
  int out = -1;
  for (int n = 1; n <= kMaxNamesPerSecond && out < 0; ++n) {
    target = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".bak";
    // O_EXCL: an existing backup, or anything else of that name, stays as it is.
    out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0666);
    if (out < 0 && errno != EEXIST) {
      const int err = errno;
      ::close(in);
      return {{}, "cannot create " + target + ": " + SystemErrorText(err)};
    }
  }
  if (out < 0) {
    ::close(in);
    return {{}, "cannot create a backup: " + base + ".bak and " + std::to_string(kMaxNamesPerSecond - 1) +
                    " numbered names after it exist already"};
  }

  bool ok = CopyContents(in, out) && ::fsync(out) == 0;
  int err = errno;
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  ::close(in);
  if (!ok) {
    ::unlink(target.c_str());
    return {{}, "cannot write " + target + ": " + SystemErrorText(err)};
  }
  // The copy's name must last as its bytes do, or a power cut after the save
  // could leave the save changed and no backup.
  if (std::string e = SyncFolder(DefaultFileOps(), ParentFolder(target)); !e.empty()) {
    ::unlink(target.c_str());
    return {{}, e};
  }
  return {target, {}};
}

}  // namespace kestrow::cli
