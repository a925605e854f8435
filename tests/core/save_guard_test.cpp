// The guarded save against a file that others touch between the open and the
// save: another writer, another file moved in, a link swapped in, the file
// deleted or resized. Each must be told apart, and nothing may be written
// into any file unless it is the one that was read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "faulty_file_ops.h"
#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Opens a fresh save at dir/name and changes slot 1 in memory, ready to be saved.
struct Session {
  Session(const test::TempDir& dir, const std::string& name = "guard.dsv", std::size_t size = 8192,
          std::size_t offset = 0)
      : path(dir / name), store((dir / "state").string()) {
    original = test::MakeFileBytes(test::MakeImage(41), size, offset, 42);
    test::WriteFile(path, original);
    Open();
  }
  void Open() {
    OpenResult r = OpenSaveFile(path.string());
    if (!r.problem.ok()) throw std::runtime_error(r.problem.detail);
    opened = std::move(*r.save);
    opened.image.Slot(0)[100] ^= 0xFF;
  }
  SaveOutcome Save(SaveRequest request = {}) {
    if (!request.versions) request.versions = &store;
    return SaveSlot(path.string(), opened.baseline, opened.image, request);
  }
  // The original with the edited slot 1 (and, with common, the common block) at offset b.
  Bytes Saved(Bytes file, bool common = false) const {
    const std::size_t b = opened.baseline.imageOffset;
    const auto slot = opened.image.Slot(0);
    std::copy(slot.begin(), slot.end(), file.begin() + static_cast<std::ptrdiff_t>(b + kSlotAreaFileOffset));
    if (common)
      std::copy(opened.image.common.begin(), opened.image.common.end(),
                file.begin() + static_cast<std::ptrdiff_t>(b + kCommonFileOffset));
    return file;
  }

  fs::path path;
  VersionStore store;
  Bytes original;
  OpenedSave opened;
};

void Flip(const fs::path& p, std::size_t at) {
  Bytes bytes = test::ReadFile(p);
  bytes[at] ^= 0x01;
  // In place, as an emulator writes its save: the file stays the same file.
  const int fd = open(p.c_str(), O_WRONLY);
  if (fd < 0 || pwrite(fd, bytes.data() + at, 1, static_cast<off_t>(at)) != 1) throw std::runtime_error("flip");
  close(fd);
}

