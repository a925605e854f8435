#include "cli/commands.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "character/character_record.h"
#include "character/skills.h"
#include "cli/assignment.h"
#include "cli/backup.h"
#include "cli/diff.h"
#include "cli/patch.h"
#include "inventory/completion.h"
#include "inventory/inventory.h"
#include "inventory/progress.h"
#include "name/display_names.h"
#include "name/hero_name.h"
#include "save/file_io.h"
#include "save/save_file.h"
#include "save/save_image.h"

namespace kestrow::cli {

namespace {

constexpr const char* kTool = "kestrow-save";

std::string Hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
  return buf;
}

// --- Help texts ------------------------------------------------------------------

std::string StatusKeys() {
  std::string s;
  for (const StatusField& f : kStatusFields)
    s += "      " + std::string(f.key) + std::string(8 - std::string(f.key).size(), ' ') + "0.." +
         std::to_string(f.Max()) + "\n";
  return s;
}

std::string EquipmentKeys() {
  std::string s;
  for (const EquipPartInfo& p : kEquipParts)
    s += "      " + std::string(p.key) + std::string(8 - std::string(p.key).size(), ' ') +
         std::to_string(p.firstCode) + ".." + std::to_string(p.lastCode) + ", none " + std::to_string(p.noneCode) +
         "\n";
  return s;
}

std::string CategoryList() {
  std::string s;
  for (std::size_t c = 0; c < kCategoryCount; ++c)
    s += "      " + std::to_string(c) + "  " + std::to_string(kCategories[c].list.length) + " entries, J 0.." +
         std::to_string(kCategories[c].list.length - 1) + ", N 0.." + std::to_string(kCategories[c].maxTyped) +
         "  " + kCategories[c].label + "\n";
  return s;
}

const char* kExitCodes =
    "Exit status:\n"
    "  0  success; diff: no differences\n"
    "  1  check: the header or a checksum is not right; diff: the saves differ\n"
    "  2  usage error, invalid assignment or patch, or a slot named (--slot, the\n"
    "     source of copy-slot, a patch's slot) that holds no game\n"
    "  3  the file is not a save this tool can edit (not a regular file, size outside\n"
    "     8192..524288 bytes, wrong header, no slot holds a game), or it stopped\n"
    "     being one between reading and saving\n"
    "  4  the system failed to read or write a file (its error text is shown)\n";

const char* kBackupHelp =
    "  --backup   before writing, copy the whole file to FILE.YYYYMMDD-HHMMSS.bak\n"
    "             next to it and print where; an existing file of that name is never\n"
    "             replaced (-2, -3, ... is added instead). If the copy fails,\n"
    "             nothing is written.\n";

}  // namespace

std::string ToolHelp() {
  return std::string(
             "Usage: kestrow-save COMMAND FILE [OPTIONS] [ASSIGNMENT...]\n"
             "\n"
             "Shows and edits the battery save of Kestrowmanda (a .sav, .dsv or other copy of\n"
             "the cartridge save) from the terminal. Only the slot edited, and the common block\n"
             "when a completion flag asks for it, are written; every other byte stays.\n"
             "\n"
             "Commands:\n"
             "  info FILE                         image offset, header, slots, checksums and\n"
             "                                    each slot's name, money, time and party\n"
             "  dump FILE [--slot N]              the decoded file as JSON, raw stored values\n"
             "  set FILE [--slot N] ASSIGNMENT... edit one slot and save it in place\n"
             "  apply FILE PATCH.json [--slot N]  set every field a document shaped like\n"
             "                                    dump's output names\n"
             "  copy-slot FILE FROM TO            copy one slot over the other\n"
             "  check FILE                        verify the header and all checksums\n"
             "  diff A B [--slot N]               every field and byte run that differs\n"
             "  diff A --slots                    the same between the two slots of A\n"
             "\n"
             "set, apply and copy-slot take --backup: copy the file first.\n"
             "Run 'kestrow-save COMMAND --help' for the details of a command.\n"
             "\n") +
         kExitCodes;
}

