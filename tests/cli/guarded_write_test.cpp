// The writing commands against everything that can happen to a save while
// they work on it: another program changing or replacing it between their
// read and their write, a second kestrow-save at the same time, a kill in
// the middle of a write, a file-size limit, and a version store that cannot
// be written. Each time the file afterwards is checked byte for byte.
//
// The tool is stopped at the right moment by a library preloaded only here
// (tests/support/slow_io_shim.cpp); where it cannot be preloaded, those
// tests skip.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <future>
#include <thread>

#include "fields/progress.h"
#include "fixtures.h"
#include "run_tool.h"
#include "storage/save_file.h"

#ifndef KESTROW_SLOW_IO_SHIM
#error "KESTROW_SLOW_IO_SHIM must name the test library to preload"
#endif

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;

// A version store of the test's own, so that what it finds is what it made.
std::string StateOf(const TempDir& dir) { return "XDG_STATE_HOME=" + (dir / "state").string(); }

// The environment that preloads the shim for a run on `file`.
std::vector<std::string> Shim(const std::string& file, std::initializer_list<std::string> settings) {
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + KESTROW_SLOW_IO_SHIM, AsanOptionsForPreload(),
                                  "KESTROW_SHIM_FILE=" + file};
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// Whether the shim takes effect in the tool here: a paused run leaves its mark.
bool ShimWorks() {
  static const bool works = [] {
    TempDir dir;
    const std::string file = (dir / "probe.sav").string();
    WriteFile(file, MakeFileBytes(MakeImage(1)));
    RunOptions options;
    options.environment = Shim(file, {"KESTROW_SHIM_PAUSE_MS=1", "KESTROW_SHIM_MARK=" + (dir / "mark").string()});
    options.environment.push_back(StateOf(dir));
    const ToolRun run = RunTool({"set", file, "money=1"}, options);
    return run.exitCode == 0 && fs::exists(dir / "mark");
  }();
  return works;
}

#define REQUIRE_SHIM() \
  if (!ShimWorks()) GTEST_SKIP() << "the test library cannot be preloaded into kestrow-save here"

std::uint32_t MoneyIn(const fs::path& path, std::size_t slot = 0) {
  const OpenResult r = OpenSaveFile(path.string(), OpenPurpose::Inspect);
  if (!r.problem.ok()) throw std::runtime_error(path.string() + ": " + r.problem.detail);
  return ReadMoney(r.save->image.Slot(slot));
}

ToolRun History(const TempDir& dir, const fs::path& file) {
  RunOptions options;
  options.environment = {StateOf(dir)};
  return RunTool({"history", file.string()}, options);
}

// --- Changed between the read and the write -----------------------------------------

struct ChangeRow {
  const char* name;
  // What the other program does to the save at `path`, in `dir`.
  std::function<void(const TempDir& dir, const fs::path& path)> change;
  const char* detail;  // part of what the tool says changed
};

void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class ChangedWhileEditing : public ::testing::TestWithParam<ChangeRow> {};

// `set` reads the file, then is held before it opens it to write; meanwhile
// the change happens. The tool must refuse and leave the path as the other
// program left it.
TEST_P(ChangedWhileEditing, SetRefuses) {
  REQUIRE_SHIM();
  const ChangeRow& row = GetParam();
  TempDir dir;
  const fs::path path = dir / "game.sav";
  WriteFile(path, MakeFileBytes(MakeImage(61)));
  RunOptions options;
  options.environment =
      Shim(path.string(), {"KESTROW_SHIM_PAUSE_MS=1000", "KESTROW_SHIM_MARK=" + (dir / "mark").string()});
  options.environment.push_back(StateOf(dir));
  auto running = std::async(std::launch::async, [&] { return RunTool({"set", path.string(), "money=5"}, options); });
  ASSERT_TRUE(WaitForFile(dir / "mark", std::chrono::seconds(15))) << "the tool never reached its write";
  row.change(dir, path);
  // What the path leads to now, as the other program left it.
  const bool exists = fs::exists(fs::symlink_status(path));
  const Bytes left = exists ? ReadFile(path) : Bytes{};
  const ToolRun run = running.get();

  EXPECT_EQ(run.exitCode, 3) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "the file changed after it was read; not saved")) << run.Describe();
  EXPECT_TRUE(Contains(run.err, row.detail)) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "nothing was written")) << run.Describe();
  EXPECT_FALSE(Contains(run.out, "saved")) << run.Describe();
  EXPECT_EQ(fs::exists(fs::symlink_status(path)), exists);
  if (exists) {
    EXPECT_EQ(ReadFile(path), left) << DiffRanges(ReadFile(path), left);
  }
  EXPECT_TRUE(Contains(History(dir, path).out, "no kept versions")) << "a version was kept of a refused save";
}

