// dump: the decoded file as JSON, raw stored values, in the shape apply reads.

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/load.h"
#include "cli/report.h"
#include "fields/character_record.h"
#include "fields/display_names.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "format/save_image.h"

namespace kestrow::cli {

HelpText DumpHelp() {
  return {"dump FILE [--slot N]\tthe decoded file as JSON, raw stored values\n",
          "Usage: kestrow-save dump FILE [--slot N]\n"
          "\n"
          "Prints the decoded file as JSON with the raw stored values (not clamped):\n"
          "size, image_offset, header_valid, common {crc_stored, crc_valid} and slots,\n"
          "a list of: slot, present, crc_stored, crc_valid, money, hours, minutes,\n"
          "actions, hero_name {text, indices}, party, party_raw, characters (21 of:\n"
          "index, name, status, equipment, skills {acquired, mastery}) and inventory\n"
          "(seven lists of counts, category 0..6).\n"
          "\n"
          "  --slot N   dump slot N (1 or 2) only; it must hold a game (else exit 2).\n"
          "             Without it every slot that holds a game is dumped.\n"};
}

namespace {

using Json = nlohmann::ordered_json;

Json SlotJson(const SaveImage& image, std::size_t s, bool present) {
  const ConstSlotSpan slot = image.Slot(s);
  Json j;
  j["slot"] = s + 1;
  j["present"] = present;
  j["crc_stored"] = StoredSlotCrc(slot);
  j["crc_valid"] = StoredSlotCrc(slot) == ComputeSlotCrc(slot);
  for (const ScalarField& f : kScalarFields) j[f.key] = ReadScalar(slot, f.scalar);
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

}  // namespace

int DumpCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  int code = kExitOk;
  const auto save = Load(path, OpenPurpose::Inspect, err, code);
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
  j["size"] = save->baseline.fileSize;
  j["image_offset"] = save->baseline.imageOffset;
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

}  // namespace kestrow::cli
