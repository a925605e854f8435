// history and restore through the built tool, each test with a version store
// of its own; and the commands that only look, which must leave the file's
// mode as it is.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "fields/hero_name.h"
#include "fields/progress.h"
#include "fixtures.h"
#include "run_tool.h"
#include "storage/save_file.h"
#include "storage/version_store.h"

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;

// Runs the tool with the store in dir/state.
class WithStore : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& args) {
    RunOptions options;
    options.environment = {"XDG_STATE_HOME=" + (dir_ / "state").string()};
    return RunTool(args, options);
  }
  // A save whose slot 1 holds `money`.
  Bytes SaveWithMoney(std::uint32_t money) {
    SaveImage image = MakeImage(71);
    WriteMoney(image.Slot(0), money);
    UpdateSlotCrc(image.Slot(0));
    return MakeFileBytes(image);
  }
  // The numbers history gives, in its order.
  static std::vector<int> Numbers(const std::string& out) {
    std::vector<int> numbers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (std::regex_match(line, m, std::regex(R"(\s*(\d+)  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d(  DAMAGED)?)")))
        numbers.push_back(std::stoi(m[1]));
    }
    return numbers;
  }

  TempDir dir_;
  fs::path path_ = dir_ / "game.sav";
};

TEST_F(WithStore, HistoryListsNewestFirstWithSlotSummaries) {
  const ToolRun none = Run({"history", path_.string()});
  EXPECT_EQ(none.exitCode, 0) << none.Describe();
  EXPECT_EQ(none.out, "no kept versions of " + path_.string() + "\n");

  WriteFile(path_, SaveWithMoney(1000));
  for (const char* money : {"2000", "3000", "4000"}) ASSERT_EQ(Run({"set", path_.string(), "money=" + std::string(money)}).exitCode, 0);
  const ToolRun run = Run({"history", path_.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(Numbers(run.out), (std::vector<int>{1, 2, 3})) << run.out;

  // Each version: its line, then one line for each of the two slots.
  const SaveImage image = MakeImage(71);
  const std::string hero1 = HeroNameText(ReadHeroName(image.Slot(0)));
  const std::string hero2 = HeroNameText(ReadHeroName(image.Slot(1)));
  char time[16];
  std::snprintf(time, sizeof time, "%u:%02u", static_cast<unsigned>(ReadHours(image.Slot(0))),
                static_cast<unsigned>(ReadMinutes(image.Slot(0))));
  std::istringstream lines(run.out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 9u) << run.out;
  const char* moneyNewestFirst[] = {"3000", "2000", "1000"};
  for (std::size_t v = 0; v < 3; ++v) {
    EXPECT_EQ(all[3 * v + 1], "      slot 1: " + hero1 + "  play time " + time + "  money " + moneyNewestFirst[v]);
    EXPECT_EQ(all[3 * v + 2].rfind("      slot 2: " + hero2 + "  play time ", 0), 0u) << all[3 * v + 2];
  }
}

TEST_F(WithStore, RestoreBringsBackAVersionAndCanItselfBeUndone) {
  const Bytes first = SaveWithMoney(1000);
  WriteFile(path_, first);
  ASSERT_EQ(Run({"set", path_.string(), "money=2000"}).exitCode, 0);
  const Bytes second = ReadFile(path_);
  ASSERT_EQ(Run({"set", path_.string(), "money=3000"}).exitCode, 0);
  const Bytes third = ReadFile(path_);

  const ToolRun back = Run({"restore", path_.string(), "2"});
  ASSERT_EQ(back.exitCode, 0) << back.Describe();
  EXPECT_TRUE(Contains(back.out, "restored version 2")) << back.out;
  EXPECT_EQ(ReadFile(path_), first);

  // What the restore replaced is version 1 now: restoring it undoes the restore.
  const ToolRun undo = Run({"restore", path_.string()});
  ASSERT_EQ(undo.exitCode, 0) << undo.Describe();
  EXPECT_EQ(ReadFile(path_), third);
  EXPECT_EQ(Numbers(Run({"history", path_.string()}).out), (std::vector<int>{1, 2, 3, 4}));

  // --no-history on a restore keeps nothing.
  ASSERT_EQ(Run({"restore", path_.string(), "3", "--no-history"}).exitCode, 0);
  EXPECT_EQ(ReadFile(path_), second);
  EXPECT_EQ(Numbers(Run({"history", path_.string()}).out).size(), 4u);
}

TEST_F(WithStore, NoHistoryKeepsNothing) {
  WriteFile(path_, SaveWithMoney(1000));
  const std::string patch = (dir_ / "patch.json").string();
  const std::string text = R"({"slots": [{"slot": 1, "money": 5}]})";
  WriteFile(patch, Bytes(text.begin(), text.end()));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set", path_.string(), "money=1", "--no-history"},
        std::vector<std::string>{"apply", path_.string(), patch, "--no-history"},
        std::vector<std::string>{"copy-slot", path_.string(), "1", "2", "--no-history"}}) {
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
  }
  EXPECT_TRUE(Contains(Run({"history", path_.string()}).out, "no kept versions"));
}