struct ChangeCase {
  const char* name;
  std::function<void(const fs::path& save, const fs::path& dir)> change;
  FileChange expected;
  const char* detail;  // a part of the detail the user sees
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

const ChangeCase kChanges[] = {
    {"header_rewritten", [](const fs::path& p, const fs::path&) { Flip(p, 3); }, FileChange::Contents, "header"},
    {"common_block_rewritten", [](const fs::path& p, const fs::path&) { Flip(p, 40); }, FileChange::Contents,
     "common block"},
    {"slot1_rewritten", [](const fs::path& p, const fs::path&) { Flip(p, 80 + 100); }, FileChange::Contents, "slot 1"},
    {"slot2_rewritten", [](const fs::path& p, const fs::path&) { Flip(p, 80 + 2272 + 5); }, FileChange::Contents,
     "slot 2"},
    {"both_slots_rewritten",
     [](const fs::path& p, const fs::path&) {
       Flip(p, 80);
       Flip(p, 4000);
     },
     FileChange::Contents, "slot 1, slot 2"},
    // Bytes past the image are nobody's save data; a change there is no change.
    {"past_the_image_rewritten", [](const fs::path& p, const fs::path&) { Flip(p, 6000); }, FileChange::None, ""},
    {"another_save_moved_in",
     [](const fs::path& p, const fs::path& dir) {
       test::WriteFile(dir / "other.dsv", test::MakeFileBytes(test::MakeImage(43), 8192, 0, 44));
       fs::rename(dir / "other.dsv", p);
     },
     FileChange::Replaced, "another file"},
    {"the_same_bytes_moved_in",
     [](const fs::path& p, const fs::path& dir) {
       fs::copy_file(p, dir / "copy.dsv");
       fs::rename(dir / "copy.dsv", p);
     },
     FileChange::Replaced, "another file"},
    {"unrelated_10k_file_moved_in",
     [](const fs::path& p, const fs::path& dir) {
       test::WriteFile(dir / "unrelated", test::NoiseBytes(10240, 45));
       fs::rename(dir / "unrelated", p);
     },
     FileChange::Replaced, "another file"},
    {"unrelated_10k_written_over_it", [](const fs::path& p, const fs::path&) { test::WriteFile(p, test::NoiseBytes(10240, 46)); },
     FileChange::NoLongerSave, "10240 bytes"},
    {"link_to_unrelated_file",
     [](const fs::path& p, const fs::path& dir) {
       test::WriteFile(dir / "unrelated", test::NoiseBytes(8192, 47));
       fs::remove(p);
       fs::create_symlink(dir / "unrelated", p);
     },
     FileChange::Replaced, "symbolic link"},
    {"link_to_the_file_itself",
     [](const fs::path& p, const fs::path& dir) {
       fs::rename(p, dir / "moved.dsv");
       fs::create_symlink(dir / "moved.dsv", p);
     },
     FileChange::Replaced, "symbolic link"},
    {"deleted", [](const fs::path& p, const fs::path&) { fs::remove(p); }, FileChange::Gone, "nothing"},
    {"moved_away", [](const fs::path& p, const fs::path& dir) { fs::rename(p, dir / "away.dsv"); }, FileChange::Gone,
     "nothing"},
    {"truncated", [](const fs::path& p, const fs::path&) { fs::resize_file(p, 8191); }, FileChange::NoLongerSave,
     "8191 bytes"},
    {"grown", [](const fs::path& p, const fs::path&) { fs::resize_file(p, 8346); }, FileChange::NoLongerSave,
     "8346 bytes"},
    {"replaced_by_directory",
     [](const fs::path& p, const fs::path&) {
       fs::remove(p);
       fs::create_directory(p);
     },
     FileChange::Replaced, "regular file"},
    {"replaced_by_fifo",
     [](const fs::path& p, const fs::path&) {
       fs::remove(p);
       if (mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
     },
     FileChange::Replaced, "regular file"},
};

// Every regular file in dir (following links), by name, to see that nothing but the save changed.
std::map<std::string, Bytes> Files(const fs::path& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (fs::is_regular_file(entry.path()) && entry.path().filename() != "state")
      files[entry.path().filename().string()] = test::ReadFile(entry.path());
  return files;
}

class ChangedBeforeTheSave : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedBeforeTheSave, IsToldApartAndOnlyBytesOfTheSameFileMayBeOverwritten) {
  const ChangeCase& c = GetParam();
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "the user said to overwrite" : "no word from the user");
    test::TempDir dir;
    Session s(dir);
    c.change(s.path, dir.path());
    const auto left = Files(dir.path());

    const ChangeCheck check = CheckUnchanged(s.path.string(), s.opened.baseline);
    EXPECT_EQ(check.change, c.expected) << check.detail;
    EXPECT_NE(check.detail.find(c.detail), std::string::npos) << check.detail;
    EXPECT_EQ(check.MayOverwrite(), c.expected == FileChange::None || c.expected == FileChange::Contents);