// Writes `bytes` into the file in place: same inode, as an emulator saves.
void WriteInPlace(const fs::path& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
}

// An emulator takes no lock: its write can land while the tool keeps its
// version, after the tool's check. The tool compares again right before its
// write and stops; the emulator's bytes stay, and no version is added.
TEST(ChangedWhileKeeping, WritingCommandsStop) {
  REQUIRE_SHIM();
  struct Row {
    const char* name;
    std::vector<std::string> args;  // after the file
  };
  const Row rows[] = {{"set", {"money=5"}}, {"restore", {"1"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const fs::path path = dir / "game.sav";
    const Bytes original = MakeFileBytes(MakeImage(62));
    WriteFile(path, original);
    if (std::string(row.name) == "restore") {
      // A version to restore: the file before a save of other money.
      RunOptions plain;
      plain.environment = {StateOf(dir)};
      ASSERT_EQ(RunTool({"set", path.string(), "money=77"}, plain).exitCode, 0);
    }
    const std::string before = History(dir, path).out;
    RunOptions options;
    options.environment =
        Shim(path.string(), {"KESTROW_SHIM_KEEP_PAUSE_MS=1000", "KESTROW_SHIM_MARK=" + (dir / "mark").string()});
    options.environment.push_back(StateOf(dir));
    std::vector<std::string> args = {row.name, path.string()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto running = std::async(std::launch::async, [&] { return RunTool(args, options); });
    ASSERT_TRUE(WaitForFile(dir / "mark", std::chrono::seconds(15))) << "the tool never kept a version";
    Bytes theirs = ReadFile(path);
    theirs[kSlotAreaFileOffset + kHoursOffset] ^= 0x01;  // their play time
    WriteInPlace(path, theirs);
    const ToolRun run = running.get();

    EXPECT_EQ(run.exitCode, 3) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "the file changed after it was read")) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "nothing was written")) << run.Describe();
    EXPECT_EQ(ReadFile(path), theirs) << DiffRanges(ReadFile(path), theirs);
    EXPECT_EQ(History(dir, path).out, before) << "the history changed for a command that wrote nothing";
  }
}

void MoveOver(const TempDir& dir, const fs::path& path, const Bytes& bytes) {
  WriteFile(dir / "incoming", bytes);
  fs::rename(dir / "incoming", path);
}