// One command writing both slots keeps one version: the file before it.
TEST_F(WithStore, ApplyOfTwoSlotsKeepsOneVersion) {
  const Bytes before = SaveWithMoney(1000);
  WriteFile(path_, before);
  const std::string patch = (dir_ / "patch.json").string();
  const std::string text = R"({"slots": [{"slot": 1, "money": 5}, {"slot": 2, "money": 6}]})";
  WriteFile(patch, Bytes(text.begin(), text.end()));
  ASSERT_EQ(Run({"apply", path_.string(), patch}).exitCode, 0);
  EXPECT_EQ(Numbers(Run({"history", path_.string()}).out), (std::vector<int>{1}));
  ASSERT_EQ(Run({"restore", path_.string()}).exitCode, 0);
  EXPECT_EQ(ReadFile(path_), before);
}

// A restore is for a file that no longer opens as a save, or is gone.
TEST_F(WithStore, RestoreMendsADamagedOrMissingFile) {
  const Bytes good = SaveWithMoney(1000);
  WriteFile(path_, good);
  ASSERT_EQ(Run({"set", path_.string(), "money=2"}).exitCode, 0);
  for (const auto& damage : std::vector<std::function<void()>>{
           [&] { WriteFile(path_, NoiseBytes(100, 3)); },  // cut short and garbled: no save at all
           [&] { fs::remove(path_); }}) {
    damage();
    const std::size_t kept = Numbers(Run({"history", path_.string()}).out).size();
    // The oldest version is the file as it was before the set.
    const ToolRun run = Run({"restore", path_.string(), std::to_string(kept)});
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(ReadFile(path_), good);
  }
}

// A restore whose write fails (here a file-size limit stops the grown file
// half-way) leaves the file and the history exactly as they were, however
// often it is retried: the same versions under the same numbers.
TEST_F(WithStore, AFailingRestoreLeavesTheHistoryAsItWas) {
  for (const std::size_t kept : {std::size_t{1}, std::size_t{3}, kVersionsKept}) {
    SCOPED_TRACE(kept);
    fs::remove_all(dir_ / "state");
    // The version to restore is a prefixed .sav, larger than the file now.
    const fs::path p = dir_ / "g.sav";
    WriteFile(p, MakeFileBytes(MakeImage(73), 8346, 154));
    ASSERT_EQ(Run({"set", p.string(), "money=7"}).exitCode, 0);
    WriteFile(p, SaveWithMoney(0));
    for (std::uint32_t m = 1; m < kept; ++m) ASSERT_EQ(Run({"set", p.string(), "money=" + std::to_string(m)}).exitCode, 0);
    const Bytes now = ReadFile(p);
    const ToolRun before = Run({"history", p.string()});
    ASSERT_EQ(Numbers(before.out).size(), kept) << before.Describe();
    for (int attempt = 0; attempt < 2; ++attempt) {
      RunOptions limited;
      limited.environment = {"XDG_STATE_HOME=" + (dir_ / "state").string()};
      limited.fileSizeLimit = 8300;  // the version (8192 bytes and its header) fits, the 8346-byte restore does not
      const ToolRun run = RunTool({"restore", p.string(), std::to_string(kept)}, limited);
      EXPECT_EQ(run.exitCode, 4) << run.Describe();
      EXPECT_TRUE(Contains(run.err, "the file is as it was")) << run.Describe();
      EXPECT_EQ(ReadFile(p), now);
      EXPECT_EQ(Run({"history", p.string()}).out, before.out) << "attempt " << attempt;
    }
  }
}

