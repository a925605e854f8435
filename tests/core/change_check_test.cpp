// The check before a save: the file as the save finds it against the one that
// was read, by identity, size and the bytes of each region. Another writer,
// another file moved in, a link swapped in, the file deleted, resized or its
// permissions taken away: each must be told apart, the user told, and nothing
// written into any file unless it is the one that was read.
// Permission cases need permissions that deny; as root they do not, so there
// the case runs in a child process that has given up root, and is skipped only
// when that is impossible too.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "memory_file_ops.h"
#include "save_session.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Session;

void Flip(const fs::path& p, std::size_t at) {
  Bytes bytes = test::ReadFile(p);
  bytes[at] ^= 0x01;
  // In place, as an emulator writes its save: the file stays the same file.
  const int fd = open(p.c_str(), O_WRONLY);
  if (fd < 0 || pwrite(fd, bytes.data() + at, 1, static_cast<off_t>(at)) != 1) throw std::runtime_error("flip");
  close(fd);
}

// --- What the check tells apart ------------------------------------------------------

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
    // The same file, written over with 10 KiB of something else.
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

class ChangedFile : public testing::TestWithParam<ChangeCase> {};

// A change before the save is told apart, and only bytes of the same file may
// be written over: where the image is unchanged, or when the user said so.
TEST_P(ChangedFile, ToldApart) {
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

    const SaveOutcome out = overwrite ? s.SaveOverwriting() : s.Save();
    const bool writes = c.expected == FileChange::None || (c.expected == FileChange::Contents && overwrite);
    auto expected = left;
    if (writes) {
      ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
      EXPECT_EQ(out.state, WriteState::Written);
      expected[s.path.filename().string()] = s.Saved(left.at(s.path.filename().string()));
      // The version is the file as the save found it, the other writer's bytes included.
      ASSERT_TRUE(out.kept.has_value());
      EXPECT_EQ(test::KeptBytes(*out.kept), left.at(s.path.filename().string()));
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

INSTANTIATE_TEST_SUITE_P(, ChangedFile, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A file that no longer fits ------------------------------------------------------

struct UnfitCase {
  const char* name;
  std::function<void(const fs::path&)> change;
  FileError error;  // None: the file still qualifies and is written
  bool needsDeniedPermissions;
};

void PrintTo(const UnfitCase& c, std::ostream* os) { *os << c.name; }

void Resize(const fs::path& p, std::uintmax_t size) { fs::resize_file(p, size); }

const UnfitCase kUnfit[] = {
    {"deleted", [](const fs::path& p) { fs::remove(p); }, FileError::FileChanged, false},
    {"truncated_below_8192", [](const fs::path& p) { Resize(p, 8191); }, FileError::FileChanged, false},
    {"truncated_to_0", [](const fs::path& p) { Resize(p, 0); }, FileError::FileChanged, false},
    {"grown_past_524288", [](const fs::path& p) { Resize(p, 524289); }, FileError::FileChanged, false},
    // Still of a save's size, but not of the size that was read.
    {"grown_to_524288", [](const fs::path& p) { Resize(p, 524288); }, FileError::FileChanged, false},
    {"replaced_by_directory",
     [](const fs::path& p) {
       fs::remove(p);
       fs::create_directory(p);
     },
     FileError::FileChanged, false},
    {"replaced_by_fifo",
     [](const fs::path& p) {
       fs::remove(p);
       if (mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
     },
     FileError::FileChanged, false},
    {"replaced_by_link_to_device",
     [](const fs::path& p) {
       fs::remove(p);
       fs::create_symlink("/dev/zero", p);
     },
     FileError::FileChanged, false},
    {"made_unreadable", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_write); },
     FileError::CannotOpenForWrite, true},
    {"made_unwritable", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read); },
     FileError::CannotOpenForWrite, true},
};

// Whether file permissions stop this process (root ignores them).
bool PermissionsDeny(const fs::path& dir) {
  const fs::path probe = dir / "probe";
  test::WriteFile(probe, Bytes(1));
  fs::permissions(probe, fs::perms::none);
  const int fd = open(probe.c_str(), O_RDONLY);
  if (fd >= 0) close(fd);
  fs::remove(probe);
  return fd < 0;
}

// The file's bytes, also when the case took the read permission away.
Bytes ReadAnyway(const fs::path& p) {
  const fs::perms before = fs::status(p).permissions();
  fs::permissions(p, fs::perms::owner_read, fs::perm_options::add);
  Bytes bytes = test::ReadFile(p);
  fs::permissions(p, before);
  return bytes;
}

