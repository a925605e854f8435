// kestrow-save info: both slots' summaries and their checksum states.

#include <gtest/gtest.h>

#include "fields/display_names.h"
#include "fields/hero_name.h"
#include "fields/progress.h"
#include "fixtures.h"
#include "run_tool.h"

namespace kestrow::test {
namespace {

TEST(InfoCommand, ShowsBothSlotsAndTheirChecksumState) {
  TempDir dir;
  const auto path = dir / "game.sav";
  SaveImage image = MakeImage(41);
  WriteMoney(image.Slot(0), 4'000'000'000u);
  WriteHours(image.Slot(0), 120);
  WriteMinutes(image.Slot(0), 5);
  WriteHeroName(image.Slot(0), HeroNameOf({77, 79}));
  PartyMembers m{};
  m[2] = m[20] = true;
  WriteParty(image.Slot(0), m);
  UpdateSlotCrc(image.Slot(0));
  image.Slot(1)[100] ^= 1;  // slot 2's stored checksum no longer matches
  WriteFile(path, MakeFileBytes(image));

  const ToolRun run = RunTool({"info", path.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const std::string& out = run.out;
  const auto slot2 = out.find("slot 2:");
  ASSERT_NE(out.find("slot 1:"), std::string::npos) << out;
  ASSERT_NE(slot2, std::string::npos) << out;
  const std::string part1 = out.substr(0, slot2), part2 = out.substr(slot2);
  EXPECT_TRUE(Contains(part1, "present, CRC")) << out;
  EXPECT_TRUE(Contains(part1, "matches")) << out;
  EXPECT_TRUE(Contains(part1, "4000000000")) << out;
  EXPECT_TRUE(Contains(part1, "120:05")) << out;
  EXPECT_TRUE(Contains(part1, "あい")) << out;
  EXPECT_TRUE(Contains(part1, "2 " + CharacterName(2) + ", 20 " + CharacterName(20))) << out;
  EXPECT_TRUE(Contains(part2, "does NOT match")) << out;
  EXPECT_TRUE(Contains(out, "image offset:  0")) << out;
  EXPECT_TRUE(Contains(out, "KESTROWMANDA")) << out;
  EXPECT_TRUE(Contains(out, "common block:  CRC")) << out;
}

TEST(InfoCommand, NamesASlotThatIsNotPresent) {
  TempDir dir;
  const auto path = dir / "game.sav";
  WriteFile(path, MakeFileBytes(MakeImage(42, true, false), 8346, 154));
  const ToolRun run = RunTool({"info", path.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_TRUE(Contains(run.out, "slot 2:        not present")) << run.out;
  EXPECT_TRUE(Contains(run.out, "image offset:  154")) << run.out;
}

}  // namespace
}  // namespace kestrow::test