INSTANTIATE_TEST_SUITE_P(
    , ChangedWhileEditing,
    ::testing::Values(
        ChangeRow{"bytes_changed_in_place",
                  [](const TempDir&, const fs::path& p) {
                    SaveImage played = MakeImage(61);
                    WriteMoney(played.Slot(0), 424242);
                    UpdateSlotCrc(played.Slot(0));
                    WriteInPlace(p, MakeFileBytes(played));
                  },
                  "changed since it was read: slot 1"},
        ChangeRow{"another_save_moved_in",
                  [](const TempDir& d, const fs::path& p) { MoveOver(d, p, MakeFileBytes(MakeImage(62))); },
                  "the name now names another file"},
        ChangeRow{"unrelated_file_moved_in",
                  [](const TempDir& d, const fs::path& p) { MoveOver(d, p, NoiseBytes(10240, 5)); },
                  "the name now names another file"},
        ChangeRow{"symlink_swapped_in",
                  [](const TempDir& d, const fs::path& p) {
                    WriteFile(d / "unrelated.txt", NoiseBytes(10240, 6));
                    fs::create_symlink(d / "unrelated.txt", d / "link");
                    fs::rename(d / "link", p);
                  },
                  "the name is now a symbolic link"},
        ChangeRow{"deleted", [](const TempDir&, const fs::path& p) { fs::remove(p); },
                  "nothing has that name any more"}),
    [](const ::testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

// --- Two writers of ours at once -------------------------------------------------------

// The first `set` is held after its read, with the file locked; the second
// starts then. It must wait for the lock and read what the first wrote (both
// edits survive), or be refused; an edit that reported success is never lost.
TEST(TwoWriters, NoEditThatReportedSuccessIsLost) {
  REQUIRE_SHIM();
  TempDir dir;
  const fs::path path = dir / "game.dsv";
  WriteFile(path, MakeFileBytes(MakeImage(63)));
  const std::uint32_t moneyBefore = MoneyIn(path, 1);
  RunOptions slowed;
  slowed.environment =
      Shim(path.string(), {"KESTROW_SHIM_PAUSE_MS=1000", "KESTROW_SHIM_MARK=" + (dir / "mark").string()});
  slowed.environment.push_back(StateOf(dir));
  RunOptions plain;
  plain.environment = {StateOf(dir)};

  auto first =
      std::async(std::launch::async, [&] { return RunTool({"set", path.string(), "money=111111"}, slowed); });
  ASSERT_TRUE(WaitForFile(dir / "mark", std::chrono::seconds(15)));
  const ToolRun second = RunTool({"set", path.string(), "--slot", "2", "money=222222"}, plain);
  const ToolRun one = first.get();

  ASSERT_EQ(one.exitCode, 0) << one.Describe();
  EXPECT_EQ(MoneyIn(path, 0), 111111u);
  // The second waits up to ten seconds for the lock, far longer than the first holds it.
  EXPECT_EQ(second.exitCode, 0) << second.Describe();
  if (second.exitCode == 0) {
    EXPECT_EQ(MoneyIn(path, 1), 222222u);
    // Each kept the file as it found it: the second found the first's edit.
    const ToolRun history = History(dir, path);
    EXPECT_TRUE(Contains(history.out, " 1  ")) << history.out;
    EXPECT_TRUE(Contains(history.out, "money 111111")) << history.out;
    EXPECT_TRUE(Contains(history.out, " 2  ")) << history.out;
  } else {
    EXPECT_EQ(MoneyIn(path, 1), moneyBefore);
  }
}

// --- Killed in the middle of a write ------------------------------------------------------

struct KillPoint {
  int write;       // the pwrite into the save that is cut short (1: the common block, 2: the slot)
  long bytesOut;   // how many of its bytes reach the file first
};

void PrintTo(const KillPoint& k, std::ostream* os) { *os << "write " << k.write << " after " << k.bytesOut << " bytes"; }

class KilledWhileWriting : public ::testing::TestWithParam<KillPoint> {};

// Whatever point the kill hits, the file holds its old bytes, its new bytes,
// or something that `restore` turns back into the old bytes exactly.
TEST_P(KilledWhileWriting, OldNewOrRestored) {
  REQUIRE_SHIM();
  const KillPoint& k = GetParam();
  TempDir dir;
  const fs::path path = dir / "game.sav";
  const Bytes old = MakeFileBytes(StaleImage(64));
  const std::vector<std::string> edit = {"--slot", "2", "money=9", "complete=units"};

  // The new bytes, from the same edit on a copy left to finish.
  const fs::path copy = dir / "copy.sav";
  WriteFile(copy, old);
  std::vector<std::string> args = {"set", copy.string(), "--no-history"};
  args.insert(args.end(), edit.begin(), edit.end());
  ASSERT_EQ(RunTool(args).exitCode, 0);
  const Bytes fresh = ReadFile(copy);

  WriteFile(path, old);
  RunOptions options;
  options.environment = Shim(path.string(), {"KESTROW_SHIM_KILL_WRITE=" + std::to_string(k.write),
                                             "KESTROW_SHIM_KILL_BYTES=" + std::to_string(k.bytesOut)});
  options.environment.push_back(StateOf(dir));
  args = {"set", path.string()};
  args.insert(args.end(), edit.begin(), edit.end());
  const ToolRun run = RunTool(args, options);
  ASSERT_EQ(run.signal, SIGKILL) << run.Describe();

  const Bytes after = ReadFile(path);
  if (after == old || after == fresh) return;
  RunOptions state;
  state.environment = {StateOf(dir)};
  const ToolRun restore = RunTool({"restore", path.string()}, state);
  ASSERT_EQ(restore.exitCode, 0) << restore.Describe();
  EXPECT_EQ(ReadFile(path), old) << DiffRanges(ReadFile(path), old);
}

INSTANTIATE_TEST_SUITE_P(, KilledWhileWriting,
                         ::testing::Values(KillPoint{1, 0}, KillPoint{1, 20}, KillPoint{1, 48}, KillPoint{2, 0},
                                           KillPoint{2, 1000}, KillPoint{2, 1744}, KillPoint{2, 2272}),
                         [](const ::testing::TestParamInfo<KillPoint>& info) {
                           return std::string(info.param.write == 1 ? "common" : "slot") + "_after_" +
                                  std::to_string(info.param.bytesOut);
                         });

// A restore of a save that was deleted creates the file; killed while it
// writes, it leaves no file or a file that a second restore of the same
// version turns into that version exactly, and the version is still listed.
TEST(KilledWhileRestoring, ASecondRestoreMends) {
  REQUIRE_SHIM();
  for (const long bytesOut : {0L, 4096L, 8191L}) {
    SCOPED_TRACE("killed after " + std::to_string(bytesOut) + " bytes");
    TempDir dir;
    const fs::path path = dir / "game.sav";
    const Bytes old = MakeFileBytes(StaleImage(66));
    WriteFile(path, old);
    RunOptions state;
    state.environment = {StateOf(dir)};
    ASSERT_EQ(RunTool({"set", path.string(), "money=5"}, state).exitCode, 0);
    fs::remove(path);

    RunOptions options;
    options.environment = Shim(path.string(), {"KESTROW_SHIM_KILL_WRITE=1",
                                               "KESTROW_SHIM_KILL_BYTES=" + std::to_string(bytesOut)});
    options.environment.push_back(StateOf(dir));
    const ToolRun killed = RunTool({"restore", path.string(), "1"}, options);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.Describe();
    if (fs::exists(path) && ReadFile(path) == old) continue;

    const ToolRun history = History(dir, path);
    ASSERT_EQ(history.exitCode, 0) << history.Describe();
    const ToolRun again = RunTool({"restore", path.string(), "1"}, state);
    ASSERT_EQ(again.exitCode, 0) << again.Describe();
    EXPECT_EQ(ReadFile(path), old) << DiffRanges(ReadFile(path), old);
  }
}

// --- A file-size limit ----------------------------------------------------------------------

// Under `ulimit -f 4` slot 2 (bytes 2352..4623) can only be written up to
// byte 4095. With a version to keep, its copy of the whole file fails first
// and nothing is written; without, the part that went out is put back.
// A plain `ulimit -f 4` leaves SIGXFSZ at its default, which would kill the
// tool in the middle of the slot; the tool ignores it, so the result is the same.
TEST(FileSizeLimit, SlotTwoFailsAndTheFileIsAsBefore) {
  struct Case {
    bool noHistory;
    const char* says;
    bool ignoreSigxfsz;
  };
  for (const Case& c : {Case{false, "could not be kept as a version", true}, Case{true, "the file is as it was", true},
                        Case{true, "the file is as it was", false}}) {
    SCOPED_TRACE(std::string(c.noHistory ? "--no-history" : "with a version") +
                 (c.ignoreSigxfsz ? ", SIGXFSZ ignored" : ", SIGXFSZ as it comes"));
    TempDir dir;
    const fs::path path = dir / "game.sav";
    const Bytes file = MakeFileBytes(MakeImage(65));
    WriteFile(path, file);
    RunOptions options;
    options.fileSizeLimit = 4096;
    options.ignoreSigxfsz = c.ignoreSigxfsz;
    options.environment = {StateOf(dir)};
    std::vector<std::string> args = {"set", path.string(), "--slot", "2", "money=1"};
    if (c.noHistory) args.push_back("--no-history");
    const ToolRun run = RunTool(args, options);
    EXPECT_EQ(run.signal, 0) << run.Describe();
    EXPECT_EQ(run.exitCode, 4) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "File too large")) << run.Describe();
    EXPECT_TRUE(Contains(run.err, c.says)) << run.Describe();
    if (!c.noHistory) {
      EXPECT_TRUE(Contains(run.err, "--no-history")) << run.Describe();
    }
    EXPECT_EQ(ReadFile(path), file) << DiffRanges(ReadFile(path), file);
  }
}