// Opens a fresh save, lets the case change it, saves, and checks the outcome;
// "" when all holds, else what did not. No gtest assertions, so that a child
// process can run it too.
std::string RunChange(const UnfitCase& c) {
  test::TempDir dir;
  const fs::path p = dir / "changed.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(31)));
  OpenResult r = OpenSaveFile(p.string());
  if (!r.problem.ok()) return "open failed: " + r.problem.detail;
  r.save->image.Slot(0)[100] ^= 0xFF;

  c.change(p);
  const bool regular = fs::is_regular_file(fs::symlink_status(p));
  const Bytes left = regular ? ReadAnyway(p) : Bytes{};
  SaveRequest request;
  request.slot = 0;
  request.writeCommon = true;
  const FileProblem problem = SaveSlot(p.string(), r.save->baseline, r.save->image, request).problem;

  std::string why;
  if (problem.error != c.error)
    why += "error " + std::to_string(static_cast<int>(problem.error)) + " instead of " +
           std::to_string(static_cast<int>(c.error)) + " (" + problem.detail + "); ";
  if (regular) {
    Bytes expected = left;
    if (c.error == FileError::None) {
      auto slot = r.save->image.Slot(0);
      std::copy(slot.begin(), slot.end(), expected.begin() + kSlotAreaFileOffset);
      std::copy(r.save->image.common.begin(), r.save->image.common.end(), expected.begin() + kCommonFileOffset);
    }
    const Bytes after = ReadAnyway(p);
    if (after != expected) why += "file bytes: " + test::DiffRanges(after, expected);
  }
  return why;
}

class NoLongerFits : public testing::TestWithParam<UnfitCase> {};

constexpr int kSkipped = 77;

