// copy-slot, and --backup on every command that writes: the copy holds the
// file as it was, no existing file is ever replaced, and a copy that cannot
// be made stops the command before it writes.

#include "cli/backup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "fields/progress.h"
#include "fixtures.h"
#include "run_tool.h"
#include "storage/save_file.h"

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;

// Collects every .bak file in the temp directory, sorted so that index 0 is stable. The tests
// check the count to prove that exactly one copy, or none, was made.
std::vector<fs::path> Backups(const TempDir& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".bak") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// --- copy-slot --------------------------------------------------------------------

struct CopyRow {
  const char* name;
  bool present1, present2;
  // Zero-based slot indices. The command line gets them plus one, so the row {0, 1} runs
  // "copy-slot FILE 1 2".
  std::size_t from, to;  // 0 or 1
  // The defaults build a plain 8192-byte file with the image at offset 0. The prefixed_sav row
  // uses 8346 and 154 so that the command must write at the image offset and leave the prefix
  // alone.
  std::size_t fileSize = 8192, imageOffset = 0;
};

// Prints only the row name, so gtest names a failing row instead of dumping its bytes.
void PrintTo(const CopyRow& row, std::ostream* os) { *os << row.name; }

class CopySlotCommand : public ::testing::TestWithParam<CopyRow> {};

// Writes the source slot over the target with a fresh checksum.
TEST_P(CopySlotCommand, Copies) {
  const CopyRow& row = GetParam();
  TempDir dir;
  const auto path = dir / "game.sav";
  // Only the source slot's checksum is refreshed below. The case of a source whose checksum does
  // not match is tested separately in CopySlotCommandNote.
  SaveImage image = StaleImage(101, row.present1, row.present2);
  UpdateSlotCrc(image.Slot(row.from));  // a source the game accepts
  const Bytes file = MakeFileBytes(image, row.fileSize, row.imageOffset);
  WriteFile(path, file);

  const ToolRun run = RunTool({"copy-slot", path.string(), std::to_string(row.from + 1), std::to_string(row.to + 1)});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.out, "copied slot " + std::to_string(row.from + 1) + " over slot " + std::to_string(row.to + 1) +
                         " of " + path.string() + "\n");
  // The expected file is built without the tool: the source bytes are copied over the target in a
  // copy of the image, then placed into the untouched file bytes at the same offset. Every byte
  // outside the target slot must therefore come out unchanged.
  SaveImage expected = image;
  // std::as_const selects the const Slot overload, so the source is read through a ConstSlotSpan.
  const ConstSlotSpan source = std::as_const(image).Slot(row.from);
  std::copy(source.begin(), source.end(), expected.Slot(row.to).begin());
  Bytes expectedFile = file;
  kestrow::PlaceImage(expected, expectedFile, row.imageOffset);
  const Bytes after = ReadFile(path);
  EXPECT_EQ(after, expectedFile) << "differs at " << DiffRanges(after, expectedFile);

  // "diff FILE --slots" compares slot 1 with slot 2 of one file. Exit 0 means that the two slots,
  // checksums included, are now identical.
  const ToolRun diff = RunTool({"diff", path.string(), "--slots"});
  EXPECT_EQ(diff.exitCode, 0) << diff.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    , CopySlotCommand,
    ::testing::Values(CopyRow{"first_over_second", true, true, 0, 1},
                      CopyRow{"second_over_first", true, true, 1, 0},
                      CopyRow{"into_an_empty_slot", false, true, 1, 0},
                      CopyRow{"prefixed_sav", true, false, 0, 1, 8346, 154}),
    [](const ::testing::TestParamInfo<CopyRow>& info) { return std::string(info.param.name); });