    SaveRequest request;
    request.overwriteChanged = overwrite;
    const SaveOutcome out = s.Save(request);
    const bool writes = c.expected == FileChange::None || (c.expected == FileChange::Contents && overwrite);
    auto expected = left;
    if (writes) {
      ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
      EXPECT_EQ(out.state, WriteState::Written);
      expected[s.path.filename().string()] = s.Saved(left.at(s.path.filename().string()));
      // The version is the file as the save found it, the other writer's bytes included.
      ASSERT_TRUE(out.kept.has_value());
      EXPECT_EQ(test::ReadFile(out.kept->file), left.at(s.path.filename().string()));
    } else {
      EXPECT_EQ(out.problem.error, FileError::FileChanged) << out.problem.detail;
      EXPECT_EQ(out.change.change, c.expected);
      EXPECT_EQ(out.state, WriteState::Untouched);
      EXPECT_FALSE(out.kept.has_value());
      EXPECT_TRUE(s.store.List(s.path.string()).versions.empty());
    }
    EXPECT_EQ(Files(dir.path()), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedBeforeTheSave, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

class GuardedSave : public testing::Test {
 protected:
  test::TempDir dir;
};

// The next save of a session compares with what the last one wrote, not with
// the open: its own write is no change, another writer's after it is.
TEST_F(GuardedSave, ASessionsSecondSaveComparesWithItsOwnFirst) {
  Session s(dir);
  ASSERT_TRUE(s.Save().problem.ok());
  s.opened.image.Slot(0)[200] ^= 0xFF;
  const SaveOutcome second = s.Save();
  ASSERT_TRUE(second.problem.ok()) << second.problem.detail;
  EXPECT_EQ(test::ReadFile(s.path), s.Saved(s.original));
  EXPECT_EQ(CheckUnchanged(s.path.string(), s.opened.baseline).change, FileChange::None);

  Flip(s.path, 80 + 2272 + 9);
  EXPECT_EQ(s.Save().change.change, FileChange::Contents);
}

// A file opened through a link is saved through it, into the file it leads to;
// once the link leads elsewhere, nothing is written.
TEST_F(GuardedSave, ALinkAtOpeningIsFollowedWhileItLeadsToTheSameFile) {
  fs::create_symlink("real.sav", dir / "guard.sav");
  Session s(dir, "guard.sav", 8346, 154);  // written through the link into real.sav
  EXPECT_TRUE(s.opened.baseline.pathWasSymlink);
  EXPECT_EQ(s.opened.baseline.imageOffset, 154u);

  const SaveOutcome out = s.Save();
  ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
  EXPECT_EQ(test::ReadFile(dir / "real.sav"), s.Saved(s.original));
  EXPECT_TRUE(fs::is_symlink(s.path));

  const Bytes other = test::MakeFileBytes(test::MakeImage(48), 8346, 154);
  test::WriteFile(dir / "other.sav", other);
  fs::remove(s.path);
  fs::create_symlink("other.sav", s.path);
  const SaveOutcome refused = s.Save();
  EXPECT_EQ(refused.change.change, FileChange::Replaced) << refused.problem.detail;
  EXPECT_EQ(test::ReadFile(dir / "other.sav"), other);
}

TEST_F(GuardedSave, InspectingLeavesTheModeAndEditingMakesTheFileWritable) {
  const fs::path p = dir / "ro.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(49)));
  ASSERT_EQ(chmod(p.c_str(), 0444), 0);
  struct stat st {};
  ASSERT_TRUE(OpenSaveFile(p.string(), OpenPurpose::Inspect).problem.ok());
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  ASSERT_TRUE(OpenSaveFile(p.string(), OpenPurpose::Edit).problem.ok());
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(GuardedSave, ASecondLockWaitsAndTimesOutWhileTheFirstIsHeld) {
  Session s(dir);
  LockResult first = AcquireSaveLock(s.path.string());
  ASSERT_TRUE(first.problem.ok()) << first.problem.detail;
  ASSERT_TRUE(first.lock.held());

  const auto start = std::chrono::steady_clock::now();
  const LockResult second = AcquireSaveLock(s.path.string(), 60);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(second.lock.held());
  EXPECT_EQ(second.problem.error, FileError::Locked);
  EXPECT_GE(waited, std::chrono::milliseconds(60));

  // A save of another of our writers gives up the same way and writes nothing.
  SaveRequest request;
  request.lockWaitMs = 30;
  const SaveOutcome locked = s.Save(request);
  EXPECT_EQ(locked.problem.error, FileError::Locked);
  EXPECT_EQ(locked.state, WriteState::Untouched);
  EXPECT_EQ(test::ReadFile(s.path), s.original);
  EXPECT_TRUE(s.store.List(s.path.string()).versions.empty());

  // The holder saves under its lock.
  request.heldLock = &first.lock;
  ASSERT_TRUE(s.Save(request).problem.ok());
  EXPECT_EQ(test::ReadFile(s.path), s.Saved(s.original));

  first.lock = SaveLock();
  EXPECT_TRUE(AcquireSaveLock(s.path.string(), 0).problem.ok());
}

// A lock taken on the file the name named before counts for nothing.
TEST_F(GuardedSave, AHeldLockOnAnotherFileIsRefused) {
  Session s(dir);
  test::WriteFile(dir / "other.dsv", s.original);
  LockResult other = AcquireSaveLock((dir / "other.dsv").string());
  ASSERT_TRUE(other.lock.held());
  SaveRequest request;
  request.heldLock = &other.lock;
  const SaveOutcome out = s.Save(request);
  EXPECT_EQ(out.problem.error, FileError::FileChanged);
  EXPECT_EQ(out.change.change, FileChange::Replaced);
  EXPECT_EQ(test::ReadFile(s.path), s.original);
}

// A real failing write: the file-size limit stops the write of slot 2 at
// 4096, past which it ends. The old bytes go back (they never had to change
// past 4096), or, with a version store, the version cannot be written
// either and nothing is.
TEST_F(GuardedSave, AWriteStoppedByTheFileSizeLimitIsUndone) {
  for (const bool keepVersion : {false, true}) {
    SCOPED_TRACE(keepVersion ? "with a version store" : "without versions");
    Session s(dir, keepVersion ? "limit-versions.dsv" : "limit.dsv");
    s.opened.image.Slot(1)[2000] ^= 0xFF;  // file offset 4352, past the limit
    s.opened.image.Slot(1)[100] ^= 0xFF;
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim {
        4096, 4096
      };
      setrlimit(RLIMIT_FSIZE, &lim);
      SaveRequest request;
      request.slot = 1;
      request.versions = keepVersion ? &s.store : nullptr;
      const SaveOutcome out = SaveSlot(s.path.string(), s.opened.baseline, s.opened.image, request);
      const bool told = keepVersion ? out.problem.error == FileError::VersionNotKept &&
                                          out.state == WriteState::Untouched
                                    : out.problem.error == FileError::WriteFailed &&
                                          out.state == WriteState::RolledBack &&
                                          out.problem.detail.find("File too large") != std::string::npos;
      if (!told) std::fprintf(stderr, "%d %d %s\n", static_cast<int>(out.problem.error), static_cast<int>(out.state),
                              out.problem.detail.c_str());
      _exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFile(s.path), s.original) << test::DiffRanges(test::ReadFile(s.path), s.original);
  }
}

// The read-back must see what the device holds: after the writes come the
// sync and then the advice to drop the cached pages, before any read.
TEST_F(GuardedSave, TheReadBackComesAfterTheSyncAndTheDroppedCache) {
  Session s(dir);
  test::FaultyFileOps ops(DefaultFileOps());
  std::vector<test::FileCall> calls;
  ops.BeforeCall([&](test::FileCall call) { calls.push_back(call); });
  SaveRequest request;
  request.writeCommon = true;
  ASSERT_TRUE(SaveSlot(s.path.string(), s.opened.baseline, s.opened.image, request, ops).problem.ok());
  using test::FileCall;
  const auto lastWrite = std::find(calls.rbegin(), calls.rend(), FileCall::Pwrite).base();
  const std::vector<FileCall> after(lastWrite, calls.end());
  const std::vector<FileCall> expected = {FileCall::Fdatasync, FileCall::Fadvise, FileCall::Fadvise, FileCall::Pread,
                                          FileCall::Pread, FileCall::Close};
  EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// What another program wrote where a save does not write is neither a reason
// to ask nor lost: the window takes it over where it had not edited, keeps its
// own edit (asking at the next save of that region) where it had, and a
// question names only what the save would write over.
TEST(SaveGuardRegions, AnotherProgramsChangeElsewhereIsKeptAndCountsAtItsOwnSave) {
  struct Case {
    const char* name;
    unsigned otherWrites;    // regions the other program changes
    bool editedSlot2;        // the caller had edited slot 2 before saving slot 1
    bool asks;               // the save of slot 1 is refused for the user to decide
    unsigned overwritten;    // and names these
    unsigned refreshed;      // after it: taken over from the file
  };
  const Case cases[] = {
      {"slot2_unedited_is_taken_over", kRegionSlot2, false, false, 0, kRegionSlot2},
      {"slot2_edited_keeps_the_edit", kRegionSlot2, true, false, 0, 0},
      {"common_is_taken_over", kRegionCommon, false, false, 0, kRegionCommon},
      {"slot1_is_asked_about", kRegionSlot1 | kRegionSlot2, false, true, kRegionSlot1, kRegionSlot2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path p = dir / "regions.dsv";
    test::WriteFile(p, test::MakeFileBytes(test::MakeImage(91)));
    OpenResult r = OpenSaveFile(p.string());
    ASSERT_TRUE(r.problem.ok());
    OpenedSave s = std::move(*r.save);
    s.image.Slot(0)[100] ^= 0xFF;
    if (c.editedSlot2) s.image.Slot(1)[200] ^= 0xFF;
    // The other program writes its bytes.
    Bytes file = test::ReadFile(p);
    SaveImage other = ImageFromFile(file, 0);
    if (c.otherWrites & kRegionSlot1) other.Slot(0)[300] ^= 0x11;
    if (c.otherWrites & kRegionSlot2) other.Slot(1)[300] ^= 0x22;
    if (c.otherWrites & kRegionCommon) other.common[10] ^= 0x33;
    PlaceImage(other, file, 0);
    test::WriteFile(p, file);

    SaveRequest request;
    request.keepOthersChanges = true;
    SaveOutcome out = SaveSlot(p.string(), s.baseline, s.image, request);
    if (c.asks) {
      ASSERT_EQ(out.problem.error, FileError::FileChanged);
      EXPECT_EQ(out.change.overwritten, c.overwritten);
      request.overwriteChanged = true;
      out = SaveSlot(p.string(), s.baseline, s.image, request);
    }
    ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
    EXPECT_EQ(out.refreshed, c.refreshed);
    const SaveImage now = ImageFromFile(test::ReadFile(p), 0);
    EXPECT_TRUE(std::equal(now.Slot(1).begin(), now.Slot(1).end(), other.Slot(1).begin())) << "slot 2 was written";
    EXPECT_EQ(now.common, other.common);

    // Now slot 2: an edit made over the old bytes must ask; taken-over bytes are saved as they are.
    request = SaveRequest{};
    request.slot = 1;
    request.keepOthersChanges = true;
    out = SaveSlot(p.string(), s.baseline, s.image, request);
    const bool slot2Changed = c.otherWrites & kRegionSlot2;
    if (slot2Changed && c.editedSlot2) {
      EXPECT_EQ(out.problem.error, FileError::FileChanged);
      EXPECT_EQ(out.change.overwritten, unsigned{kRegionSlot2});
    } else {
      EXPECT_TRUE(out.problem.ok()) << out.problem.detail;
      if (slot2Changed) {
        EXPECT_EQ(ImageFromFile(test::ReadFile(p), 0).Slot(1)[300], other.Slot(1)[300]);
      }
    }
  }
}

// Without keepOthersChanges (the command line), any change still refuses.
TEST(SaveGuardRegions, TheStrictSaveRefusesAChangeAnywhere) {
  test::TempDir dir;
  const fs::path p = dir / "strict.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(92)));
  OpenResult r = OpenSaveFile(p.string());
  ASSERT_TRUE(r.problem.ok());
  Bytes file = test::ReadFile(p);
  file[kSlotAreaFileOffset + kSlotSize + 5] ^= 1;
  test::WriteFile(p, file);
  const SaveOutcome out = SaveSlot(p.string(), r.save->baseline, r.save->image, SaveRequest{});
  EXPECT_EQ(out.problem.error, FileError::FileChanged);
  EXPECT_EQ(out.change.regions, unsigned{kRegionSlot2});
  EXPECT_EQ(out.change.overwritten, 0u);
}

}  // namespace
}  // namespace kestrow
