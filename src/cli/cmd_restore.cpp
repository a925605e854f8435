// restore: a kept version written back over the whole file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "cli/assignment.h"
#include "cli/command.h"
#include "cli/report.h"
#include "cli/versions.h"
#include "cli/writing.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow::cli {

HelpText RestoreHelp() {
  return {"restore FILE [N]\twrite version N of FILE (default 1, the newest)\n"
          "\tback over it\n",
          "Usage: kestrow-save restore FILE [N] [--no-history]\n"
          "\n"
          "Writes version N of FILE, as 'kestrow-save history FILE' numbers them (1, the\n"
          "newest, by default), back over the whole file, verified as a save is: when\n"
          "the write fails half-way, the old bytes are put back. The file as it is now\n"
          "is kept as a version first, so that a restore is undone by another\n"
          "'kestrow-save restore FILE'.\n"
          "\n"
          "FILE need not open as a save (a damaged file is what a restore is for), but\n"
          "it must be a regular file (or a link to one), or missing: then it is made\n"
          "anew. Anything else (a folder, a device, a link that leads nowhere) is\n"
          "refused (exit 3). N that is not the number of a kept version is a usage\n"
          "error (exit 2).\n"
          "\n" +
              NoHistoryOptionHelp()};
}

namespace {

// "1".."99999999", nothing else.
std::optional<std::size_t> ParseVersionNumber(const std::string& text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::size_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

int Refuse(std::ostream& err, const std::string& path, const std::string& why) {
  err << kTool << ": " << Printable(path) << ": " << why << "\n" << kTool << ": nothing was written.\n";
  return kExitRejected;
}

}  // namespace

int RestoreCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  std::size_t number = 1;
  if (cl.operands.size() > 1) {
    const auto n = ParseVersionNumber(cl.operands[1]);
    if (!n || *n == 0)
      return UsageError(err, "restore",
                        "N: \"" + Printable(cl.operands[1]) + "\" is not a version number (1 is the newest)");
    number = *n;
  }

  // Where the path leads: a regular file is written over, nothing at all is
  // made anew; the restore never writes through a name into anything else.
  bool missing = false;
  struct ::stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      err << kTool << ": " << Printable(path) << ": " << SystemErrorText(errno) << "\n";
      return kExitIo;
    }
    missing = true;
  } else if (::stat(path.c_str(), &st) != 0) {
    return Refuse(err, path, "a symbolic link that leads to nothing (" + SystemErrorText(errno) + ")");
  } else if (!S_ISREG(st.st_mode)) {
    return Refuse(err, path, "not a regular file; restore writes only over a regular file");
  }

  // The file is locked before the versions are looked at, so that the
  // numbers are those of a history no other writer of ours is adding to.
  SaveLock lock;
  int code = kExitOk;
  auto takeLock = [&] {
    std::optional<SaveLock> taken = LockForWriting(path, err, code);
    if (taken) lock = std::move(*taken);
    return taken.has_value();
  };
  if (!missing && !takeLock()) return code;

  const VersionStore store(VersionStore::DefaultRoot());
  const std::vector<KeptVersion> versions = store.List(path);
  if (versions.empty())
    return UsageError(err, "restore", Printable(path) + " has no kept versions (see 'kestrow-save history')");
  if (number > versions.size())
    return UsageError(err, "restore",
                      "N: " + Printable(path) + " has " + std::to_string(versions.size()) + " kept version" +
                          (versions.size() == 1 ? "" : "s") + ", numbered from 1 (see 'kestrow-save history')");
  const KeptVersion& version = versions[number - 1];
  std::string why;
  const std::vector<std::uint8_t> bytes = store.Read(version, why);
  if (!why.empty()) {
    err << kTool << ": " << Printable(why) << "\n" << kTool << ": nothing was written.\n";
    return kExitIo;
  }

  bool created = false;
  if (missing) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      created = true;
      ::close(fd);
    } else if (errno != EEXIST) {
      err << kTool << ": " << Printable(path) << ": cannot create it: " << SystemErrorText(errno) << "\n";
      return kExitIo;
    }
    // Made by someone else meanwhile: the lock and the core judge it like any file.
    if (!takeLock()) return code;
  }

  std::optional<VersionStore> keep = VersionsFor(cl);
  // An empty file made just now holds nothing worth a version.
  VersionStore* versionsToKeep = keep && !created ? &*keep : nullptr;
  const SaveOutcome outcome = WriteWholeFile(path, bytes, versionsToKeep, &lock);
  if (!outcome.problem.ok()) {
    // A file this restore made and could not fill goes again, as nothing was there.
    struct ::stat now {};
    if (created && outcome.state != WriteState::PossiblyDamaged && ::lstat(path.c_str(), &now) == 0 &&
        IdentityOf(now) == lock.identity() && now.st_size == 0)
      (void)::unlink(path.c_str());
    return ReportSaveFailure(err, path, outcome);
  }
  out << "restored version " << number << " (kept " << LocalTimeText(version.time) << ") over " << Printable(path)
      << "\n";
  if (outcome.keptVersion)
    out << "what it replaced is now version 1: 'kestrow-save restore " << Printable(path) << "' undoes this\n";
  return kExitOk;
}

}  // namespace kestrow::cli