// A damaged version is listed as such (exit 5) and never written back.
TEST_F(WithStore, ADamagedVersionIsMarkedAndRefused) {
  WriteFile(path_, SaveWithMoney(10));
  ASSERT_EQ(Run({"set", path_.string(), "money=11"}).exitCode, 0);
  ASSERT_EQ(Run({"set", path_.string(), "money=12"}).exitCode, 0);
  fs::path newest;
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "state"))
    if (e.is_regular_file() && e.path().extension() == ".version" && e.path() > newest) newest = e.path();
  ASSERT_FALSE(newest.empty());
  fs::resize_file(newest, 100);
  const ToolRun history = Run({"history", path_.string()});
  EXPECT_EQ(history.exitCode, 5) << history.Describe();
  EXPECT_TRUE(Contains(history.out, "DAMAGED")) << history.Describe();
  EXPECT_EQ(Numbers(history.out), (std::vector<int>{1, 2}));
  const Bytes now = ReadFile(path_);
  const ToolRun restore = Run({"restore", path_.string(), "1"});
  EXPECT_EQ(restore.exitCode, 5) << restore.Describe();
  EXPECT_TRUE(Contains(restore.err, "does not match its check")) << restore.Describe();
  EXPECT_EQ(ReadFile(path_), now);
  // Unreadable, it is said to be so; gone, it is said to be gone.
  fs::remove(newest);
  fs::create_directory(newest);
  const ToolRun unreadable = Run({"restore", path_.string(), "1"});
  EXPECT_EQ(unreadable.exitCode, 5) << unreadable.Describe();
  EXPECT_TRUE(Contains(unreadable.err, "cannot be read")) << unreadable.Describe();
  EXPECT_EQ(Run({"restore", path_.string(), "2"}).exitCode, 0);
}

// A clock set ahead and then right again changes no number: restore 1 is
// the last state kept, and pruning takes the oldest. Needs libfaketime
// (Debian's libfaketime) to shift the tool's clock.
TEST_F(WithStore, TheClockDecidesNoOrder) {
  const char* lib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  if (!fs::exists(lib)) GTEST_SKIP() << "no libfaketime";
  WriteFile(path_, SaveWithMoney(1));
  RunOptions ahead;
  ahead.environment = {"XDG_STATE_HOME=" + (dir_ / "state").string(), std::string("LD_PRELOAD=") + lib,
                       "FAKETIME=+3d", "FAKETIME_DONT_FAKE_MONOTONIC=1", AsanOptionsForPreload()};
  ASSERT_EQ(RunTool({"set", path_.string(), "money=2"}, ahead).exitCode, 0);
  ASSERT_EQ(RunTool({"set", path_.string(), "money=3"}, ahead).exitCode, 0);
  for (std::uint32_t m = 4; m <= kVersionsKept + 3; ++m)
    ASSERT_EQ(Run({"set", path_.string(), "money=" + std::to_string(m)}).exitCode, 0);
  // Kept before the last set: money 22, then 21, ...; the two kept with the
  // clock ahead (money 1 and 2) were the oldest and went first.
  const ToolRun history = Run({"history", path_.string()});
  EXPECT_EQ(history.exitCode, 0) << history.Describe();
  EXPECT_EQ(Numbers(history.out).size(), kVersionsKept);
  EXPECT_TRUE(Contains(history.out, "money " + std::to_string(kVersionsKept + 2) + "\n")) << history.out;
  EXPECT_FALSE(Contains(history.out, "money 2\n")) << history.out;
  EXPECT_TRUE(Contains(history.out, "money 3\n")) << history.out;
  ASSERT_EQ(Run({"restore", path_.string(), "1"}).exitCode, 0);
  std::string out = Run({"info", path_.string()}).out;
  EXPECT_TRUE(Contains(out, std::to_string(kVersionsKept + 2))) << out;
}

