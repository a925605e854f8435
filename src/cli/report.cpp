#include "cli/report.h"

#include <cstdio>
#include <ostream>

#include "cli/assignment.h"

namespace kestrow::cli {

namespace {

struct ErrorKind {
  int exitCode;
  const char* gloss;  // the editor's message in English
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
    case FileError::None: break;
  }
  return {kExitIo, "unexpected failure"};
}

std::string Hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

std::string ExitCodesHelp() {
  return "Exit status:\n"
         "  0  success; diff: no differences\n"
         "  1  check: the header or a checksum is not right; diff: the saves differ\n"
         "  2  usage error, invalid assignment or patch, or a slot named (--slot, the\n"
         "     source of copy-slot, a patch's slot) that holds no game\n"
         "  3  the file is not a save this tool can edit (not a regular file, size outside\n"
         "     8192..524288 bytes, wrong header, no slot holds a game), or it stopped\n"
         "     being one between reading and saving\n"
         "  4  the system failed to read or write a file (its error text is shown)\n";
}

int UsageError(std::ostream& err, const std::string& command, const std::string& why) {
  err << kTool << ": " << why << "\n"
      << "Try '" << kTool << (command.empty() ? "" : " " + command) << " --help'.\n";
  return kExitUsage;
}

int ReportProblem(std::ostream& err, const std::string& path, const FileProblem& problem) {
  const ErrorKind kind = KindOf(problem.error);
  err << kTool << ": " << Printable(path) << ": " << problem.message << "\n"
      << kTool << ": " << Printable(path) << ": " << kind.gloss << (problem.detail.empty() ? "" : ": ")
      << problem.detail << "\n";
  return kind.exitCode;
}

std::string CrcState(std::uint32_t stored, std::uint32_t computed) {
  if (stored == computed) return "CRC " + Hex32(stored) + " matches";
  return "CRC " + Hex32(stored) + " does NOT match (contents give " + Hex32(computed) + ")";
}

}  // namespace kestrow::cli
