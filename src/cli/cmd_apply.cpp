// apply: an edited dump turned into set's assignments and saved slot by slot.

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <vector>

#include "cli/assignment.h"
#include "cli/command.h"
#include "cli/load.h"
#include "cli/patch.h"
#include "cli/report.h"
#include "cli/writing.h"
#include "storage/file_io.h"

namespace kestrow::cli {

HelpText ApplyHelp() {
  return {"apply FILE PATCH.json [--slot N]\tset every field a document shaped like\n"
          "\tdump's output names\n",
          "Usage: kestrow-save apply FILE PATCH.json [--slot N] [--backup] [--no-history]\n"
          "\n"
          "Sets every field that PATCH.json names, the document being shaped like the\n"
          "output of 'kestrow-save dump': edit a dump and apply it; '-' as PATCH.json\n"
          "reads it from standard input (kestrow-save dump FILE | jq ... | kestrow-save\n"
          "apply FILE -). Each field becomes the assignment 'set' takes (money=N,\n"
          "char.C.lv=N, inv.CAT.J=N, name=TEXT, name.codes=..., party=..., skills.C=OP)\n"
          "and is checked exactly like it; if any is invalid nothing is written (exit 2).\n"
          "A field whose value equals what the file holds is left alone, bytes and all,\n"
          "so values the file holds outside set's ranges do not stop a patch that only\n"
          "repeats them. Only slots with a change are written; with no change at all the\n"
          "file is not written.\n"
          "\n"
          "Fields of a slot: money, hours, minutes, actions, hero_name {text, indices}\n"
          "(change one of the two), party, characters (each with its index, and any of\n"
          "status, equipment, skills {acquired, mastery}) and inventory (seven lists;\n"
          "null leaves a category alone). Skills can only be set to what master,\n"
          "learn-all or forget make of the current ones (complete=skills on top for the\n"
          "display flags). size, image_offset, header_valid, common, present,\n"
          "crc_stored, crc_valid, party_raw and a character's name are shown by dump\n"
          "and ignored here; any other key is an error.\n"
          "\n"
          "  --slot N   apply the document's only slot to slot N (1 or 2) instead of\n"
          "             the slot it names. Without it each entry's \"slot\" says where.\n"
          "             A slot that holds no game is an error (exit 2).\n" +
              BackupOptionHelp() + NoHistoryOptionHelp() +
              "\n"
              "However many slots are written, one version is kept: the file as it was\n"
              "before the command.\n"};
}

namespace {

// The whole of a small text file, or of standard input for "-"; false with
// the system's reason in `why`.
bool ReadPatch(const std::string& operand, std::string& text, std::string& why) {
  int fd = STDIN_FILENO;
  if (operand != "-") {
    const RegularFile file = OpenRegularFile(DefaultFileOps(), operand);
    if (file.fd < 0) {
      why = file.notRegular ? std::string("not a regular file") : SystemErrorText(file.error);
      return false;
    }
    fd = file.fd;
  }
  const bool read = ReadToEnd(fd, text);
  if (!read) why = SystemErrorText(errno);
  if (fd != STDIN_FILENO) ::close(fd);
  return read;
}

}  // namespace

int ApplyCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  // "-" is standard input, for dump | jq ... | apply FILE -; it is read to
  // its end before the save is opened, as a file would be.
  const bool fromStdin = cl.operands[1] == "-";
  const std::string patchPath = fromStdin ? std::string("standard input") : cl.operands[1];
  std::string text, why;
  if (!ReadPatch(cl.operands[1], text, why)) {
    err << kTool << ": " << Printable(patchPath) << ": " << why << "\n";
    return kExitIo;
  }
  int code = kExitOk;
  auto session = OpenForEditing(cl, path, err, code);
  if (!session) return code;
  const OpenedSave& save = session->save;

  const PatchPlan plan = PlanPatch(text, save.image, cl.slot);
  bool invalid = false;
  for (const std::string& e : plan.errors) {
    err << kTool << ": " << Printable(patchPath) << ": " << Printable(e) << "\n";
    invalid = true;
  }
  struct Edit {
    std::size_t slot;
    std::vector<Assignment> assignments;
  };
  std::vector<Edit> edits;
  for (const SlotPatch& patch : plan.slots) {
    Edit edit{patch.slot, {}};
    for (const std::string& a : patch.assignments) {
      ParsedAssignment parsed = ParseAssignment(a);
      if (!parsed.assignment) {
        err << kTool << ": " << Printable(patchPath) << ": slot " << patch.slot + 1 << ": invalid assignment \""
            << Printable(a) << "\": " << parsed.error << "\n";
        invalid = true;
        continue;
      }
      edit.assignments.push_back(std::move(*parsed.assignment));
    }
    if (!edit.assignments.empty()) edits.push_back(std::move(edit));
  }
  if (invalid) {
    err << kTool << ": nothing was written.\n";
    return kExitUsage;
  }
  for (const Edit& edit : edits)
    if (!ChooseSlot(save, edit.slot, "apply", path, err, code)) return code;
  if (edits.empty()) {
    out << "nothing to change in " << Printable(path) << "; it was not written\n";
    return kExitOk;
  }

  if (!BackUpIfAsked(cl, path, out, err, code)) return code;
  for (const Edit& edit : edits) {
    code = ApplyAndSave(*session, edit.slot, edit.assignments, out, err);
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

}  // namespace kestrow::cli