std::string CommandHelp(const std::string& command) {
  if (command == "info")
    return "Usage: kestrow-save info FILE\n"
           "\n"
           "Prints the file's size, image offset and header, whether each slot holds a\n"
           "game, and for each that does: hero name, money, play time, action count,\n"
           "party and whether the slot's stored checksum matches; also whether the\n"
           "common block's checksum matches. Values are shown as stored.\n";
  if (command == "dump")
    return "Usage: kestrow-save dump FILE [--slot N]\n"
           "\n"
           "Prints the decoded file as JSON with the raw stored values (not clamped):\n"
           "size, image_offset, header_valid, common {crc_stored, crc_valid} and slots,\n"
           "a list of: slot, present, crc_stored, crc_valid, money, hours, minutes,\n"
           "actions, hero_name {text, indices}, party, party_raw, characters (21 of:\n"
           "index, name, status, equipment, skills {acquired, mastery}) and inventory\n"
           "(seven lists of counts, category 0..6).\n"
           "\n"
           "  --slot N   dump slot N (1 or 2) only; it must hold a game (else exit 2).\n"
           "             Without it every slot that holds a game is dumped.\n";
  if (command == "set")
    return "Usage: kestrow-save set FILE [--slot N] ASSIGNMENT...\n"
           "\n"
           "Edits slot N and writes it back into FILE in place with a fresh checksum.\n"
           "All assignments are checked and applied in memory first; if any is invalid\n"
           "nothing is written (exit 2). Fields not named keep their bytes.\n"
           "\n"
           "  --slot N   1 or 2; default: the first slot that holds a game. A slot that\n"
           "             holds no game is an error (exit 2).\n" +
           std::string(kBackupHelp) +
           "\n"
           "Assignments (numbers are plain decimal digits, no sign or blank):\n"
           "  money=N                  0..2100000000\n"
           "  hours=N                  0..99\n"
           "  minutes=N                0..59\n"
           "  actions=N                0..255\n"
           "  name=TEXT                at most six characters of the name table; ASCII and\n"
           "                           half-width katakana count as their full-width forms\n"
           "  name.codes=I,I,I,I,I,I   six name indices 0..245 (0 leaves a position empty)\n"
           "  party=C,C,...            the characters 0..20 in the party; 'party=' for nobody\n"
           "  char.C.KEY=N             status of character C (0..20); KEY and range:\n" +
           StatusKeys() +
           "  char.C.PART=CODE         equipment code of character C; PART and codes:\n" + EquipmentKeys() +
           "  inv.CAT.J=N              owned count of entry J of category CAT:\n" + CategoryList() +
           "  inv.CAT.*=N              every entry of category CAT\n"
           "  skills.C=OP              skills of character C; OP is one of\n"
           "                           master     master the skills already acquired\n"
           "                           learn-all  acquire and master every skill\n"
           "                           forget     forget every skill\n"
           "  complete=LIST            any of units,costumes,events,skills: sets that data\n"
           "                           to complete; units, costumes and events also write\n"
           "                           the common block shared by both slots\n";
  if (command == "check")
    return "Usage: kestrow-save check FILE\n"
           "\n"
           "Exit 0 when the header names the game and the stored checksums of the common\n"
           "block and of every slot that holds a game match their contents; otherwise\n"
           "exit 1, naming what does not match. A file that is no save at all (size,\n"
           "no slot holding a game) is rejected with exit 3, as by the other commands.\n";
  if (command == "apply")
    return "Usage: kestrow-save apply FILE PATCH.json [--slot N] [--backup]\n"
           "\n"
           "Sets every field that PATCH.json names, the document being shaped like the\n"
           "output of 'kestrow-save dump': edit a dump and apply it. Each field becomes\n"
           "the assignment 'set' takes (money=N, char.C.lv=N, inv.CAT.J=N, name=TEXT,\n"
           "name.codes=..., party=..., skills.C=OP) and is checked exactly like it; if any\n"
           "is invalid nothing is written (exit 2). A field whose value equals what the\n"
           "file holds is left alone, bytes and all, so values the file holds outside\n"
           "set's ranges do not stop a patch that only repeats them. Only slots with a\n"
           "change are written; with no change at all the file is not written.\n"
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
           std::string(kBackupHelp);
  if (command == "copy-slot")
    return "Usage: kestrow-save copy-slot FILE FROM TO [--backup]\n"
           "\n"
           "Copies slot FROM (1 or 2) over slot TO with a fresh checksum, for example to\n"
           "keep a second copy of a game before experimenting. Only slot TO is written.\n"
           "A FROM slot that holds no game is refused (exit 2).\n"
           "\n" +
           std::string(kBackupHelp);
  if (command == "diff")
    return "Usage: kestrow-save diff A B [--slot N]\n"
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
           "differs, 1 when something does.\n";
  return {};
}