// A source with a stale checksum is said to get a fresh one.
TEST(CopySlotCommandNote, StaleSourceChecksum) {
  TempDir dir;
  const auto path = dir / "game.dsv";
  WriteFile(path, MakeFileBytes(StaleImage(102)));
  // Slot 2 keeps its mismatched checksum as the source, so the command must print a note. The
  // checks that follow show the copy into slot 1 still gets a checksum that matches its bytes.
  const ToolRun run = RunTool({"copy-slot", path.string(), "2", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_TRUE(Contains(run.out, "note: slot 2's stored checksum did not match")) << run.out;
  const OpenResult reopened = OpenSaveFile(path.string());
  ASSERT_TRUE(reopened.problem.ok());
  // Slot(0) is slot 1 on the command line, the target of the copy.
  EXPECT_EQ(StoredSlotCrc(reopened.save->image.Slot(0)), ComputeSlotCrc(reopened.save->image.Slot(0)));
}

// --- --backup on every writing command ------------------------------------------------

struct BackupRow {
  const char* name;
  std::vector<std::string> args;  // "FILE" and "PATCH" stand for the paths
};

void PrintTo(const BackupRow& row, std::ostream* os) { *os << row.name; }

class BackupOption : public ::testing::TestWithParam<BackupRow> {
 protected:
  // Replaces the "FILE" and "PATCH" placeholders with real paths and appends --backup last. The
  // flag therefore follows the positional arguments for every command.
  std::vector<std::string> Args(const std::string& file, const std::string& patch, bool backup) const {
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) args.push_back(a == "FILE" ? file : a == "PATCH" ? patch : a);
    if (backup) args.push_back("--backup");
    return args;
  }
};

// Copies the file as it was before writing.
TEST_P(BackupOption, CopiesTheOldFile) {
  TempDir dir;
  // plain receives the same starting bytes and is edited without --backup. Comparing the two
  // results shows that the option does not change the edit itself.
  const std::string file = (dir / "game.sav").string(), plain = (dir / "plain.dsv").string();
  const std::string patch = (dir / "patch.json").string();
  // Only the apply row names PATCH. For the other rows the patch file exists but is never passed
  // to the tool.
  const std::string patchText = R"({"slots": [{"slot": 1, "money": 42}]})";
  WriteFile(patch, Bytes(patchText.begin(), patchText.end()));
  const Bytes original = MakeFileBytes(StaleImage(103));
  WriteFile(file, original);
  WriteFile(plain, original);

  const ToolRun run = RunTool(Args(file, patch, true));
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const std::vector<fs::path> backups = Backups(dir);
  ASSERT_EQ(backups.size(), 1u) << run.Describe();
  // The backup name is the original file name, then eight digits, a dash and six digits, then
  // .bak.
  EXPECT_TRUE(std::regex_match(backups[0].filename().string(), std::regex(R"(game\.sav\.\d{8}-\d{6}\.bak)")))
      << backups[0];
  // rfind with position 0 works as a prefix test: the backup line must be the very first line of
  // stdout.
  EXPECT_EQ(run.out.rfind("backup: " + backups[0].string() + "\n", 0), 0u) << run.Describe();
  EXPECT_EQ(ReadFile(backups[0]), original);

  // The edit itself is the one the command makes without the option.
  const ToolRun without = RunTool(Args(plain, patch, false));
  ASSERT_EQ(without.exitCode, 0) << without.Describe();
  EXPECT_NE(ReadFile(file), original);
  EXPECT_EQ(ReadFile(file), ReadFile(plain));
}

// No copy means nothing written.
TEST_P(BackupOption, NoCopyNoWrite) {
  TempDir dir;
  const std::string file = (dir / "game.sav").string(), patch = (dir / "patch.json").string();
  const std::string patchText = R"({"slots": [{"slot": 1, "money": 42}]})";
  WriteFile(patch, Bytes(patchText.begin(), patchText.end()));
  const Bytes original = MakeFileBytes(StaleImage(104));
  WriteFile(file, original);
  // Every row writes slot 1, below this limit; the copy of the whole file runs out of room.
  RunOptions options;
  options.fileSizeLimit = 4096;
  // With the file bigger than the limit, only the whole-file copy fails. The command must then
  // exit 4 and leave the original unchanged.
  const ToolRun run = RunTool(Args(file, patch, true), options);
  EXPECT_EQ(run.exitCode, 4) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "File too large")) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "nothing was written")) << run.Describe();
  EXPECT_FALSE(Contains(run.out, "saved")) << run.Describe();
  EXPECT_EQ(ReadFile(file), original);
  // Checks that a failed copy leaves no .bak file in the directory.
  EXPECT_TRUE(Backups(dir).empty()) << "a half-written copy was left behind";
}

