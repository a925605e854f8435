#include "cli/writing.h"

#include <ctime>
#include <ostream>

#include "cli/backup.h"
#include "cli/report.h"
#include "inventory/completion.h"
#include "save/save_file.h"

namespace kestrow::cli {

std::string BackupOptionHelp() {
  return "  --backup   before writing, copy the whole file to FILE.YYYYMMDD-HHMMSS.bak\n"
         "             next to it and print where; an existing file of that name is never\n"
         "             replaced (-2, -3, ... is added instead). If the copy fails,\n"
         "             nothing is written.\n";
}

bool BackUpIfAsked(const CommandLine& cl, const std::string& path, std::ostream& out, std::ostream& err,
                   int& code) {
  if (!cl.backup) return true;
  const BackupResult backup = BackUpFile(path, std::time(nullptr));
  if (!backup.error.empty()) {
    err << kTool << ": " << Printable(backup.error) << "\n" << kTool << ": nothing was written.\n";
    code = kExitIo;
    return false;
  }
  out << "backup: " << Printable(backup.path) << "\n";
  return true;
}

int ApplyAndSave(const std::string& path, SaveImage& image, std::size_t slot,
                 const std::vector<Assignment>& assignments, std::ostream& out, std::ostream& err) {
  CompletionFlags flags;
  for (const Assignment& a : assignments) ApplyAssignment(a, image, slot, flags);
  ApplyCompletionFlags(image, slot, flags);
  const bool writeCommon = flags.TouchesCommonBlock();
  const FileProblem problem = SaveSlot(path, image, slot, writeCommon);
  if (!problem.ok()) return ReportProblem(err, path, problem);
  out << "saved slot " << slot + 1 << (writeCommon ? " and the common block" : "") << " of " << Printable(path)
      << "\n";
  return kExitOk;
}

}  // namespace kestrow::cli