// --- A version store that cannot be written --------------------------------------------------

class StoreNotWritable : public ::testing::TestWithParam<std::vector<std::string>> {};

// XDG_STATE_HOME names a regular file: no version can be kept, so nothing is
// written, and the message says how to save without one.
TEST_P(StoreNotWritable, NothingWritten) {
  TempDir dir;
  const fs::path path = dir / "game.sav";
  const fs::path patch = dir / "patch.json";
  const std::string patchText = R"({"slots": [{"slot": 1, "money": 42}]})";
  WriteFile(patch, Bytes(patchText.begin(), patchText.end()));
  const Bytes file = MakeFileBytes(MakeImage(66));
  WriteFile(path, file);
  WriteFile(dir / "state", {'x'});
  std::vector<std::string> args;
  for (const std::string& a : GetParam()) args.push_back(a == "FILE" ? path.string() : a == "PATCH" ? patch.string() : a);
  RunOptions options;
  options.environment = {StateOf(dir)};
  const ToolRun run = RunTool(args, options);
  EXPECT_EQ(run.exitCode, 4) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "could not be kept as a version")) << run.Describe();
  EXPECT_TRUE(Contains(run.err, "--no-history")) << run.Describe();
  EXPECT_EQ(ReadFile(path), file);

  args.push_back("--no-history");
  const ToolRun without = RunTool(args, options);
  EXPECT_EQ(without.exitCode, 0) << without.Describe();
  EXPECT_NE(ReadFile(path), file);
}

INSTANTIATE_TEST_SUITE_P(Commands, StoreNotWritable,
                         ::testing::Values(std::vector<std::string>{"set", "FILE", "money=1"},
                                           std::vector<std::string>{"apply", "FILE", "PATCH"},
                                           std::vector<std::string>{"copy-slot", "FILE", "2", "1"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                           return info.param[0] == "copy-slot" ? std::string("copy_slot") : info.param[0];
                         });

}  // namespace
}  // namespace kestrow::test
