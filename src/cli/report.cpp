#include "cli/report.h"

#include <cstdio>
#include <ostream>

#include "cli/assignment.h"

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
         "     without one)\n";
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
      << problem.detail << "\n";
  return kind.exitCode;
}

int ReportSaveFailure(std::ostream& err, const std::string& path, const SaveOutcome& outcome) {
  const int code = ReportProblem(err, path, outcome.problem);
  const std::string prefix = std::string(kTool) + ": " + Printable(path) + ": ";
  switch (outcome.problem.error) {
    case FileError::VersionNotKept:
      err << kTool << ": add --no-history to save without keeping a version.\n";
      break;
    case FileError::WriteFailed:
      switch (outcome.state) {
        case WriteState::Untouched:
          err << prefix << "nothing was written; the file is as it was.\n";
          break;
        case WriteState::RolledBack:
          err << prefix << "the bytes written were put back; the file is as it was.\n";
          break;
        case WriteState::PossiblyDamaged:
          err << prefix << "the old bytes could not be put back for sure; the file may be damaged.\n";
          if (outcome.keptVersion)
            err << kTool << ": '" << kTool << " restore " << Printable(path)
                << "' brings back the version kept just before this write.\n";
          else
            err << kTool << ": no version was kept before this write (--no-history).\n";
          break;
        case WriteState::Written: break;
      }
      break;
    case FileError::FileChanged:
    case FileError::Locked:
    case FileError::CannotOpenForWrite:
      err << prefix << "nothing was written.\n";
      break;
    default: break;
  }
  return code;
}

std::string CrcState(std::uint32_t stored, std::uint32_t computed) {
  if (stored == computed) return "CRC " + Hex32(stored) + " matches";
  return "CRC " + Hex32(stored) + " does NOT match (contents give " + Hex32(computed) + ")";
}

}  // namespace kestrow::cli
