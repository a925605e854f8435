// copy-slot: one slot over the other, with a fresh checksum.

#include <ostream>
#include <utility>

#include "cli/assignment.h"
#include "cli/command.h"
#include "cli/load.h"
#include "cli/report.h"
#include "cli/writing.h"
#include "format/save_image.h"
#include "storage/save_file.h"

namespace kestrow::cli {

HelpText CopySlotHelp() {
  return {"copy-slot FILE FROM TO\tcopy one slot over the other\n",
          "Usage: kestrow-save copy-slot FILE FROM TO [--backup] [--no-history]\n"
          "\n"
          "Copies slot FROM (1 or 2) over slot TO with a fresh checksum, for example to\n"
          "keep a second copy of a game before experimenting. Only slot TO is written.\n"
          "A FROM slot that holds no game is refused (exit 2).\n"
          "\n" +
              BackupOptionHelp() + NoHistoryOptionHelp()};
}

int CopySlotCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  std::optional<std::size_t> from, to;
  if (!ParseSlotNumber(cl.operands[1], from))
    return UsageError(err, "copy-slot", "FROM: \"" + Printable(cl.operands[1]) + "\" is not a slot number, 1 or 2");
  if (!ParseSlotNumber(cl.operands[2], to))
    return UsageError(err, "copy-slot", "TO: \"" + Printable(cl.operands[2]) + "\" is not a slot number, 1 or 2");
  if (*from == *to) return UsageError(err, "copy-slot", "FROM and TO are the same slot");

  int code = kExitOk;
  auto session = OpenForEditing(cl, path, err, code);
  if (!session) return code;
  SaveImage& image = session->save.image;
  if (!session->save.present[*from]) {
    return UsageError(err, "copy-slot",
                      Printable(path) + ": slot " + std::to_string(*from + 1) +
                          " holds no game (its slot-present byte is 0); nothing to copy");
  }
  if (!BackUpIfAsked(cl, path, out, err, code)) return code;
  const ConstSlotSpan source = std::as_const(image).Slot(*from);
  const bool sourceCrcValid = StoredSlotCrc(source) == ComputeSlotCrc(source);
  CopySlot(image, *from, *to);
  if (const int saved = SaveSessionSlot(*session, *to, false, err); saved != kExitOk) return saved;
  out << "copied slot " << *from + 1 << " over slot " << *to + 1 << " of " << Printable(path) << "\n";
  if (!sourceCrcValid)
    out << "note: slot " << *from + 1
        << "'s stored checksum did not match its contents; the copy has a fresh one\n";
  return kExitOk;
}

}  // namespace kestrow::cli
