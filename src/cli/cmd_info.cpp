// info: what a save holds at a glance, values as stored.

#include <cstdio>
#include <ostream>

#include "cli/assignment.h"
#include "cli/command.h"
#include "cli/diff.h"
#include "cli/load.h"
#include "cli/report.h"
#include "fields/display_names.h"
#include "fields/hero_name.h"
#include "fields/progress.h"
#include "format/save_image.h"

namespace kestrow::cli {

HelpText InfoHelp() {
  return {"info FILE\timage offset, header, slots, checksums and\n"
          "\teach slot's name, money, time and party\n",
          "Usage: kestrow-save info FILE\n"
          "\n"
          "Prints the file's size, image offset and header, whether each slot holds a\n"
          "game, and for each that does: hero name, money, play time, action count,\n"
          "party and whether the slot's stored checksum matches; also whether the\n"
          "common block's checksum matches. Values are shown as stored.\n"};
}

namespace {

std::string PartyText(ConstSlotSpan slot) {
  const PartyMembers members = ReadParty(slot);
  std::string s;
  for (std::size_t c = 0; c < kCharacterCount; ++c)
    if (members[c]) s += (s.empty() ? "" : ", ") + std::to_string(c) + " " + CharacterName(static_cast<int>(c));
  return s.empty() ? "nobody" : s;
}

}  // namespace

int InfoCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  int code = kExitOk;
  const auto save = Load(path, OpenPurpose::Inspect, err, code);
  if (!save) return code;
  const SaveImage& image = save->image;
  out << "file:          " << Printable(path) << "\n"
      << "size:          " << save->baseline.fileSize << " bytes\n"
      << "image offset:  " << save->baseline.imageOffset << "\n"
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

}  // namespace kestrow::cli
