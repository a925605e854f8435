// kestrow-save dump: the raw stored values as JSON, the slot option, and a
// full standard output reported as an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "fields/character_record.h"
#include "fields/display_names.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "fixtures.h"
#include "format/packed_list.h"
#include "run_tool.h"

namespace kestrow::test {
namespace {

TEST(DumpCommand, HoldsTheRawStoredValues) {
  TempDir dir;
  const auto path = dir / "game.sav";
  SaveImage image = StaleImage(31);
  const SlotSpan s1 = image.Slot(0);
  WriteMoney(s1, 4'000'000'000u);
  WriteHours(s1, 120);
  WriteMinutes(s1, 75);
  WriteActions(s1, 255);
  std::vector<std::uint32_t> party(21, 31);
  party[0] = 5;
  party[1] = 0;
  party[2] = 3;
  party[4] = 5;
  party[6] = 25;
  WritePackedList(s1, kPartyList, party);
  WriteHeroName(s1, HeroNameOf({77, 0, 79, 0, 0, 0}));
  WriteEquipmentCode(CharacterRecord(s1, 4), EquipPart::Head, 251);  // out of the part's range
  auto counts = ReadCounts(s1, 6);
  counts[0] = 120;  // above what a user may enter
  WriteCounts(s1, 6, counts);
  UpdateSlotCrc(s1);
  WriteFile(path, MakeFileBytes(image));

  const ToolRun run = RunTool({"dump", path.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const nlohmann::json j = nlohmann::json::parse(run.out);

  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"common", "header_valid", "image_offset", "size", "slots"}));
  EXPECT_EQ(j["size"], 8192);
  EXPECT_EQ(j["image_offset"], 0);
  EXPECT_EQ(j["header_valid"], true);
  EXPECT_EQ(j["common"]["crc_stored"], StoredBlockCrc(image.common));
  EXPECT_EQ(j["common"]["crc_valid"], false);
  ASSERT_EQ(j["slots"].size(), 2u);

  const auto& d1 = j["slots"][0];
  EXPECT_EQ(d1["slot"], 1);
  EXPECT_EQ(d1["present"], true);
  EXPECT_EQ(d1["crc_stored"], StoredSlotCrc(image.Slot(0)));
  EXPECT_EQ(d1["crc_valid"], true);
  EXPECT_EQ(j["slots"][1]["slot"], 2);
  EXPECT_EQ(j["slots"][1]["crc_valid"], false);
  EXPECT_EQ(d1["money"], 4'000'000'000u);
  EXPECT_EQ(d1["hours"], 120);
  EXPECT_EQ(d1["minutes"], 75);
  EXPECT_EQ(d1["actions"], 255);
  EXPECT_EQ(d1["hero_name"]["text"], "あい");
  EXPECT_EQ(d1["hero_name"]["indices"], (std::vector<int>{77, 0, 79, 0, 0, 0}));
  EXPECT_EQ(d1["party"], (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(d1["party_raw"], party);

  for (std::size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s + 1));
    const auto& d = j["slots"][s];
    const ConstSlotSpan slot = std::as_const(image).Slot(s);
    ASSERT_EQ(d["characters"].size(), 21u);
    for (std::size_t c = 0; c < 21; ++c) {
      const auto& ch = d["characters"][c];
      EXPECT_EQ(ch["index"], c);
      EXPECT_EQ(ch["name"], CharacterName(static_cast<int>(c)));
      ASSERT_EQ(ch["status"].size(), 16u);
      for (const StatusField& f : kStatusFields)
        EXPECT_EQ(ch["status"][f.key], ReadStatus(CharacterRecord(slot, c), f.status)) << c << " " << f.key;
      ASSERT_EQ(ch["equipment"].size(), 6u);
      for (const EquipPartInfo& p : kEquipParts)
        EXPECT_EQ(ch["equipment"][p.key], ReadEquipmentCode(CharacterRecord(slot, c), p.part)) << c << " " << p.key;
      const ConstSkillSpan skills = SkillRecord(slot, c);
      EXPECT_EQ(ch["skills"]["acquired"], std::vector<std::uint8_t>(skills.begin(), skills.begin() + 15));
      EXPECT_EQ(ch["skills"]["mastery"], std::vector<std::uint8_t>(skills.begin() + 16, skills.end()));
    }
    ASSERT_EQ(d["inventory"].size(), 7u);
    const std::size_t sizes[] = {81, 54, 70, 44, 35, 42, 49};
    for (std::size_t cat = 0; cat < 7; ++cat) {
      EXPECT_EQ(d["inventory"][cat].size(), sizes[cat]);
      EXPECT_EQ(d["inventory"][cat], ReadCounts(slot, cat)) << "category " << cat;
    }
  }
  EXPECT_EQ(j["slots"][0]["characters"][4]["equipment"]["head"], 251);
  EXPECT_EQ(j["slots"][0]["inventory"][6][0], 120);
  // The keys in the order the tool documents them.
  std::vector<std::string> slotKeys, statusKeys, equipmentKeys;
  for (const auto& [k, v] : d1.items()) slotKeys.push_back(k);
  for (const auto& [k, v] : d1["characters"][0]["status"].items()) statusKeys.push_back(k);
  for (const auto& [k, v] : d1["characters"][0]["equipment"].items()) equipmentKeys.push_back(k);
  std::sort(slotKeys.begin(), slotKeys.end());
  EXPECT_EQ(slotKeys, (std::vector<std::string>{"actions", "characters", "crc_stored", "crc_valid", "hero_name",
                                                "hours", "inventory", "minutes", "money", "party", "party_raw",
                                                "present", "slot"}));
  std::sort(statusKeys.begin(), statusKeys.end());
  EXPECT_EQ(statusKeys, (std::vector<std::string>{"agi", "cute", "dex", "exp", "health", "int", "jmp", "lv",
                                                  "max_hp", "max_mp", "mem", "mov", "sexy", "str", "vit",
                                                  "wicked"}));
  std::sort(equipmentKeys.begin(), equipmentKeys.end());
  EXPECT_EQ(equipmentKeys, (std::vector<std::string>{"body", "foot", "head", "leg", "waist", "weapon"}));
}

TEST(DumpCommand, SlotOptionAndPrefixedFile) {
  TempDir dir;
  const auto path = dir / "game.sav";
  const SaveImage image = MakeImage(32);
  WriteFile(path, MakeFileBytes(image, 8346, 154));
  const ToolRun run = RunTool({"dump", path.string(), "--slot", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["size"], 8346);
  EXPECT_EQ(j["image_offset"], 154);
  ASSERT_EQ(j["slots"].size(), 1u);
  EXPECT_EQ(j["slots"][0]["slot"], 2);
  EXPECT_EQ(j["slots"][0]["money"], ReadMoney(image.Slot(1)));
  EXPECT_EQ(j["slots"][0]["crc_valid"], true);
}

TEST(DumpCommand, OnlyPresentSlotsWithoutTheOption) {
  TempDir dir;
  const auto path = dir / "game.sav";
  WriteFile(path, MakeFileBytes(MakeImage(33, false, true)));
  const ToolRun run = RunTool({"dump", path.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const nlohmann::json j = nlohmann::json::parse(run.out);
  ASSERT_EQ(j["slots"].size(), 1u);
  EXPECT_EQ(j["slots"][0]["slot"], 2);
}

TEST(FailingOutput, AFullStdoutIsAnError) {
  TempDir dir;
  const auto path = dir / "game.sav";
  WriteFile(path, GoodFile());
  RunOptions options;
  options.stdoutPath = "/dev/full";
  const ToolRun run = RunTool({"dump", path.string()}, options);
  EXPECT_EQ(run.exitCode, 4) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "No space left on device")) << run.Describe();
}

}  // namespace
}  // namespace kestrow::test