namespace {

// --- Command line ----------------------------------------------------------------

struct CommandLine {
  std::vector<std::string> operands;
  std::optional<std::size_t> slot;  // 0 or 1
  bool backup = false;
  bool slots = false;  // diff --slots
  bool help = false;
};

// The options a command takes besides --help.
enum Options : unsigned { kNoOptions = 0, kSlotOption = 1, kBackupOption = 2, kSlotsOption = 4 };

int UsageError(std::ostream& err, const std::string& command, const std::string& why) {
  err << kTool << ": " << why << "\n"
      << "Try '" << kTool << (command.empty() ? "" : " " + command) << " --help'.\n";
  return kExitUsage;
}

bool ParseSlotNumber(const std::string& text, std::optional<std::size_t>& slot) {
  if (text == "1") slot = 0;
  else if (text == "2") slot = 1;
  else return false;
  return true;
}

// false after reporting a usage error.
bool ParseCommandLine(const std::string& command, const std::vector<std::string>& args, unsigned options,
                      CommandLine& cl, std::ostream& err, int& code) {
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      cl.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if ((options & kBackupOption) && a == "--backup") {
      cl.backup = true;
    } else if ((options & kSlotsOption) && a == "--slots") {
      cl.slots = true;
    } else if ((options & kSlotOption) && (a == "--slot" || a.starts_with("--slot="))) {
      std::string value;
      if (a == "--slot") {
        if (i + 1 == args.size()) {
          code = UsageError(err, command, "--slot needs a slot number, 1 or 2");
          return false;
        }
        value = args[++i];
      } else {
        value = a.substr(7);
      }
      if (!ParseSlotNumber(value, cl.slot)) {
        code = UsageError(err, command, "--slot: \"" + Printable(value) + "\" is not a slot number, 1 or 2");
        return false;
      }
    } else {
      code = UsageError(err, command, "unknown option \"" + Printable(a) + "\"");
      return false;
    }
  }
  return true;
}

// --- Opening ---------------------------------------------------------------------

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

int ReportProblem(std::ostream& err, const std::string& path, const FileProblem& problem) {
  const ErrorKind kind = KindOf(problem.error);
  err << kTool << ": " << Printable(path) << ": " << problem.message << "\n"
      << kTool << ": " << Printable(path) << ": " << kind.gloss << (problem.detail.empty() ? "" : ": ")
      << problem.detail << "\n";
  return kind.exitCode;
}

// A path the system cannot find or reach is an I/O error with the system's
// text; anything it finds goes to the core, which judges what it is.
std::optional<OpenedSave> Load(const std::string& path, std::ostream& err, int& code, FileError* rejected = nullptr) {
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    err << kTool << ": " << Printable(path) << ": " << SystemErrorText(errno) << "\n";
    code = kExitIo;
    return std::nullopt;
  }
  OpenResult opened = OpenSaveFile(path);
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

// --- info --------------------------------------------------------------------------

std::string CrcState(std::uint32_t stored, std::uint32_t computed) {
  if (stored == computed) return "CRC " + Hex32(stored) + " matches";
  return "CRC " + Hex32(stored) + " does NOT match (contents give " + Hex32(computed) + ")";
}

std::string PartyText(ConstSlotSpan slot) {
  const PartyMembers members = ReadParty(slot);
  std::string s;
  for (std::size_t c = 0; c < kCharacterCount; ++c)
    if (members[c]) s += (s.empty() ? "" : ", ") + std::to_string(c) + " " + CharacterName(static_cast<int>(c));
  return s.empty() ? "nobody" : s;
}

int Info(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  int code = kExitOk;
  const auto save = Load(path, err, code);
  if (!save) return code;
  const SaveImage& image = save->image;
  out << "file:          " << Printable(path) << "\n"
      << "size:          " << save->fileSize << " bytes\n"
      << "image offset:  " << save->imageOffset << "\n"
      << "header:        \"" << HeaderText(image) << "\" (" << (HeaderValid(image) ? "valid" : "not valid") << ")\n"
      << "common block:  " << CrcState(StoredBlockCrc(image.common), ComputeBlockCrc(image.common)) << "\n";
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    const ConstSlotSpan slot = image.Slot(s);
    out << "slot " << s + 1 << ":        ";
    if (!save->present[s]) {
      out << "not present\n";
      continue;
    }
    const HeroName name = ReadHeroName(slot);
    std::string indices;
    for (const int i : name) {
      if (!indices.empty()) indices.push_back(' ');
      indices.append(std::to_string(i));
    }
    char time[32];
    std::snprintf(time, sizeof time, "%u:%02u", static_cast<unsigned>(ReadHours(slot)),
                  static_cast<unsigned>(ReadMinutes(slot)));
    out << "present, " << CrcState(StoredSlotCrc(slot), ComputeSlotCrc(slot)) << "\n"
        << "  hero name:   " << HeroNameText(name) << " (indices " << indices << ")\n"
        << "  money:       " << ReadMoney(slot) << "\n"
        << "  play time:   " << time << "\n"
        << "  actions:     " << static_cast<unsigned>(ReadActions(slot)) << "\n"
        << "  party:       " << PartyText(slot) << "\n";
  }
  return kExitOk;
}

