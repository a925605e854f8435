// restore: a kept version written back over the whole file.

#include <sys/stat.h>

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
          "error (exit 2). A version that does not match its check (history lists it\n"
          "as DAMAGED) is refused, and so is any when the version store cannot be read\n"
          "for FILE (exit 5). When the write fails and the file is as it was, the\n"
          "history is as it was too, with the same numbers.\n"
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

  VersionStore store(VersionStore::DefaultRoot());
  if (store.Holds(path)) return ReportOwnVersionFile(err, path);

  // The file is locked before the versions are looked at, so that the
  // numbers are those of a history no other writer of ours is adding to. A
  // missing file (the core makes it anew) or anything but a regular file (the
  // core refuses it) is not locked here.
  if (const ChangeCheck target = CheckRestoreTarget(path); target.change != FileChange::None) {
    SaveOutcome refused;
    refused.problem = FileProblem{FileError::FileChanged, target.detail};
    refused.change = target;
    return ReportSaveFailure(err, path, refused);
  }
  SaveLock lock;
  if (struct ::stat st {}; ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    int code = kExitOk;
    std::optional<SaveLock> taken = LockForWriting(path, err, code);
    if (!taken) return code;
    lock = std::move(*taken);
  }

  const VersionList list = store.List(path);
  if (!list.ok()) return ReportStoreDamage(err, path, list);
  const std::vector<KeptVersion>& versions = list.versions;
  if (versions.empty())
    return UsageError(err, "restore", Printable(path) + " has no kept versions (see 'kestrow-save history')");
  if (number > versions.size())
    return UsageError(err, "restore",
                      "N: " + Printable(path) + " has " + std::to_string(versions.size()) + " kept version" +
                          (versions.size() == 1 ? "" : "s") + ", numbered from 1 (see 'kestrow-save history')");
  const KeptVersion& version = versions[number - 1];

  RestoreRequest request;
  request.keepCurrent = !cl.noHistory;
  request.heldLock = &lock;
  const RestoreOutcome outcome = RestoreVersion(path, store, version, request);
  if (!outcome.problem.ok()) {
    const FileError e = outcome.problem.error;
    if (e == FileError::VersionDamaged || e == FileError::VersionGone || e == FileError::VersionUnreadable)
      ReportVersionMismatch(err, path, VersionName(number, version), e);
    return ReportSaveFailure(err, path, outcome);
  }
  out << "restored " << VersionName(number, version) << " over " << Printable(path) << "\n";
  if (outcome.kept)
    out << "what it replaced is now version 1: 'kestrow-save restore " << ShellQuoted(path) << "' undoes this\n";
  return kExitOk;
}

}  // namespace kestrow::cli
