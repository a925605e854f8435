// diff: what differs between two saves, or between the two slots of one.

#include <ostream>
#include <vector>

#include "cli/command.h"
#include "cli/diff.h"
#include "cli/load.h"
#include "cli/report.h"
#include "format/save_image.h"

namespace kestrow::cli {

HelpText DiffHelp() {
  return {"diff A B [--slot N]\tevery field and byte run that differs\n"
          "diff A --slots\tthe same between the two slots of A\n",
          "Usage: kestrow-save diff A B [--slot N]\n"
          "       kestrow-save diff A --slots\n"
          "\n"
          "Prints every decoded field that differs between the saves A and B as\n"
          "'field: old -> new', with the keys set uses (money, char.3.lv, inv.6.48,\n"
          "name) or those of dump (crc_stored, party_raw, skills.3.mastery), then each\n"
          "run of bytes that differs where no field is decoded, as\n"
          "'bytes FIRST..LAST: old -> new' (offsets from the start of the slot or\n"
          "block, longer runs shortened). Without options the file sizes, image\n"
          "offsets, headers, common blocks ('common.' lines) and both slots ('slot1.',\n"
          "'slot2.') are compared. Only the header, the common block and the slots are\n"
          "read; the other bytes of the files are not compared.\n"
          "\n"
          "  --slot N   compare slot N (1 or 2) of A with slot N of B, nothing else\n"
          "  --slots    compare slot 1 of A (old) with slot 2 of A (new)\n"
          "\n"
          "Slots are compared whether or not they hold a game. Exit 0 when nothing\n"
          "differs, 1 when something does.\n"};
}

int DiffCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (cl.slots && cl.slot) return UsageError(err, "diff", "--slot and --slots cannot be combined");
  if (cl.slots && cl.operands.size() != 1)
    return UsageError(err, "diff", "--slots compares the two slots of one file; give only that file");
  if (!cl.slots && cl.operands.size() != 2)
    return UsageError(err, "diff", "a second save file is needed (or --slots for the two slots of one)");

  int code = kExitOk;
  const auto a = Load(cl.operands[0], OpenPurpose::Inspect, err, code);
  if (!a) return code;
  std::vector<std::string> lines;
  const auto addAll = [&](const std::vector<Difference>& diffs, const std::string& region) {
    for (const Difference& d : diffs) lines.push_back(d.Line(region));
  };
  if (cl.slots) {
    addAll(DiffSlots(a->image.Slot(0), a->image.Slot(1)), "");
  } else {
    const auto b = Load(cl.operands[1], OpenPurpose::Inspect, err, code);
    if (!b) return code;
    if (cl.slot) {
      addAll(DiffSlots(a->image.Slot(*cl.slot), b->image.Slot(*cl.slot)), "");
    } else {
      if (a->baseline.fileSize != b->baseline.fileSize)
        lines.push_back("size: " + std::to_string(a->baseline.fileSize) + " -> " + std::to_string(b->baseline.fileSize));
      if (a->baseline.imageOffset != b->baseline.imageOffset)
        lines.push_back("image_offset: " + std::to_string(a->baseline.imageOffset) + " -> " + std::to_string(b->baseline.imageOffset));
      addAll(DiffHeaders(a->image, b->image), "");
      addAll(DiffCommonBlocks(a->image.common, b->image.common), "common");
      for (std::size_t s = 0; s < kSlotCount; ++s)
        addAll(DiffSlots(a->image.Slot(s), b->image.Slot(s)), "slot" + std::to_string(s + 1));
    }
  }
  for (const std::string& line : lines) out << line << "\n";
  return lines.empty() ? kExitOk : kExitDifferent;
}

}  // namespace kestrow::cli