// --- dump --------------------------------------------------------------------------

using Json = nlohmann::ordered_json;

Json SlotJson(const SaveImage& image, std::size_t s, bool present) {
  const ConstSlotSpan slot = image.Slot(s);
  Json j;
  j["slot"] = s + 1;
  j["present"] = present;
  j["crc_stored"] = StoredSlotCrc(slot);
  j["crc_valid"] = StoredSlotCrc(slot) == ComputeSlotCrc(slot);
  j["money"] = ReadMoney(slot);
  j["hours"] = ReadHours(slot);
  j["minutes"] = ReadMinutes(slot);
  j["actions"] = ReadActions(slot);
  const HeroName name = ReadHeroName(slot);
  j["hero_name"] = {{"text", HeroNameText(name)}, {"indices", name}};
  Json party = Json::array();
  const PartyMembers members = ReadParty(slot);
  for (std::size_t c = 0; c < kCharacterCount; ++c)
    if (members[c]) party.push_back(c);
  j["party"] = party;
  j["party_raw"] = ReadPartyRaw(slot);
  Json characters = Json::array();
  for (std::size_t c = 0; c < kCharacterCount; ++c) {
    const ConstRecordSpan record = CharacterRecord(slot, c);
    Json status = Json::object();
    for (const StatusField& f : kStatusFields) status[f.key] = ReadStatus(record, f.status);
    Json equipment = Json::object();
    for (const EquipPartInfo& p : kEquipParts) equipment[p.key] = ReadEquipmentCode(record, p.part);
    const ConstSkillSpan skills = SkillRecord(slot, c);
    const auto acquired = skills.subspan<kAcquiredOffset, kAcquiredSize>();
    const auto mastery = skills.subspan<kMasteryOffset, kMasterySize>();
    characters.push_back({
        {"index", c},
        {"name", CharacterName(static_cast<int>(c))},
        {"status", status},
        {"equipment", equipment},
        {"skills",
         {{"acquired", std::vector<std::uint8_t>(acquired.begin(), acquired.end())},
          {"mastery", std::vector<std::uint8_t>(mastery.begin(), mastery.end())}}},
    });
  }
  j["characters"] = characters;
  Json inventory = Json::array();
  for (std::size_t cat = 0; cat < kCategoryCount; ++cat) inventory.push_back(ReadCounts(slot, cat));
  j["inventory"] = inventory;
  return j;
}

int Dump(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  int code = kExitOk;
  const auto save = Load(path, err, code);
  if (!save) return code;
  std::vector<std::size_t> slots;
  if (cl.slot) {
    const auto s = ChooseSlot(*save, cl.slot, "dump", path, err, code);
    if (!s) return code;
    slots.push_back(*s);
  } else {
    for (std::size_t s = 0; s < kSlotCount; ++s)
      if (save->present[s]) slots.push_back(s);
  }
  const SaveImage& image = save->image;
  Json j;
  j["size"] = save->fileSize;
  j["image_offset"] = save->imageOffset;
  j["header_valid"] = HeaderValid(image);
  j["common"] = {{"crc_stored", StoredBlockCrc(image.common)},
                 {"crc_valid", StoredBlockCrc(image.common) == ComputeBlockCrc(image.common)}};
  Json list = Json::array();
  for (const std::size_t s : slots) list.push_back(SlotJson(image, s, save->present[s]));
  j["slots"] = list;
  // Every text comes from the tool's own tables, but a broken one must not abort the dump.
  out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  return kExitOk;
}

// --- Writing -----------------------------------------------------------------------

// With --backup, the copy comes first; false after reporting why it failed,
// and then nothing may be written.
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