// A file gone, of another kind or size, or without the permissions the save
// needs, is reported and not written.
TEST_P(NoLongerFits, Refused) {
  const UnfitCase& c = GetParam();
  test::TempDir dir;
  if (!c.needsDeniedPermissions || PermissionsDeny(dir.path())) {
    EXPECT_EQ(RunChange(c), "");
    return;
  }
  // Running as root: try the case as nobody.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = kSkipped;
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
      try {
        test::TempDir own;
        if (PermissionsDeny(own.path())) {
          const std::string why = RunChange(c);
          if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
          code = why.empty() ? 0 : 1;
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        code = kSkipped;  // no temporary directory this user may write
      }
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "permissions do not deny here, not even as nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's output above";
}

INSTANTIATE_TEST_SUITE_P(, NoLongerFits, testing::ValuesIn(kUnfit),
                         [](const auto& info) { return std::string(info.param.name); });

// A .sav that lost its prefix since the open holds its image elsewhere now:
// it is not the file that was read, and is written neither at the old offset
// nor at the new one.
TEST(Changed, ShrunkPrefixedSavIsRefused) {
  test::TempDir dir;
  const SaveImage image = test::MakeImage(8);
  const fs::path p = dir / "x.sav";
  test::WriteFile(p, test::MakeFileBytes(image, 8346, 154));
  OpenResult r = OpenSaveFile(p.string());
  ASSERT_TRUE(r.save.has_value());
  const Bytes replacement = test::MakeFileBytes(image, 8192, 0);
  test::WriteFile(p, replacement);
  r.save->image.Slot(0)[100] ^= 0xFF;
  SaveRequest request;
  request.slot = 0;
  request.writeCommon = false;
  EXPECT_EQ(SaveSlot(p.string(), r.save->baseline, r.save->image, request).problem.error, FileError::FileChanged);
  EXPECT_EQ(test::ReadFile(p), replacement);
}

// The next save of a session compares with what the last one wrote, not with
// the open: its own write is no change, another writer's after it is.
TEST(Changed, SecondSaveComparesWithFirst) {
  test::TempDir dir;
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
TEST(Changed, LinkFollowedWhileSameFile) {
  test::TempDir dir;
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

// --- Regions -------------------------------------------------------------------------

// What another program wrote where a save does not write is neither a reason
// to ask nor lost: the window takes it over where it had not edited, keeps its
// own edit (asking at the next save of that region) where it had, and a
// question names only what the save would write over.
TEST(Regions, OthersChangeElsewhereIsKept) {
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
      request.consent = out.consent;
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
TEST(Regions, StrictSaveRefusesAnyChange) {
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
  // What it would be asked about, were it to ask: the change it does not write.
  EXPECT_EQ(out.change.overwritten, unsigned{kRegionSlot2});
}

// --- A write that lands while the version is kept --------------------------------------

// The version store's calls, with another program's write into the save put
// in front of the store's first rename: an emulator (no lock) writing while
// the save keeps its version.
class WriterDuringKeep : public FileOps {
 public:
  std::function<void()> write;
  int Rename(const std::string& from, const std::string& to) override {
    if (write) std::exchange(write, nullptr)();
    return FileOps::Rename(from, to);
  }
};

void WriteInPlace(const fs::path& p, std::size_t at, std::uint8_t value) {
  const int fd = open(p.c_str(), O_WRONLY);
  if (fd < 0 || pwrite(fd, &value, 1, static_cast<off_t>(at)) != 1) throw std::runtime_error("write in place");
  close(fd);
}

std::size_t Versions(const VersionStore& store, const fs::path& p) { return store.List(p.string()).versions.size(); }

// Compared again right before the first write: the other program's bytes
// are never written over unseen, nor lost without a version holding them.
TEST(ChangedWhileKept, SaveStopsOrTakesItOver) {
  struct Case {
    const char* name;
    std::size_t at;          // the byte the other program writes
    bool takeOthersChanges;  // the window; else the tool
    bool writes;             // the save still goes ahead (taking their bytes over)
    unsigned asked;          // else: what the refusal names
  };
  const Case cases[] = {
      {"window_saved_slot", kSlotAreaFileOffset + 10, true, false, kRegionSlot1},
      {"window_other_slot", kSlotAreaFileOffset + kSlotSize + 10, true, true, 0},
      {"tool_other_slot", kSlotAreaFileOffset + kSlotSize + 10, false, false, kRegionSlot2},
      {"tool_saved_slot", kSlotAreaFileOffset + 10, false, false, kRegionSlot1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    Session s(dir);
    WriterDuringKeep ops;
    VersionStore store((dir / "versions").string(), ops);
    // One older version there before (not these bytes, which would be reused).
    ASSERT_TRUE(store.Keep(s.path.string(), test::MakeFileBytes(test::MakeImage(5))).version);
    Bytes theirs = s.original;
    theirs[c.at] ^= 0x5A;
    ops.write = [&] { WriteInPlace(s.path, c.at, theirs[c.at]); };

    SaveRequest request;
    request.versions = &store;
    request.keepOthersChanges = c.takeOthersChanges;
    const SaveOutcome out = s.Save(request);
    EXPECT_FALSE(ops.write) << "the other program never wrote";
    const Bytes after = test::ReadFile(s.path);
    EXPECT_EQ(after[c.at], theirs[c.at]) << "their byte was written over";
    if (c.writes) {
      ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
      EXPECT_EQ(out.refreshed, unsigned{kRegionSlot2});
      EXPECT_EQ(after, s.Saved(theirs));
      // The version kept is the file with their bytes, the one the write replaced.
      ASSERT_TRUE(out.kept.has_value());
      EXPECT_EQ(test::KeptBytes(*out.kept), theirs);
      EXPECT_EQ(Versions(store, s.path), 2u);
    } else {
      EXPECT_EQ(out.problem.error, FileError::FileChanged) << out.problem.detail;
      EXPECT_EQ(out.change.change, FileChange::Contents);
      EXPECT_EQ(out.change.overwritten, c.asked);
      EXPECT_EQ(out.state, WriteState::Untouched);
      EXPECT_EQ(after, theirs);
      EXPECT_FALSE(out.kept.has_value());
      EXPECT_EQ(Versions(store, s.path), 1u) << "a version of a save not written stays";
    }
  }
}

TEST(ChangedWhileKept, RestoreStops) {
  test::TempDir dir;
  const fs::path p = dir / "restore.dsv";
  const Bytes now = test::MakeFileBytes(test::MakeImage(93));
  const Bytes old = test::MakeFileBytes(test::MakeImage(94));
  test::WriteFile(p, now);
  WriterDuringKeep ops;
  VersionStore store((dir / "versions").string(), ops);
  ASSERT_TRUE(store.Keep(p.string(), old).version);
  const KeptVersion version = store.List(p.string()).versions.at(0);
  Bytes theirs = now;
  theirs[kSlotAreaFileOffset + 50] ^= 0x5A;
  ops.write = [&] { WriteInPlace(p, kSlotAreaFileOffset + 50, theirs[kSlotAreaFileOffset + 50]); };

  const RestoreOutcome out = RestoreVersion(p.string(), store, version, RestoreRequest{});
  EXPECT_FALSE(ops.write);
  EXPECT_EQ(out.problem.error, FileError::FileChanged) << out.problem.detail;
  EXPECT_EQ(out.change.change, FileChange::Contents);
  EXPECT_EQ(out.state, WriteState::Untouched);
  EXPECT_EQ(test::ReadFile(p), theirs);
  EXPECT_EQ(Versions(store, p), 1u);

  // Tried again, it keeps their state and restores.
  const RestoreOutcome again = RestoreVersion(p.string(), store, version, RestoreRequest{});
  ASSERT_TRUE(again.problem.ok()) << again.problem.detail;
  EXPECT_EQ(test::ReadFile(p), old);
  ASSERT_TRUE(again.kept.has_value());
  EXPECT_EQ(test::KeptBytes(*again.kept), theirs);
}

// A restore without a version of the file writes only over the bytes the
// user was told it throws away.
TEST(ChangedWhileKept, RestoreWithoutKeepingOnlyOverWhatWasNamed) {
  test::TempDir dir;
  const fs::path p = dir / "nokeep.dsv";
  const Bytes named = test::MakeFileBytes(test::MakeImage(95));
  const Bytes old = test::MakeFileBytes(test::MakeImage(96));
  VersionStore store((dir / "versions").string());
  ASSERT_TRUE(store.Keep(p.string(), old).version);
  const KeptVersion version = store.List(p.string()).versions.at(0);
  Bytes theirs = named;
  theirs[kSlotAreaFileOffset + 60] ^= 0x5A;
  test::WriteFile(p, theirs);

  RestoreRequest request;
  request.keepCurrent = false;
  request.onlyOver = named;
  const RestoreOutcome out = RestoreVersion(p.string(), store, version, request);
  EXPECT_EQ(out.problem.error, FileError::FileChanged);
  EXPECT_EQ(out.change.change, FileChange::Contents);
  EXPECT_EQ(out.current, theirs) << "what a new question names";
  EXPECT_EQ(test::ReadFile(p), theirs);

  request.onlyOver = out.current;
  ASSERT_TRUE(RestoreVersion(p.string(), store, version, request).problem.ok());
  EXPECT_EQ(test::ReadFile(p), old);
  EXPECT_EQ(Versions(store, p), 1u);
}

// --- Reading while another program writes ---------------------------------------------

// The first read of the save is cut by another program's write: its first
// half comes before the write, the rest after it.
class TornFirstRead : public test::MemoryFileOps {
 public:
  std::string path;
  Bytes next;
  int reads = 0;
  int Open(const std::string& p, int flags) override {
    const int fd = MemoryFileOps::Open(p, flags);
    if (p == path) saveFds_.push_back(fd);
    return fd;
  }
  ssize_t Pread(int fd, void* buf, size_t n, off_t offset) override {
    if (std::find(saveFds_.begin(), saveFds_.end(), fd) == saveFds_.end() || reads++ != 0 || n < 2)
      return MemoryFileOps::Pread(fd, buf, n, offset);
    const ssize_t first = MemoryFileOps::Pread(fd, buf, n / 2, offset);
    const int w = MemoryFileOps::Open(path, O_WRONLY);
    (void)MemoryFileOps::Pwrite(w, next.data(), next.size(), 0);
    (void)MemoryFileOps::Close(w);
    return first < 0 ? first : first + MemoryFileOps::Pread(fd, static_cast<char*>(buf) + first, n - first, offset + first);
  }

 private:
  std::vector<int> saveFds_;
};

TEST(OpenWhileWritten, ShowsAStateThatExisted) {
  TornFirstRead ops;
  ops.path = "/torn.dsv";
  const SaveImage before = test::MakeImage(97);
  SaveImage after = before;
  after.Slot(0)[kMoneyOffset] ^= 0x77;            // in the first half
  after.Slot(1)[kCharacterRecordsOffset] ^= 0x33;  // in the second
  ops.PutFile(ops.path, test::MakeFileBytes(before));
  ops.next = test::MakeFileBytes(after);
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "under the shared lock" : "plain");
    ops.reads = 0;
    ops.PutFile(ops.path, test::MakeFileBytes(before));
    const OpenResult r = shared ? OpenSaveFileShared(ops.path, 50, ops) : OpenSaveFile(ops.path, ops);
    ASSERT_TRUE(r.problem.ok()) << r.problem.detail;
    EXPECT_GE(ops.reads, 2);
    EXPECT_EQ(r.save->image, after) << "a state that never was";
  }
}

// Another of our writers holds its lock: the window's read waits for it.
TEST(OpenWhileWritten, WaitsForOurWriter) {
  test::TempDir dir;
  const fs::path p = dir / "locked.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(98)));
  LockResult held = AcquireSaveLock(p.string());
  ASSERT_TRUE(held.problem.ok());
  const OpenResult r = OpenSaveFileShared(p.string(), 50);
  EXPECT_EQ(r.problem.error, FileError::Locked);
  held.lock = SaveLock{};
  EXPECT_TRUE(OpenSaveFileShared(p.string(), 50).problem.ok());
}

}  // namespace
}  // namespace kestrow
