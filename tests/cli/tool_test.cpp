// The built kestrow-save run on fixture files: exit codes, messages, and the
// file's bytes afterwards, compared whole.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/display_names.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "fixtures.h"
#include "run_tool.h"
#include "storage/save_file.h"

namespace kestrow::test {
namespace {

// --- set: every assignment family, whole file compared --------------------------

struct SetRow {
  const char* name;
  std::vector<std::string> args;        // after "set FILE"
  std::size_t slot;                     // the slot the edit lands in
  std::function<void(SaveImage&, std::size_t)> edit;  // the same edit through the core
  bool writesCommon;
};

void PrintTo(const SetRow& row, std::ostream* os) { *os << row.name; }

class SetCommand : public ::testing::TestWithParam<SetRow> {};

TEST_P(SetCommand, WritesExactlyTheEditedSlot) {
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
  PlaceImage(expected, edited, 0);

  std::vector<std::string> args = {"set", path.string()};
  args.insert(args.end(), row.args.begin(), row.args.end());
  const ToolRun run = RunTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const Bytes after = ReadFile(path);
  EXPECT_EQ(after, expected) << "differs at " << DiffRanges(after, expected);
}

HeroName Name(std::initializer_list<int> indices) {
  HeroName name{};
  std::copy(indices.begin(), indices.end(), name.begin());
  return name;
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
        SetRow{"slot_2_option_after_assignments", {"money=8", "--slot=2"}, 1,
               [](SaveImage& im, std::size_t s) { WriteMoney(im.Slot(s), 8); }, false},
        SetRow{"name", {"name=Kaｶﾅ"}, 0,
               [](SaveImage& im, std::size_t s) { WriteHeroName(im.Slot(s), Name({34, 50, 166, 197})); }, false},
        SetRow{"name_codes", {"name.codes=77,0,79,0,0,245"}, 0,
               [](SaveImage& im, std::size_t s) { WriteHeroName(im.Slot(s), Name({77, 0, 79, 0, 0, 245})); },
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
        SetRow{"complete_costumes_events_slot_2", {"--slot", "2", "complete=costumes,events"}, 1,
               [](SaveImage& im, std::size_t s) {
                 ApplyCompletionFlags(im, s, {.costumes = true, .events = true});
               },
               true},
        SetRow{"complete_skills_leaves_common_block", {"complete=skills"}, 0,
               [](SaveImage& im, std::size_t s) { ApplyCompletionFlags(im, s, {.skills = true}); }, false},
        // As in the editor, the flags are set after every other edit.
        SetRow{"complete_skills_after_forgetting", {"complete=skills", "skills.20=forget"}, 0,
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
  PlaceImage(expected, image, 0);
  EXPECT_EQ(ReadFile(path), expected) << DiffRanges(ReadFile(path), expected);
}

// An 8346-byte .sav carries a 154-byte prefix; slot 2 then lies at 154 + 80 + 2272.
TEST(SetCommandPrefixedSav, WritesOnlyInsideTheSlotAndTheCommonBlock) {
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
    ASSERT_TRUE(reopened.problem.ok()) << reopened.problem.FullText();
    EXPECT_EQ(reopened.save->baseline.imageOffset, 154u);
    EXPECT_EQ(StoredSlotCrc(reopened.save->image.Slot(1)), ComputeSlotCrc(reopened.save->image.Slot(1)));
    EXPECT_EQ(StoredBlockCrc(reopened.save->image.common) == ComputeBlockCrc(reopened.save->image.common), c.common);
  }
}

// --- Bad input: exit code, message, file unchanged ------------------------------

struct BadRow {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // gives the path to pass
  std::vector<std::string> args;                    // "FILE" stands for the path
  int exitCode;
  std::string message;  // part of stderr
  bool needsDeniedRead = false;
};

Bytes GoodFile() { return MakeFileBytes(MakeImage(21)); }

std::string Write(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  WriteFile(dir / name, bytes);
  return (dir / name).string();
}

void PrintTo(const BadRow& row, std::ostream* os) { *os << row.name; }

class BadInput : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadInput, IsRefusedWithAMessageAndNothingWritten) {
  const BadRow& row = GetParam();
  TempDir dir;
  const std::string path = row.make(dir);
  RunOptions options;
  options.timeoutSeconds = 10;  // a FIFO must not make the tool wait for a writer
  if (row.needsDeniedRead) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
      ::close(fd);
      // Root reads whatever the mode says: the tool runs as nobody then, who
      // may pass through the folder but not read the file.
      if (::geteuid() != 0) GTEST_SKIP() << "file permissions do not deny reading to this user";
      ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
      options.user = kUnprivilegedUser;
    }
  }
  struct ::stat st {};
  const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  Bytes before;
  if (regular && !row.needsDeniedRead) before = ReadFile(path);

