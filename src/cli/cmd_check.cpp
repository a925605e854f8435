// check: the header and every checksum, as an exit status.

#include <ostream>
#include <vector>

#include "cli/assignment.h"
#include "cli/command.h"
#include "cli/load.h"
#include "cli/report.h"
#include "format/save_image.h"

namespace kestrow::cli {

HelpText CheckHelp() {
  return {"check FILE\tverify the header and all checksums\n",
          "Usage: kestrow-save check FILE\n"
          "\n"
          "Exit 0 when the header names the game and the stored checksums of the common\n"
          "block and of every slot that holds a game match their contents; otherwise\n"
          "exit 1, naming what does not match. A file that is no save at all (size,\n"
          "no slot holding a game) is rejected with exit 3, as by the other commands.\n"};
}

int CheckCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  int code = kExitOk;
  FileError rejected = FileError::None;
  const auto save = Load(path, OpenPurpose::Inspect, err, code, &rejected);
  if (!save) {
    // A wrong header is what check looks for; the other rejections keep their code.
    if (rejected != FileError::BadHeader) return code;
    out << "header:        does not name the game\n";
    return ReportCheckFailed(err, path, {"header"});
  }
  const SaveImage& image = save->image;
  std::vector<std::string> failed;
  out << "header:        valid\n";
  const bool commonOk = StoredBlockCrc(image.common) == ComputeBlockCrc(image.common);
  out << "common block:  " << CrcState(StoredBlockCrc(image.common), ComputeBlockCrc(image.common)) << "\n";
  if (!commonOk) failed.push_back("common block CRC");
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    out << "slot " << s + 1 << ":        ";
    if (!save->present[s]) {
      out << "not present\n";
      continue;
    }
    const ConstSlotSpan slot = image.Slot(s);
    out << CrcState(StoredSlotCrc(slot), ComputeSlotCrc(slot)) << "\n";
    if (StoredSlotCrc(slot) != ComputeSlotCrc(slot)) failed.push_back("slot " + std::to_string(s + 1) + " CRC");
  }
  if (failed.empty()) return kExitOk;
  return ReportCheckFailed(err, path, failed);
}

}  // namespace kestrow::cli
