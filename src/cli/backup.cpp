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

}  // namespace

BackupResult BackUpFile(const std::string& path, std::time_t now) {
  // The whole file is read before a name is taken: a save is small, and a
  // failed read then leaves no half copy behind.
  const RegularFile file = OpenRegularFile(DefaultFileOps(), path);
  if (file.notRegular) return {{}, "cannot back up " + path + ": not a regular file"};
  if (file.fd < 0) return {{}, "cannot read " + path + ": " + SystemErrorText(file.error)};
  std::string bytes;
  const bool read = ReadToEnd(file.fd, bytes);
  const int readError = errno;
  ::close(file.fd);
  if (!read) return {{}, "cannot read " + path + ": " + SystemErrorText(readError)};
  const struct ::stat& st = file.st;

  const std::string base = path + "." + Stamp(now);
  std::string target;
  int out = -1;
  for (int n = 1; n <= kMaxNamesPerSecond && out < 0; ++n) {
    target = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".bak";
    // O_EXCL: an existing backup, or anything else of that name, stays as it is.
    out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0666);
    if (out < 0 && errno != EEXIST) return {{}, "cannot create " + target + ": " + SystemErrorText(errno)};
  }
  if (out < 0)
    return {{}, "cannot create a backup: " + base + ".bak and " + std::to_string(kMaxNamesPerSecond - 1) +
                    " numbered names after it exist already"};

  bool ok = WriteFully(DefaultFileOps(), out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0) &&
            ::fsync(out) == 0;
  int err = errno;
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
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
