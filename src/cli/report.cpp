#include "cli/report.h"

#include <cstdio>
#include <ostream>

#include "cli/assignment.h"
#include "cli/versions.h"
#include "storage/file_io.h"

namespace kestrow::cli {

namespace {

struct ErrorKind {
  int exitCode;
  const char* gloss;  // what the window says of it, in the tool's English
};

ErrorKind KindOf(FileError e) {
  switch (e) {
    case FileError::Unsupported: return {kExitRejected, "not a supported save file"};
    case FileError::BadHeader: return {kExitRejected, "no save data to edit found"};
    case FileError::NoSlot: return {kExitRejected, "no save data to edit found"};
    case FileError::FileChanged: return {kExitRejected, "the file changed after it was read; not saved"};
    case FileError::ReadFailed: return {kExitIo, "the save data could not be read"};
    case FileError::CannotOpenForWrite: return {kExitIo, "the file cannot be opened for writing"};
    case FileError::WriteFailed: return {kExitIo, "the save data could not be written"};
    case FileError::Locked:
      return {kExitIo, "another kestrow-save or the editor is writing this file; not saved"};
    case FileError::VersionNotKept:
      return {kExitIo, "the file as it was could not be kept as a version, so nothing was written"};
    case FileError::VersionDamaged:
      return {kExitDamaged, "the kept version is damaged and is not written back"};
    case FileError::VersionGone:
      return {kExitDamaged, "the kept version is gone from the store (another program removed it)"};
    case FileError::VersionUnreadable: return {kExitDamaged, "the kept version cannot be read"};
    case FileError::StoreDamaged: return {kExitDamaged, "the version store is damaged"};
    case FileError::None: break;
  }
  return {kExitIo, "unexpected failure"};
}

}  // namespace

std::string Hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}

std::string ExitCodesHelp() {
  return "Exit status:\n"
         "  0  success; diff: no differences\n"
         "  1  check: the header or a checksum is not right; diff: the saves differ\n"
         "  2  usage error, invalid assignment or patch, a slot named (--slot, the\n"
         "     source of copy-slot, a patch's slot) that holds no game, or a version\n"
         "     number that restore does not find\n"
         "  3  the file is not a save this tool can edit (not a regular file, size outside\n"
         "     8192..524288 bytes, wrong header, no slot holds a game), or it changed\n"
         "     between reading and saving (other bytes, another file under its name,\n"
         "     gone): nothing was written\n"
         "  4  the system failed to read or write a file (its error text is shown, and\n"
         "     whether the file is as it was); another kestrow-save or the editor kept\n"
         "     the file locked for more than 10 seconds; or the file as it was could\n"
         "     not be kept as a version (nothing was written; --no-history saves\n"
         "     without one)\n"
         "  5  history, restore: the version store cannot be read for FILE, or a kept\n"
         "     version does not match its check (history lists it as DAMAGED; restore\n"
         "     refuses it and writes nothing)\n";
}

int UsageError(std::ostream& err, const std::string& command, const std::string& why) {
  err << kTool << ": " << why << "\n"
      << "Try '" << kTool << (command.empty() ? "" : " " + command) << " --help'.\n";
  return kExitUsage;
}

int ReportProblem(std::ostream& err, const std::string& path, const FileProblem& problem) {
  const ErrorKind kind = KindOf(problem.error);
  // The tool speaks English only: the window's Japanese message for the same
  // problem is not repeated here. The detail is the system's reason, in the
  // language of the user's locale.
  err << kTool << ": " << Printable(path) << ": " << kind.gloss << (problem.detail.empty() ? "" : ": ")
      << Printable(problem.detail) << "\n";
  return kind.exitCode;
}

std::string ShellQuoted(const std::string& path) {
  const bool plain = !path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789/._-+,:@%") == std::string::npos;
  if (plain) return Printable(path);
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return Printable(quoted + "'");
}

namespace {

std::string RegionsText(unsigned regions) {
  std::string text;
  const std::pair<unsigned, const char*> names[] = {
      {kRegionCommon, "the common block"}, {kRegionSlot1, "slot 1"}, {kRegionSlot2, "slot 2"}};
  for (const auto& [bit, name] : names) {
    if (!(regions & bit)) continue;
    text += text.empty() ? "" : " and ";
    text += name;
  }
  return text;
}

}  // namespace

int ReportSaveFailure(std::ostream& err, const std::string& path, const SaveOutcome& outcome,
                      const EarlierWrites& earlier) {
  const int code = ReportProblem(err, path, outcome.problem);
  const std::string prefix = std::string(kTool) + ": " + Printable(path) + ": ";
  const std::optional<KeptVersion>& kept = outcome.kept ? outcome.kept : earlier.keptBefore;
  const std::string restoreHint = std::string("'") + kTool + " restore " + ShellQuoted(path) + "'";
  auto nameKept = [&] {
    if (kept)
      err << kTool << ": " << restoreHint << " brings back " << VersionName(1, *kept)
          << ", the file as it was before this command.\n";
    else
      err << kTool << ": no version was kept before this command (--no-history).\n";
  };
  switch (outcome.problem.error) {
    case FileError::VersionNotKept:
      err << kTool << ": add --no-history to save without keeping a version.\n";
      break;
    case FileError::WriteFailed:
      switch (outcome.state) {
        case WriteState::Untouched:
        case WriteState::RolledBack:
          err << prefix
              << (outcome.state == WriteState::Untouched ? "nothing of this write went out"
                                                         : "the bytes of this write were put back");
          if (earlier.regions == 0) {
            err << "; the file is as it was.\n";
          } else {
            err << ", but " << RegionsText(earlier.regions)
                << " had been saved by this command before: the file is not as it was.\n";
            nameKept();
          }
          break;
        case WriteState::PossiblyDamaged:
          err << prefix << "the old bytes could not be put back for sure; the file may be damaged.\n";
          nameKept();
          break;
        case WriteState::Written: break;
      }
      break;
    case FileError::FileChanged:
    case FileError::Locked:
    case FileError::CannotOpenForWrite:
    case FileError::VersionDamaged:
    case FileError::VersionGone:
    case FileError::VersionUnreadable:
    case FileError::Unsupported:
      err << prefix << "nothing was written.\n";
      break;
    default: break;
  }
  return code;
}