// Applies parsed assignments to one slot and saves it, as the editor saves.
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

// --- set ---------------------------------------------------------------------------

int Set(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  std::vector<Assignment> assignments;
  bool invalid = false;
  for (std::size_t i = 1; i < cl.operands.size(); ++i) {
    ParsedAssignment parsed = ParseAssignment(cl.operands[i]);
    if (!parsed.assignment) {
      err << kTool << ": invalid assignment \"" << Printable(cl.operands[i]) << "\": " << parsed.error << "\n";
      invalid = true;
      continue;
    }
    assignments.push_back(std::move(*parsed.assignment));
  }
  if (invalid) {
    err << kTool << ": nothing was written.\n";
    return kExitUsage;
  }

  int code = kExitOk;
  auto save = Load(path, err, code);
  if (!save) return code;
  const auto slot = ChooseSlot(*save, cl.slot, "set", path, err, code);
  if (!slot) return code;
  if (!BackUpIfAsked(cl, path, out, err, code)) return code;
  return ApplyAndSave(path, save->image, *slot, assignments, out, err);
}

// --- apply -------------------------------------------------------------------------

// The whole of a small text file; false with the system's reason in `why`.
bool ReadTextFile(const std::string& path, std::string& text, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    why = SystemErrorText(errno);
    return false;
  }
  struct ::stat st {};
  if (::fstat(fd, &st) != 0) {
    why = SystemErrorText(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    ::close(fd);
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = SystemErrorText(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    text.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

int Apply(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  const std::string& patchPath = cl.operands[1];
  std::string text, why;
  if (!ReadTextFile(patchPath, text, why)) {
    err << kTool << ": " << Printable(patchPath) << ": " << why << "\n";
    return kExitIo;
  }
  int code = kExitOk;
  auto save = Load(path, err, code);
  if (!save) return code;

  const PatchPlan plan = PlanPatch(text, save->image, cl.slot);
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
    if (!ChooseSlot(*save, edit.slot, "apply", path, err, code)) return code;
  if (edits.empty()) {
    out << "nothing to change in " << Printable(path) << "; it was not written\n";
    return kExitOk;
  }

  if (!BackUpIfAsked(cl, path, out, err, code)) return code;
  for (const Edit& edit : edits) {
    code = ApplyAndSave(path, save->image, edit.slot, edit.assignments, out, err);
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

// --- copy-slot -----------------------------------------------------------------------

int CopySlotCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  std::optional<std::size_t> from, to;
  if (!ParseSlotNumber(cl.operands[1], from))
    return UsageError(err, "copy-slot", "FROM: \"" + Printable(cl.operands[1]) + "\" is not a slot number, 1 or 2");
  if (!ParseSlotNumber(cl.operands[2], to))
    return UsageError(err, "copy-slot", "TO: \"" + Printable(cl.operands[2]) + "\" is not a slot number, 1 or 2");
  if (*from == *to) return UsageError(err, "copy-slot", "FROM and TO are the same slot");

  int code = kExitOk;
  auto save = Load(path, err, code);
  if (!save) return code;
  if (!save->present[*from]) {
    return UsageError(err, "copy-slot",
                      Printable(path) + ": slot " + std::to_string(*from + 1) +
                          " holds no game (its slot-present byte is 0); nothing to copy");
  }
  if (!BackUpIfAsked(cl, path, out, err, code)) return code;
  const ConstSlotSpan source = std::as_const(save->image).Slot(*from);
  const bool sourceCrcValid = StoredSlotCrc(source) == ComputeSlotCrc(source);
  CopySlot(save->image, *from, *to);
  const FileProblem problem = SaveSlot(path, save->image, *to, false);
  if (!problem.ok()) return ReportProblem(err, path, problem);
  out << "copied slot " << *from + 1 << " over slot " << *to + 1 << " of " << Printable(path) << "\n";
  if (!sourceCrcValid)
    out << "note: slot " << *from + 1
        << "'s stored checksum did not match its contents; the copy has a fresh one\n";
  return kExitOk;
}

// --- diff --------------------------------------------------------------------------

int Diff(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (cl.slots && cl.slot) return UsageError(err, "diff", "--slot and --slots cannot be combined");
  if (cl.slots && cl.operands.size() != 1)
    return UsageError(err, "diff", "--slots compares the two slots of one file; give only that file");
  if (!cl.slots && cl.operands.size() != 2)
    return UsageError(err, "diff", "a second save file is needed (or --slots for the two slots of one)");

  int code = kExitOk;
  const auto a = Load(cl.operands[0], err, code);
  if (!a) return code;
  std::vector<std::string> lines;
  const auto addAll = [&](const std::vector<Difference>& diffs, const std::string& region) {
    for (const Difference& d : diffs) lines.push_back(d.Line(region));
  };
  if (cl.slots) {
    addAll(DiffSlots(a->image.Slot(0), a->image.Slot(1)), "");
  } else {
    const auto b = Load(cl.operands[1], err, code);
    if (!b) return code;
    if (cl.slot) {
      addAll(DiffSlots(a->image.Slot(*cl.slot), b->image.Slot(*cl.slot)), "");
    } else {
      if (a->fileSize != b->fileSize)
        lines.push_back("size: " + std::to_string(a->fileSize) + " -> " + std::to_string(b->fileSize));
      if (a->imageOffset != b->imageOffset)
        lines.push_back("image_offset: " + std::to_string(a->imageOffset) + " -> " + std::to_string(b->imageOffset));
      addAll(DiffHeaders(a->image, b->image), "");
      addAll(DiffCommonBlocks(a->image.common, b->image.common), "common");
      for (std::size_t s = 0; s < kSlotCount; ++s)
        addAll(DiffSlots(a->image.Slot(s), b->image.Slot(s)), "slot" + std::to_string(s + 1));
    }
  }
  for (const std::string& line : lines) out << line << "\n";
  return lines.empty() ? kExitOk : kExitDifferent;
}

// --- check -------------------------------------------------------------------------

int Check(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  int code = kExitOk;
  FileError rejected = FileError::None;
  const auto save = Load(path, err, code, &rejected);
  if (!save) {
    // A wrong header is what check looks for; the other rejections keep their code.
    if (rejected != FileError::BadHeader) return code;
    out << "header:        does not name the game\n";
    err << kTool << ": " << Printable(path) << ": check failed: header\n";
    return kExitCheckFailed;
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
  std::string list;
  for (const std::string& f : failed) list += (list.empty() ? "" : ", ") + f;
  err << kTool << ": " << Printable(path) << ": check failed: " << list << "\n";
  return kExitCheckFailed;
}

struct CommandInfo {
  const char* name;
  int (*run)(const CommandLine&, std::ostream&, std::ostream&);
  unsigned options;
  std::size_t minOperands;
  std::size_t maxOperands;
  const char* missing;  // what is missing when fewer than minOperands (but the file) are given
};

constexpr std::size_t kAny = static_cast<std::size_t>(-1);
constexpr CommandInfo kCommands[] = {
    {"info", Info, kNoOptions, 1, 1, ""},
    {"dump", Dump, kSlotOption, 1, 1, ""},
    {"set", Set, kSlotOption | kBackupOption, 2, kAny, "no assignment given"},
    {"apply", Apply, kSlotOption | kBackupOption, 2, 2, "the patch file is missing"},
    {"copy-slot", CopySlotCommand, kBackupOption, 3, 3, "copy-slot needs the slots FROM and TO, 1 or 2"},
    {"check", Check, kNoOptions, 1, 1, ""},
    {"diff", Diff, kSlotOption | kSlotsOption, 1, 2, ""},
};

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << ToolHelp();
    return kExitUsage;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    if (args.size() > 1) {
      const std::string help = CommandHelp(args[1]);
      if (help.empty()) return UsageError(err, "", "unknown command \"" + Printable(args[1]) + "\"");
      out << help;
    } else {
      out << ToolHelp();
    }
    return kExitOk;
  }
  for (const CommandInfo& c : kCommands) {
    if (command != c.name) continue;
    CommandLine cl;
    int code = kExitOk;
    if (!ParseCommandLine(command, std::vector<std::string>(args.begin() + 1, args.end()), c.options, cl, err,
                          code))
      return code;
    if (cl.help) {
      out << CommandHelp(command);
      return kExitOk;
    }
    if (cl.operands.empty()) return UsageError(err, command, "the save file is missing");
    if (cl.operands.size() < c.minOperands) return UsageError(err, command, c.missing);
    if (cl.operands.size() > c.maxOperands)
      return UsageError(err, command, "unexpected argument \"" + Printable(cl.operands[c.maxOperands]) + "\"");
    return c.run(cl, out, err);
  }
  return UsageError(err, "", "unknown command \"" + Printable(command) + "\"");
}

}  // namespace kestrow::cli
