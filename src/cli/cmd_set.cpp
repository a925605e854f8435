// set: KEY=VALUE assignments, all checked before one slot is edited and saved.

#include <ostream>
#include <vector>

#include "cli/assignment.h"
#include "cli/command.h"
#include "cli/load.h"
#include "cli/report.h"
#include "cli/writing.h"
#include "fields/character_record.h"
#include "fields/inventory.h"
#include "fields/name_table.h"
#include "fields/progress.h"

namespace kestrow::cli {

namespace {

// The key lists come from the core's field tables, so the help cannot name a
// range the parser does not take.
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
// "  money=N                  0..2100000000": the key, then its range from
// the field's limit in the column of the descriptions.
std::string ScalarKeys() {
  std::string s;
  for (const ScalarField& f : kScalarFields) {
    const std::string key = std::string(f.key) + "=N";
    s += "  " + key + std::string(25 - key.size(), ' ') + "0.." + std::to_string(f.maxTyped) + "\n";
  }
  return s;
}
const std::string kLastCharacter = std::to_string(kCharacterCount - 1);

std::string CategoryList() {
  std::string s;
  for (std::size_t c = 0; c < kCategoryCount; ++c)
    s += "      " + std::to_string(c) + "  " + std::to_string(kCategories[c].list.length) + " entries, J 0.." +
         std::to_string(kCategories[c].list.length - 1) + ", N 0.." + std::to_string(kCategories[c].maxTyped) +
         "  " + kCategories[c].label + "\n";
  return s;
}

}  // namespace

HelpText SetHelp() {
  return {"set FILE [--slot N] ASSIGNMENT...\tedit one slot and save it in place\n",
          "Usage: kestrow-save set FILE [--slot N] [--backup] [--no-history] ASSIGNMENT...\n"
          "\n"
          "Edits slot N and writes it back into FILE in place with a fresh checksum.\n"
          "All assignments are checked and applied in memory first; if any is invalid\n"
          "nothing is written (exit 2). Fields not named keep their bytes.\n"
          "\n"
          "  --slot N   1 or 2; default: the first slot that holds a game. A slot that\n"
          "             holds no game is an error (exit 2).\n" +
              BackupOptionHelp() + NoHistoryOptionHelp() +
              "\n"
              "Assignments (numbers are plain decimal digits, no sign or blank):\n" +
              ScalarKeys() +
              "  name=TEXT                at most six characters of the name table; ASCII and\n"
              "                           half-width katakana count as their full-width forms\n"
              "  name.codes=I,I,I,I,I,I   six name indices 0.." +
              std::to_string(kNameCharCount) +
              " (0 leaves a position empty)\n"
              "  party=C,C,...            the characters 0.." +
              kLastCharacter +
              " in the party; 'party=' for nobody\n"
              "  char.C.KEY=N             status of character C (0.." +
              kLastCharacter + "); KEY and range:\n" + StatusKeys() +
              "  char.C.PART=CODE         equipment code of character C; PART and codes:\n" + EquipmentKeys() +
              "  inv.CAT.J=N              owned count of entry J of category CAT:\n" + CategoryList() +
              "  inv.CAT.*=N              every entry of category CAT\n"
              "  skills.C=OP              skills of character C; OP is one of\n"
              "                           master     master the skills already acquired\n"
              "                           learn-all  acquire and master every skill\n"
              "                           forget     forget every skill\n"
              "  complete=LIST            any of units,costumes,events,skills: sets that data\n"
              "                           to complete; units, costumes and events also write\n"
              "                           the common block shared by both slots\n"};
}

int SetCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  std::vector<Assignment> assignments;
  bool invalid = false;
  for (std::size_t i = 1; i < cl.operands.size(); ++i) {
    ParsedAssignment parsed = ParseAssignment(cl.operands[i]);
    if (!parsed.assignment) {
      ReportInvalidAssignment(err, {}, cl.operands[i], parsed.error);
      invalid = true;
      continue;
    }
    assignments.push_back(std::move(*parsed.assignment));
  }
  if (invalid) return ReportNothingWritten(err, kExitUsage);

  int code = kExitOk;
  auto session = OpenForEditing(cl, path, err, code);
  if (!session) return code;
  const auto slot = ChooseSlot(session->save, cl.slot, "set", path, err, code);
  if (!slot) return code;
  if (!BackUpIfAsked(cl, path, out, err, code)) return code;
  return ApplyAndSave(*session, *slot, assignments, out, err);
}

}  // namespace kestrow::cli