// What is wrong with the store itself is said, with exit 5, and the next save
// mends it in the same folder instead of starting a second history.
TEST_F(WithStore, StoreDamageIsSaidAndTheHistoryStaysOne) {
  WriteFile(path_, SaveWithMoney(30));
  ASSERT_EQ(Run({"set", path_.string(), "money=31"}).exitCode, 0);
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(dir_ / "state" / "kestrowmanda")) folders.push_back(e.path());
  ASSERT_EQ(folders.size(), 1u);
  fs::remove(folders[0] / "path");
  const ToolRun history = Run({"history", path_.string()});
  EXPECT_EQ(history.exitCode, 5) << history.Describe();
  EXPECT_TRUE(Contains(history.err, "is missing")) << history.Describe();
  EXPECT_EQ(Numbers(history.out), (std::vector<int>{1})) << "the versions of the folder are still listed";
  EXPECT_EQ(Run({"restore", path_.string()}).exitCode, 5);
  ASSERT_EQ(Run({"set", path_.string(), "money=32"}).exitCode, 0);
  const ToolRun mended = Run({"history", path_.string()});
  EXPECT_EQ(mended.exitCode, 0) << mended.Describe();
  EXPECT_EQ(Numbers(mended.out), (std::vector<int>{1, 2}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "state" / "kestrowmanda"), fs::directory_iterator()), 1);

  // The folder replaced by a link: said, and the save refused.
  fs::rename(folders[0], dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", folders[0]);
  const ToolRun linked = Run({"history", path_.string()});
  EXPECT_EQ(linked.exitCode, 5) << linked.Describe();
  EXPECT_TRUE(Contains(linked.err, "a symbolic link")) << linked.Describe();
  const Bytes now = ReadFile(path_);
  EXPECT_EQ(Run({"set", path_.string(), "money=33"}).exitCode, 4);
  EXPECT_EQ(ReadFile(path_), now);
}

// A version without a check (kept by an older build) that is no whole save
// is refused like a damaged one; one that is restores.
TEST_F(WithStore, AnUncheckedVersionGoesBackOnlyAsAWholeSave) {
  WriteFile(path_, SaveWithMoney(40));
  ASSERT_EQ(Run({"set", path_.string(), "money=41"}).exitCode, 0);
  fs::path folder;
  for (const auto& e : fs::directory_iterator(dir_ / "state" / "kestrowmanda")) folder = e.path();
  const Bytes whole = SaveWithMoney(7);
  WriteFile(folder / "20240101-000000-000001", Bytes(whole.begin(), whole.begin() + 4000));
  WriteFile(folder / "20240101-000000-000002", whole);
  const ToolRun history = Run({"history", path_.string()});
  EXPECT_EQ(history.exitCode, 5) << history.Describe();
  EXPECT_EQ(Numbers(history.out), (std::vector<int>{1, 2, 3}));
  const Bytes now = ReadFile(path_);
  const ToolRun cut = Run({"restore", path_.string(), "3"});
  EXPECT_EQ(cut.exitCode, 5) << cut.Describe();
  EXPECT_EQ(ReadFile(path_), now);
  const ToolRun good = Run({"restore", path_.string(), "2"});
  EXPECT_EQ(good.exitCode, 0) << good.Describe();
  EXPECT_EQ(ReadFile(path_), whole);
}

// The store's own version files are never the save: set and restore refuse
// them (exit 3) and write nothing. An older build's version is a whole save,
// which is what would be written into.
TEST_F(WithStore, OwnVersionFilesAreRefused) {
  WriteFile(path_, SaveWithMoney(50));
  ASSERT_EQ(Run({"set", path_.string(), "money=51"}).exitCode, 0);
  fs::path folder;
  for (const auto& e : fs::directory_iterator(dir_ / "state" / "kestrowmanda")) folder = e.path();
  WriteFile(folder / "20240101-000000-000001", SaveWithMoney(9));
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename() == "path") continue;
    SCOPED_TRACE(e.path().string());
    const Bytes before = ReadFile(e.path());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"set", e.path().string(), "money=1"},
                                                 std::vector<std::string>{"restore", e.path().string()}}) {
      const ToolRun run = Run(args);
      EXPECT_EQ(run.exitCode, 3) << run.Describe();
      EXPECT_TRUE(Contains(run.err, "is one of the versions")) << run.Describe();
    }
    EXPECT_EQ(ReadFile(e.path()), before);
  }
}

// The report of a done write that cannot reach standard output still says
// that the work was done; a hint names a path with spaces as a shell reads it.
TEST_F(WithStore, AFailingOutputStillSaysTheSaveWasDone) {
  const fs::path spaced = dir_ / "my game.sav";
  WriteFile(spaced, SaveWithMoney(20));
  ASSERT_EQ(Run({"set", spaced.string(), "money=21"}).exitCode, 0);
  const ToolRun restore = Run({"restore", spaced.string()});
  EXPECT_EQ(restore.exitCode, 0) << restore.Describe();
  EXPECT_TRUE(Contains(restore.out, "restore '" + spaced.string() + "'")) << restore.Describe();
  RunOptions full;
  full.environment = {"XDG_STATE_HOME=" + (dir_ / "state").string()};
  full.stdoutPath = "/dev/full";
  const ToolRun run = RunTool({"set", spaced.string(), "money=22"}, full);
  EXPECT_EQ(run.exitCode, 4) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "the set itself was done")) << run.Describe();
}