int ReportSystemFailure(std::ostream& err, const std::string& path, const std::string& detail) {
  err << kTool << ": " << Printable(path) << ": " << Printable(detail) << "\n";
  return kExitIo;
}

void ReportInvalidAssignment(std::ostream& err, const std::string& where, const std::string& assignment,
                             const std::string& why) {
  err << kTool << ": " << Printable(where) << "invalid assignment \"" << Printable(assignment) << "\": " << why
      << "\n";
}

int ReportNothingWritten(std::ostream& err, int code) {
  err << kTool << ": nothing was written.\n";
  return code;
}

int ReportCheckFailed(std::ostream& err, const std::string& path, const std::vector<std::string>& failed) {
  std::string list;
  for (const std::string& f : failed) list += (list.empty() ? "" : ", ") + f;
  err << kTool << ": " << Printable(path) << ": check failed: " << list << "\n";
  return kExitCheckFailed;
}

int ReportDamagedVersions(std::ostream& err, const std::string& path, std::size_t damaged) {
  err << kTool << ": " << Printable(path) << ": " << damaged << " kept version" << (damaged == 1 ? " is" : "s are")
      << " damaged\n";
  return kExitDamaged;
}

void ReportVersionMismatch(std::ostream& err, const std::string& path, const std::string& versionName,
                           FileError error) {
  const char* what = error == FileError::VersionGone         ? "is no longer in the store"
                     : error == FileError::VersionUnreadable ? "cannot be read"
                                                             : "does not match its check";
  err << kTool << ": " << versionName << " of " << Printable(path) << " " << what << "; pick another ('" << kTool
      << " history " << ShellQuoted(path) << "').\n";
}

int ReportBackupFailure(std::ostream& err, const BackupResult& backup) {
  const std::string reason = ": " + Printable(backup.detail);
  err << kTool << ": ";
  switch (backup.error) {
    case BackupError::CannotRead: err << "cannot read " << Printable(backup.subject) << reason; break;
    case BackupError::NotRegular: err << "cannot back up " << Printable(backup.subject) << ": not a regular file"; break;
    case BackupError::CannotCreate: err << "cannot create " << Printable(backup.subject) << reason; break;
    case BackupError::NamesTaken:
      err << "cannot create a backup: " << Printable(backup.subject) << " and " << backup.detail
          << " numbered names after it exist already";
      break;
    case BackupError::CannotWrite: err << "cannot write " << Printable(backup.subject) << reason; break;
    case BackupError::CannotSyncFolder: err << Printable(backup.detail); break;
    case BackupError::None: break;
  }
  err << "\n";
  return ReportNothingWritten(err, kExitIo);
}

int ReportUnexpected(std::ostream& err, const std::string& what) {
  err << kTool << ": " << Printable(what) << "\n";
  return kExitIo;
}

int ReportOutputLost(std::ostream& err, int errnum, const std::string& command, bool wroteTheSave) {
  err << kTool << ": cannot write the output: " << SystemErrorText(errnum) << "\n";
  if (wroteTheSave) err << kTool << ": the " << command << " itself was done; the file was written.\n";
  return kExitIo;
}

void ReportInvalidPatch(std::ostream& err, const std::string& patch, const std::string& why) {
  err << kTool << ": " << Printable(patch) << ": " << Printable(why) << "\n";
}

int ReportStoreDamage(std::ostream& err, const std::string& path, const VersionList& list) {
  err << kTool << ": " << Printable(path) << ": the version store is damaged: " << Printable(list.damage) << "\n";
  if (list.mendedByKeep())
    err << kTool << ": the versions listed are in this file's folder; the next save of the file (or restore)\n"
        << kTool << ": writes its record anew, and until then restore refuses them.\n";
  else
    err << kTool << ": versions of this file may exist that cannot be listed.\n";
  return kExitDamaged;
}

int ReportOwnVersionFile(std::ostream& err, const std::string& path) {
  err << kTool << ": " << Printable(path) << ": this is one of the versions " << kTool
      << " keeps, not a save to write into; use '" << kTool << " restore' to bring a version back.\n";
  return ReportNothingWritten(err, kExitRejected);
}

std::string CrcState(std::uint32_t stored, std::uint32_t computed) {
  if (stored == computed) return "CRC " + Hex32(stored) + " matches";
  return "CRC " + Hex32(stored) + " does NOT match (contents give " + Hex32(computed) + ")";
}

}  // namespace kestrow::cli