  std::vector<std::string> args;
  for (const std::string& a : row.args) args.push_back(a == "FILE" ? path : a);
  const ToolRun run = RunTool(args, options);
  if (options.user && run.exitCode == kRunAsFailed) GTEST_SKIP() << "cannot run the tool as nobody here";
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, row.exitCode) << run.Describe();
  EXPECT_TRUE(Contains(run.err, row.message)) << run.Describe();
  // In English only: not the window's Japanese words beside the tool's.
  EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << run.Describe();
  EXPECT_FALSE(Contains(run.out, "saved")) << run.Describe();

  if (row.needsDeniedRead) {
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  }
  if (regular) {
    const Bytes after = ReadFile(path);
    const Bytes expected = row.needsDeniedRead ? GoodFile() : before;
    EXPECT_EQ(after, expected) << DiffRanges(after, expected);
  }
}

const auto kGood = [](const TempDir& d) { return Write(d, "game.sav", GoodFile()); };

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadRow{"missing_path", [](const TempDir& d) { return (d / "missing.sav").string(); },
               {"set", "FILE", "money=1"}, 4, "No such file or directory"},
        BadRow{"missing_directory_in_path", [](const TempDir& d) { return (d / "no" / "game.sav").string(); },
               {"info", "FILE"}, 4, "No such file or directory"},
        BadRow{"directory",
               [](const TempDir& d) {
                 std::filesystem::create_directory(d / "folder.sav");
                 return (d / "folder.sav").string();
               },
               {"set", "FILE", "money=1"}, 3, "not a supported save file: not a regular file"},
        BadRow{"fifo",
               [](const TempDir& d) {
                 const auto p = (d / "pipe.sav").string();
                 if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
                 return p;
               },
               {"set", "FILE", "money=1"}, 3, "not a supported save file"},
        BadRow{"fifo_info",
               [](const TempDir& d) {
                 const auto p = (d / "pipe.sav").string();
                 if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
                 return p;
               },
               {"info", "FILE"}, 3, "not a supported save file"},
        BadRow{"device", [](const TempDir&) { return std::string("/dev/null"); }, {"set", "FILE", "money=1"}, 3,
               "not a supported save file"},
        BadRow{"unreadable",
               [](const TempDir& d) {
                 const auto p = Write(d, "locked.sav", GoodFile());
                 ::chmod(p.c_str(), 0);
                 return p;
               },
               {"set", "FILE", "money=1"}, 4, "Permission denied", true},
        BadRow{"size_0", [](const TempDir& d) { return Write(d, "empty.sav", {}); }, {"set", "FILE", "money=1"}, 3,
               "not a supported save file: the file is empty"},
        BadRow{"size_8191",
               [](const TempDir& d) { return Write(d, "short.sav", MakeFileBytes(MakeImage(21), 8191)); },
               {"set", "FILE", "money=1"}, 3, "8191 bytes"},
        BadRow{"size_524289",
               [](const TempDir& d) { return Write(d, "long.sav", MakeFileBytes(MakeImage(21), 524289)); },
               {"set", "FILE", "money=1"}, 3, "not a supported save file"},
        BadRow{"size_8191_check",
               [](const TempDir& d) { return Write(d, "short.sav", MakeFileBytes(MakeImage(21), 8191)); },
               {"check", "FILE"}, 3, "not a supported save file"},
        BadRow{"wrong_header",
               [](const TempDir& d) {
                 SaveImage im = MakeImage(21);
                 im.header[8] = 'a';
                 return Write(d, "game.sav", MakeFileBytes(im));
               },
               {"set", "FILE", "money=1"}, 3, "no save data to edit found"},
        BadRow{"no_slot_present",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, false, false))); },
               {"set", "FILE", "money=1"}, 3, "no save data to edit found"},
        BadRow{"no_slot_present_dump",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, false, false))); },
               {"dump", "FILE"}, 3, "no save data to edit found"},
        BadRow{"slot_not_present",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, true, false))); },
               {"set", "FILE", "--slot", "2", "money=1"}, 2, "slot 2 holds no game"},
        BadRow{"slot_not_present_dump",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, false, true))); },
               {"dump", "FILE", "--slot", "1"}, 2, "slot 1 holds no game"},
        BadRow{"slot_3", kGood, {"set", "FILE", "--slot", "3", "money=1"}, 2, "not a slot number"},
        BadRow{"out_of_range", kGood, {"set", "FILE", "money=2100000001"}, 2,
               "invalid assignment \"money=2100000001\": money: 2100000001 is out of range 0..2100000000"},
        BadRow{"bad_among_good", kGood, {"set", "FILE", "money=1", "char.0.lv=256", "name=ab", "complete=units"}, 2,
               "invalid assignment \"char.0.lv=256\""},
        BadRow{"malformed", kGood, {"set", "FILE", "money"}, 2, "invalid assignment \"money\": not of the form"},
        BadRow{"unknown_key", kGood, {"set", "FILE", "gold=5"}, 2, "\"gold\" is not a key"},
        BadRow{"not_utf8", kGood, {"set", "FILE", "name=\xff\xfe"}, 2,
               "invalid assignment \"name=\\xFF\\xFE\": name: the text is not valid UTF-8"},
        BadRow{"no_assignment", kGood, {"set", "FILE"}, 2, "no assignment given"},
        BadRow{"unknown_option", kGood, {"info", "FILE", "--slot", "1"}, 2, "unknown option"},
        BadRow{"extra_operand", kGood, {"check", "FILE", "money=1"}, 2, "unexpected argument"},
        BadRow{"no_file", kGood, {"dump"}, 2, "the save file is missing"},
        BadRow{"unknown_command", kGood, {"edit", "FILE"}, 2, "unknown command \"edit\""},
        BadRow{"copy_from_empty_slot",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, true, false))); },
               {"copy-slot", "FILE", "2", "1"}, 2, "slot 2 holds no game (its slot-present byte is 0); nothing to copy"},
        BadRow{"copy_to_itself", kGood, {"copy-slot", "FILE", "1", "1"}, 2, "FROM and TO are the same slot"},
        BadRow{"copy_to_slot_3", kGood, {"copy-slot", "FILE", "1", "3"}, 2, "TO: \"3\" is not a slot number"},
        BadRow{"copy_without_to", kGood, {"copy-slot", "FILE", "1"}, 2, "needs the slots FROM and TO"},
        BadRow{"apply_without_patch", kGood, {"apply", "FILE"}, 2, "the patch file is missing"},
        BadRow{"backup_on_a_reading_command", kGood, {"dump", "FILE", "--backup"}, 2, "unknown option \"--backup\""},
        BadRow{"diff_one_file", kGood, {"diff", "FILE"}, 2, "a second save file is needed"},
        BadRow{"diff_slots_two_files", kGood, {"diff", "FILE", "FILE", "--slots"}, 2,
               "--slots compares the two slots of one file"},
        BadRow{"diff_slot_and_slots", kGood, {"diff", "FILE", "--slots", "--slot", "1"}, 2,
               "--slot and --slots cannot be combined"},
        BadRow{"diff_rejected_second_file", kGood, {"diff", "FILE", "/dev/null"}, 3, "not a supported save file"}),
    [](const ::testing::TestParamInfo<BadRow>& info) { return std::string(info.param.name); });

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

