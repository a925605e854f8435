// kestrow-save set: every assignment family with the whole file compared, the
// slot it picks, a prefixed .sav, and a write the system refuses.

#include <gtest/gtest.h>

#include <functional>

#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "fixtures.h"
#include "run_tool.h"
#include "storage/save_file.h"

namespace kestrow::test {
namespace {

struct SetRow {
  const char* name;
  std::vector<std::string> args;        // after "set FILE"
  std::size_t slot;                     // the slot the edit lands in
  std::function<void(SaveImage&, std::size_t)> edit;  // the same edit through the core
  bool writesCommon;
};

void PrintTo(const SetRow& row, std::ostream* os) { *os << row.name; }

class SetCommand : public ::testing::TestWithParam<SetRow> {};

// Writes exactly the edited slot (and the common block where the edit needs it).
TEST_P(SetCommand, Edits) {
  const SetRow& row = GetParam();
  TempDir dir;
  const auto path = dir / "game.sav";
  const SaveImage image = StaleImage(11);
  const Bytes file = MakeFileBytes(image);
  WriteFile(path, file);

  SaveImage edited = image;
  row.edit(edited, row.slot);
  UpdateSlotCrc(edited.Slot(row.slot));
  if (row.writesCommon) UpdateBlockCrc(edited.Common());
  Bytes expected = file;
  kestrow::PlaceImage(edited, expected, 0);

  std::vector<std::string> args = {"set", path.string()};
  args.insert(args.end(), row.args.begin(), row.args.end());
  const ToolRun run = RunTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const Bytes after = ReadFile(path);
  EXPECT_EQ(after, expected) << "differs at " << DiffRanges(after, expected);
}

void SetCount(SaveImage& im, std::size_t slot, std::size_t cat, std::size_t j, std::uint32_t n) {
  auto counts = ReadCounts(im.Slot(slot), cat);
  counts[j] = n;
  WriteCounts(im.Slot(slot), cat, counts);
}

INSTANTIATE_TEST_SUITE_P(
    Families, SetCommand,
    ::testing::Values(
        SetRow{"money", {"money=2100000000"}, 0,
               [](SaveImage& im, std::size_t s) { WriteMoney(im.Slot(s), 2100000000); }, false},
        SetRow{"time_and_actions", {"hours=99", "minutes=0", "actions=255"}, 0,
               [](SaveImage& im, std::size_t s) {
                 WriteHours(im.Slot(s), 99);
                 WriteMinutes(im.Slot(s), 0);
                 WriteActions(im.Slot(s), 255);
               },
               false},
        SetRow{"slot_2", {"--slot", "2", "money=7", "minutes=59"}, 1,
               [](SaveImage& im, std::size_t s) {
                 WriteMoney(im.Slot(s), 7);
                 WriteMinutes(im.Slot(s), 59);
               },
               false},
        SetRow{"slot_2_given_last", {"money=8", "--slot=2"}, 1,
               [](SaveImage& im, std::size_t s) { WriteMoney(im.Slot(s), 8); }, false},
        SetRow{"name", {"name=Kaｶﾅ"}, 0,
               [](SaveImage& im, std::size_t s) { WriteHeroName(im.Slot(s), HeroNameOf({34, 50, 166, 197})); }, false},
        SetRow{"name_codes", {"name.codes=77,0,79,0,0,245"}, 0,
               [](SaveImage& im, std::size_t s) { WriteHeroName(im.Slot(s), HeroNameOf({77, 0, 79, 0, 0, 245})); },
               false},
        SetRow{"party", {"party=5,0,3"}, 0,
               [](SaveImage& im, std::size_t s) {
                 PartyMembers m{};
                 m[0] = m[3] = m[5] = true;
                 WriteParty(im.Slot(s), m);
               },
               false},
        SetRow{"party_nobody", {"party="}, 0,
               [](SaveImage& im, std::size_t s) { WriteParty(im.Slot(s), PartyMembers{}); }, false},
        SetRow{"status", {"char.20.max_hp=1023", "char.0.sexy=255", "char.7.mov=15", "char.7.jmp=0"}, 0,
               [](SaveImage& im, std::size_t s) {
                 WriteStatus(CharacterRecord(im.Slot(s), 20), Status::MaxHp, 1023);
                 WriteStatus(CharacterRecord(im.Slot(s), 0), Status::Sexy, 255);
                 WriteStatus(CharacterRecord(im.Slot(s), 7), Status::Mov, 15);
                 WriteStatus(CharacterRecord(im.Slot(s), 7), Status::Jmp, 0);
               },
               false},
        SetRow{"equipment", {"char.3.weapon=0", "char.3.head=59", "char.3.foot=5"}, 0,
               [](SaveImage& im, std::size_t s) {
                 WriteEquipmentCode(CharacterRecord(im.Slot(s), 3), EquipPart::Weapon, 0);
                 WriteEquipmentCode(CharacterRecord(im.Slot(s), 3), EquipPart::Head, 59);
                 WriteEquipmentCode(CharacterRecord(im.Slot(s), 3), EquipPart::Foot, 5);
               },
               false},
        SetRow{"inventory", {"inv.3.0=31", "inv.6.48=99", "inv.5.*=7"}, 0,
               [](SaveImage& im, std::size_t s) {
                 SetCount(im, s, 3, 0, 31);
                 SetCount(im, s, 6, 48, 99);
                 WriteCounts(im.Slot(s), 5, std::vector<std::uint32_t>(42, 7));
               },
               false},
        SetRow{"skills", {"skills.0=learn-all", "skills.1=master", "skills.2=forget"}, 0,
               [](SaveImage& im, std::size_t s) {
                 ApplySkillOperation(SkillRecord(im.Slot(s), 0), SkillOperation::LearnAll);
                 ApplySkillOperation(SkillRecord(im.Slot(s), 1), SkillOperation::MasterAcquired);
                 ApplySkillOperation(SkillRecord(im.Slot(s), 2), SkillOperation::ForgetAll);
               },
               false},
        SetRow{"complete_units", {"complete=units"}, 0,
               [](SaveImage& im, std::size_t s) { ApplyCompletionFlags(im, s, {.units = true}); }, true},
        SetRow{"complete_costumes_events_2", {"--slot", "2", "complete=costumes,events"}, 1,
               [](SaveImage& im, std::size_t s) {
                 ApplyCompletionFlags(im, s, {.costumes = true, .events = true});
               },
               true},
        SetRow{"complete_skills_no_common", {"complete=skills"}, 0,
               [](SaveImage& im, std::size_t s) { ApplyCompletionFlags(im, s, {.skills = true}); }, false},
        // As in the editor, the flags are set after every other edit.
        SetRow{"complete_skills_applied_last", {"complete=skills", "skills.20=forget"}, 0,
               [](SaveImage& im, std::size_t s) {
                 ApplySkillOperation(SkillRecord(im.Slot(s), 20), SkillOperation::ForgetAll);
                 ApplyCompletionFlags(im, s, {.skills = true});
               },
               false},
        SetRow{"later_assignment_wins", {"money=1", "money=2"}, 0,
               [](SaveImage& im, std::size_t s) { WriteMoney(im.Slot(s), 2); }, false}),
    [](const ::testing::TestParamInfo<SetRow>& info) { return std::string(info.param.name); });

TEST(SetCommandDefaults, EditsTheFirstPresentSlot) {
  TempDir dir;
  const auto path = dir / "game.dsv";
  SaveImage image = MakeImage(12, false, true);
  const Bytes file = MakeFileBytes(image);
  WriteFile(path, file);
  const ToolRun run = RunTool({"set", path.string(), "actions=9"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  WriteActions(image.Slot(1), 9);
  UpdateSlotCrc(image.Slot(1));
  Bytes expected = file;
  kestrow::PlaceImage(image, expected, 0);
  EXPECT_EQ(ReadFile(path), expected) << DiffRanges(ReadFile(path), expected);
}

// Writes only inside the slot and the common block. An 8346-byte .sav carries
// a 154-byte prefix; slot 2 then lies at 154 + 80 + 2272.
TEST(SetCommandPrefixedSav, OnlySlotAndCommonBlock) {
  TempDir dir;
  const auto path = dir / "Game.SaV";
  const SaveImage image = StaleImage(13);
  const Bytes file = MakeFileBytes(image, 8346, 154);
  WriteFile(path, file);

  struct Case {
    std::vector<std::string> assignments;
    bool common;
  };
  for (const Case& c : {Case{{"money=1", "complete=skills"}, false}, Case{{"complete=units"}, true}}) {
    WriteFile(path, file);
    std::vector<std::string> args = {"set", path.string(), "--slot", "2"};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const Bytes after = ReadFile(path);
    ASSERT_EQ(after.size(), file.size());
    bool slotChanged = false;
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] == file[i]) continue;
      const bool inSlot = i >= 2506 && i < 2506 + 2272;
      const bool inCommon = c.common && i >= 186 && i < 186 + 48;
      EXPECT_TRUE(inSlot || inCommon) << "byte " << i << " changed; changes at " << DiffRanges(after, file);
      slotChanged = slotChanged || inSlot;
    }
    EXPECT_TRUE(slotChanged);
    // The tool saves what the core reads back as the edited slot 2.
    const OpenResult reopened = OpenSaveFile(path.string());
    ASSERT_TRUE(reopened.problem.ok()) << reopened.problem.detail;
    EXPECT_EQ(reopened.save->baseline.imageOffset, 154u);
    EXPECT_EQ(StoredSlotCrc(reopened.save->image.Slot(1)), ComputeSlotCrc(reopened.save->image.Slot(1)));
    EXPECT_EQ(StoredBlockCrc(reopened.save->image.common) == ComputeBlockCrc(reopened.save->image.common), c.common);
  }
}

// --- A write the system refuses ----------------------------------------------------

TEST(FailingWrite, ReportsTheSystemErrorAndNeverSuccess) {
  // 16 lies below the common block and the slot, so nothing at all can be
  // written; 1000 lies inside slot 1, so that write comes up short first and
  // the bytes that went out are put back. (--no-history: with a version to
  // keep, its copy of the whole file would hit the limit first.)
  for (const rlim_t limit : {rlim_t{16}, rlim_t{1000}}) {
    SCOPED_TRACE("RLIMIT_FSIZE " + std::to_string(limit));
    TempDir dir;
    const auto path = dir / "game.sav";
    const Bytes file = GoodFile();
    WriteFile(path, file);
    RunOptions options;
    options.fileSizeLimit = limit;
    const ToolRun run = RunTool({"set", path.string(), "--no-history", "money=1", "complete=units"}, options);
    EXPECT_EQ(run.signal, 0) << run.Describe();
    EXPECT_EQ(run.exitCode, 4) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "File too large")) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "the save data could not be written")) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "the file is as it was")) << run.Describe();
    EXPECT_FALSE(Contains(run.out, "saved")) << run.Describe();
    EXPECT_EQ(ReadFile(path), file);
  }
}

}  // namespace
}  // namespace kestrow::test
