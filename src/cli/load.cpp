#include "cli/load.h"

#include <sys/stat.h>

#include <cerrno>
#include <ostream>

#include "cli/assignment.h"
#include "cli/report.h"
#include "storage/file_io.h"

namespace kestrow::cli {

std::optional<OpenedSave> Load(const std::string& path, OpenPurpose purpose, std::ostream& err, int& code,
                               FileError* rejected) {
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    code = ReportSystemFailure(err, path, SystemErrorText(errno));
    return std::nullopt;
  }
  OpenResult opened = OpenSaveFile(path, purpose);
  if (!opened.problem.ok()) {
    if (rejected) *rejected = opened.problem.error;
    code = ReportProblem(err, path, opened.problem);
    return std::nullopt;
  }
  return std::move(opened.save);
}

std::optional<std::size_t> ChooseSlot(const OpenedSave& save, std::optional<std::size_t> requested,
                                      const std::string& command, const std::string& path, std::ostream& err,
                                      int& code) {
  if (!requested) return save.FirstPresentSlot();
  if (!save.present[*requested]) {
    code = UsageError(err, command,
                      Printable(path) + ": slot " + std::to_string(*requested + 1) +
                          " holds no game (its slot-present byte is 0)");
    return std::nullopt;
  }
  return requested;
}

}  // namespace kestrow::cli