// --- dump --------------------------------------------------------------------------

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
  WriteHeroName(s1, Name({77, 0, 79, 0, 0, 0}));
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

// --- info ----------------------------------------------------------------------------

TEST(InfoCommand, ShowsBothSlotsAndTheirChecksumState) {
  TempDir dir;
  const auto path = dir / "game.sav";
  SaveImage image = MakeImage(41);
  WriteMoney(image.Slot(0), 4'000'000'000u);
  WriteHours(image.Slot(0), 120);
  WriteMinutes(image.Slot(0), 5);
  WriteHeroName(image.Slot(0), Name({77, 79}));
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

// --- check ---------------------------------------------------------------------------

struct CheckRow {
  const char* name;
  std::function<void(Bytes&)> damage;  // applied to the file bytes (image at 0)
  int exitCode;
  std::string says;  // part of stderr; empty for success
};

void PrintTo(const CheckRow& row, std::ostream* os) { *os << row.name; }

class CheckCommand : public ::testing::TestWithParam<CheckRow> {};

TEST_P(CheckCommand, ExitCodeSaysWhatIsWrong) {
  const CheckRow& row = GetParam();
  TempDir dir;
  const auto path = dir / "game.sav";
  Bytes file = MakeFileBytes(MakeImage(51));
  row.damage(file);
  WriteFile(path, file);
  const ToolRun run = RunTool({"check", path.string()});
  EXPECT_EQ(run.exitCode, row.exitCode) << run.Describe();
  if (row.exitCode == 0) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_TRUE(Contains(run.err, row.says)) << run.Describe();
  }
  EXPECT_EQ(ReadFile(path), file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckCommand,
    ::testing::Values(CheckRow{"fresh", [](Bytes&) {}, 0, ""},
                      CheckRow{"slot_byte", [](Bytes& f) { f[80 + 2272 + 500] ^= 0x10; }, 1, "check failed: slot 2 CRC"},
                      CheckRow{"slot_crc", [](Bytes& f) { f[80 + 2268] ^= 0x01; }, 1, "check failed: slot 1 CRC"},
                      CheckRow{"common_byte", [](Bytes& f) { f[32 + 40] ^= 0x80; }, 1,
                               "check failed: common block CRC"},
                      CheckRow{"header", [](Bytes& f) { f[0] = 'k'; }, 1, "check failed: header"},
                      // Bytes outside every checked region do not matter.
                      CheckRow{"outside", [](Bytes& f) {
                                 f[20] ^= 0xFF;
                                 f[8000] ^= 0xFF;
                               }, 0, ""}),
    [](const ::testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

TEST(CheckCommand, ASlotThatIsNotPresentIsNotChecked) {
  TempDir dir;
  const auto path = dir / "game.sav";
  SaveImage image = MakeImage(52, true, false);
  image.Slot(1)[500] ^= 1;
  WriteFile(path, MakeFileBytes(image));
  const ToolRun run = RunTool({"check", path.string()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
}

// --- help ------------------------------------------------------------------------------

TEST(Help, ForTheToolAndEachCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string starts;
  };
  for (const Case& c : {Case{{"--help"}, "Usage: kestrow-save COMMAND"}, Case{{"help", "set"}, "Usage: kestrow-save set"},
                        Case{{"info", "--help"}, "Usage: kestrow-save info FILE"},
                        Case{{"dump", "-h"}, "Usage: kestrow-save dump FILE"},
                        Case{{"set", "--help"}, "Usage: kestrow-save set FILE"},
                        Case{{"check", "--help"}, "Usage: kestrow-save check FILE"},
                        Case{{"diff", "--help"}, "Usage: kestrow-save diff A B"},
                        Case{{"copy-slot", "--help"}, "Usage: kestrow-save copy-slot FILE FROM TO"},
                        Case{{"apply", "--help"}, "Usage: kestrow-save apply FILE PATCH.json"}}) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.Describe();
  }
  const ToolRun bare = RunTool({});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_TRUE(Contains(bare.err, "Usage: kestrow-save")) << bare.Describe();
  // The ranges in the help come from the core's tables.
  const ToolRun set = RunTool({"set", "--help"});
  EXPECT_TRUE(Contains(set.out, "max_hp  0..1023")) << set.out;
  EXPECT_TRUE(Contains(set.out, "foot    209..250, none 5")) << set.out;
  EXPECT_TRUE(Contains(set.out, "6  49 entries, J 0..48, N 0..99")) << set.out;
}

}  // namespace
}  // namespace kestrow::test