// Each row is a command that writes slot 1, so every row changes the file when it succeeds.
INSTANTIATE_TEST_SUITE_P(Commands, BackupOption,
                         ::testing::Values(BackupRow{"set", {"set", "FILE", "money=1"}},
                                           BackupRow{"apply", {"apply", "FILE", "PATCH"}},
                                           BackupRow{"copy_slot", {"copy-slot", "FILE", "2", "1"}}),
                         [](const ::testing::TestParamInfo<BackupRow>& info) { return std::string(info.param.name); });

TEST(BackupOptionRefused, NoCopyForACommandThatWritesNothing) {
  TempDir dir;
  const std::string file = (dir / "game.sav").string();
  WriteFile(file, MakeFileBytes(MakeImage(105)));
  // "money=x" is rejected with exit 2, and no backup may be made before that rejection.
  const ToolRun invalid = RunTool({"set", file, "--backup", "money=x"});
  EXPECT_EQ(invalid.exitCode, 2) << invalid.Describe();
  const std::string one = (dir / "one.sav").string();
  // Only slot 1 is present in this file, so copying from the empty slot 2 must fail with exit 2.
  WriteFile(one, MakeFileBytes(MakeImage(105, true, false)));
  const ToolRun empty = RunTool({"copy-slot", one, "2", "1", "--backup"});
  EXPECT_EQ(empty.exitCode, 2) << empty.Describe();
  EXPECT_TRUE(Backups(dir).empty());
}

// A fixed time in a fixed zone gives fixed names.
class BackupNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current TZ is saved so that TearDown can restore it. An empty oldTz_ means TZ was unset
    // and is unset again afterwards.
    if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (oldTz_) ::setenv("TZ", oldTz_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  std::optional<std::string> oldTz_;
};

TEST_F(BackupNames, NeverReplaceAnExistingFile) {
  TempDir dir;
  const std::string file = (dir / "game.sav").string();
  const Bytes original = MakeFileBytes(MakeImage(106));
  WriteFile(file, original);
  const std::time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
  const Bytes foreign = {'k', 'e', 'e', 'p'};
  // The "-2" name is already taken by an unrelated file. Each call must skip taken names and must
  // not overwrite this file.
  WriteFile(dir / "game.sav.20231114-221320-2.bak", foreign);

  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    // All three calls use the same time, so they compete for one stamp. The results are the bare
    // name, then -3 and -4, with -2 skipped because it exists.
    const cli::BackupResult r = cli::BackUpFile(file, t);
    ASSERT_EQ(r.error, "");
    made.push_back(fs::path(r.path).filename().string());
    EXPECT_EQ(ReadFile(r.path), original);
  }
  EXPECT_EQ(made, (std::vector<std::string>{"game.sav.20231114-221320.bak", "game.sav.20231114-221320-3.bak",
                                            "game.sav.20231114-221320-4.bak"}));
  EXPECT_EQ(ReadFile(dir / "game.sav.20231114-221320-2.bak"), foreign);
}

TEST_F(BackupNames, ADanglingLinkOfTheNameIsNotFollowed) {
  TempDir dir;
  const std::string file = (dir / "game.sav").string();
  WriteFile(file, MakeFileBytes(MakeImage(107)));
  // A symlink pointing at a file that does not exist occupies the first backup name.
  fs::create_symlink(dir / "elsewhere", dir / "game.sav.20231114-221320.bak");
  const cli::BackupResult r = cli::BackUpFile(file, 1700000000);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(fs::path(r.path).filename(), "game.sav.20231114-221320-2.bak");
  // The link counts as taken, and the copy went to the -2 name. The link's target still does not
  // exist, so nothing was written through the link.
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

}  // namespace
}  // namespace kestrow::test