struct RestoreRefusal {
  const char* name;
  std::function<std::string(const TempDir&, const fs::path& save)> target;  // what to restore over
  std::vector<std::string> more;                                           // after "restore TARGET"
  int exitCode;
  const char* says;
};

void PrintTo(const RestoreRefusal& r, std::ostream* os) { *os << r.name; }

class RestoreRefuses : public ::testing::TestWithParam<RestoreRefusal> {};

// A refused restore exits with the code that names the problem and writes nothing.
TEST_P(RestoreRefuses, NothingWritten) {
  const RestoreRefusal& row = GetParam();
  TempDir dir;
  const fs::path save = dir / "game.sav";
  const Bytes file = MakeFileBytes(MakeImage(72));
  WriteFile(save, file);
  RunOptions options;
  options.environment = {"XDG_STATE_HOME=" + (dir / "state").string()};
  ASSERT_EQ(RunTool({"set", save.string(), "money=1"}, options).exitCode, 0);
  ASSERT_EQ(RunTool({"set", save.string(), "money=2"}, options).exitCode, 0);
  const Bytes now = ReadFile(save);
  std::vector<std::string> args = {"restore", row.target(dir, save)};
  args.insert(args.end(), row.more.begin(), row.more.end());
  const ToolRun run = RunTool(args, options);
  EXPECT_EQ(run.exitCode, row.exitCode) << run.Describe();
  EXPECT_TRUE(Contains(run.err, row.says)) << run.Describe();
  EXPECT_EQ(ReadFile(save), now);
}

INSTANTIATE_TEST_SUITE_P(
    , RestoreRefuses,
    ::testing::Values(
        RestoreRefusal{"number_0", [](const TempDir&, const fs::path& s) { return s.string(); }, {"0"}, 2,
                       "is not a version number"},
        RestoreRefusal{"not_a_number", [](const TempDir&, const fs::path& s) { return s.string(); }, {"x1"}, 2,
                       "is not a version number"},
        RestoreRefusal{"signed", [](const TempDir&, const fs::path& s) { return s.string(); }, {"+1"}, 2,
                       "is not a version number"},
        RestoreRefusal{"beyond_the_history", [](const TempDir&, const fs::path& s) { return s.string(); }, {"3"}, 2,
                       "has 2 kept versions"},
        RestoreRefusal{"no_history_at_all",
                       [](const TempDir& d, const fs::path&) { return (d / "other.sav").string(); }, {}, 2,
                       "has no kept versions"},
        RestoreRefusal{"directory",
                       [](const TempDir& d, const fs::path&) {
                         fs::create_directory(d / "folder.sav");
                         return (d / "folder.sav").string();
                       },
                       {}, 3, "not a regular file"},
        RestoreRefusal{"device", [](const TempDir&, const fs::path&) { return std::string("/dev/null"); }, {}, 3,
                       "not a regular file"},
        RestoreRefusal{"dangling_link",
                       [](const TempDir& d, const fs::path&) {
                         fs::create_symlink(d / "nowhere.sav", d / "link.sav");
                         return (d / "link.sav").string();
                       },
                       {}, 3, "a symbolic link that leads to nothing"}),
    [](const ::testing::TestParamInfo<RestoreRefusal>& info) { return std::string(info.param.name); });

// --- Looking never changes the mode ---------------------------------------------------------

TEST(InspectingCommands, LeaveAReadOnlyFileReadOnly) {
  TempDir dir;
  const fs::path a = dir / "a.sav", b = dir / "b.sav";
  WriteFile(a, MakeFileBytes(MakeImage(73)));
  WriteFile(b, MakeFileBytes(MakeImage(74)));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info", "A"}, std::vector<std::string>{"dump", "A"},
        std::vector<std::string>{"check", "A"}, std::vector<std::string>{"diff", "A", "B"},
        std::vector<std::string>{"diff", "A", "--slots"}, std::vector<std::string>{"history", "A"}}) {
    SCOPED_TRACE(args[0]);
    ASSERT_EQ(::chmod(a.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(b.c_str(), 0444), 0);
    std::vector<std::string> line;
    for (const std::string& x : args) line.push_back(x == "A" ? a.string() : x == "B" ? b.string() : x);
    const ToolRun run = RunTool(line);
    EXPECT_LE(run.exitCode, 1) << run.Describe();
    struct ::stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(::stat(b.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
  }
}

}  // namespace
}  // namespace kestrow::test
