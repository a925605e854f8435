// Every call the guarded save and the restore make to the file system, the
// version store's included, is made to fail in turn: once (the system had a
// moment's trouble) and from then on (the device went away). What must hold:
// - the user is told, and success is reported only with the new bytes in the
//   file;
// - a failure before the first write leaves the file untouched; after it, the
//   old bytes are put back (RolledBack, the file wholly as before), and only
//   when the putting back itself meets a failure may the file be left
//   PossiblyDamaged, with the kept version named;
// - a kept version holds exactly the file as it was;
// - the history grows only by success: a failure that leaves the file as it
//   was leaves the same versions (so the same numbers); one that may have
//   damaged it keeps the version that brings it back;
// - no descriptor stays open, and a second save writes the new bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "faulty_file_ops.h"
#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FaultyFileOps;
using test::FileCall;

enum class Store { None, Fresh, Existing };

struct Failure {
  std::optional<FileCall> call;
  int nth;
  int err;
  bool andAfter;
};

std::string Describe(const Failure& f) {
  return std::string(f.call ? test::FileCallName(*f.call) : "any call") + " #" + std::to_string(f.nth) + " errno " +
         std::to_string(f.err) + (f.andAfter ? " and every one after" : "");
}

// Calls whose failure may go unnoticed: advice, closes of descriptors whose
// writes were confirmed before, the store's tidying (listing, removing the
// oldest) and the look-up of the canonical path, which falls back to the
// absolute one; and interrupted reads, writes and locks, which are repeated.
// With a store, also its best-effort steps: the look at the newest version
// (to keep no second copy of it) and the pruning after the write, which find
// their folder, read its record and sync it.
bool MayFailUnnoticed(FileCall call, int err, bool store) {
  if (store && (call == FileCall::Lstat || call == FileCall::Open || call == FileCall::Fstat ||
                call == FileCall::Pread || call == FileCall::Fsync))
    return true;
  switch (call) {
    case FileCall::Fadvise:
    case FileCall::Close:
    case FileCall::Unlink:
    case FileCall::ListDirectory:
    case FileCall::RealPath: return true;
    case FileCall::Pread:
    case FileCall::Pwrite:
    case FileCall::Flock: return err == EINTR;
    default: return false;
  }
}

std::vector<std::optional<FileCall>> Targets() {
  std::vector<std::optional<FileCall>> targets(test::kAllFileCalls.begin(), test::kAllFileCalls.end());
  targets.push_back(std::nullopt);
  return targets;
}

const Failure kModes[] = {{std::nullopt, 0, EIO, false}, {std::nullopt, 0, EINTR, false}, {std::nullopt, 0, EIO, true}};

constexpr int kMaxCalls = 300;  // far more than one save makes

// The versions (and their checks) in a store, by name, whatever save they are
// of; neither the record naming a save nor a file left half-made under a
// hidden name is a version.
std::vector<std::string> History(const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().filename() != "path" && !it->path().filename().string().starts_with("."))
      names.push_back(it->path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Includes(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

// The history after a write against the one before it.
void CheckHistory(const SaveOutcome& out, const FaultyFileOps& ops, const Failure& f,
                  const std::vector<std::string>& before, const std::vector<std::string>& after) {
  // Only a confirmed write lets the oldest go (a version and its check each).
  if (out.state == WriteState::Written) {
    EXPECT_GE(after.size(), std::min(before.size(), 2 * kVersionsKept));
    return;
  }
  EXPECT_TRUE(Includes(after, before)) << "a version was lost";
  if (out.state == WriteState::PossiblyDamaged) return;
  // A removal that failed, or a device that went away, may leave the version
  // the write tried to take back (the file as it still is).
  if (f.andAfter || (ops.Injected() && *ops.InjectedCall() == FileCall::Unlink)) return;
  EXPECT_EQ(after, before) << "a failed write changed the history";
}

// Checks one failed or successful write against the file's old and new bytes;
// returns whether the walk of this target is complete.
bool CheckOutcome(const SaveOutcome& out, const FaultyFileOps& ops, const Failure& f, const Bytes& after,
                  const Bytes& old, const Bytes& expectedNew, bool store) {
  EXPECT_EQ(ops.OpenDescriptors(), 0);
  if (out.kept) {
    EXPECT_EQ(test::ReadFile(out.kept->file), old) << "the kept version is not the file as it was";
  }
  if (!ops.Injected()) {
    EXPECT_TRUE(out.problem.ok()) << out.problem.detail;
    EXPECT_EQ(out.state, WriteState::Written);
    EXPECT_EQ(after, expectedNew) << test::DiffRanges(after, expectedNew);
    return true;
  }
  const FileCall call = *ops.InjectedCall();
  if (out.problem.ok()) {
    EXPECT_TRUE(MayFailUnnoticed(call, f.err, store)) << test::FileCallName(call) << " failed and the save went on";
    EXPECT_EQ(out.state, WriteState::Written);
    EXPECT_EQ(after, expectedNew) << "success reported, but " << test::DiffRanges(after, expectedNew);
    return false;
  }
  EXPECT_NE(out.problem.error, FileError::None);
  EXPECT_NE(out.problem.detail.find(SystemErrorText(f.err)), std::string::npos) << out.problem.detail;
  switch (out.state) {
    case WriteState::Untouched:
      EXPECT_EQ(after, old) << test::DiffRanges(after, old);
      break;
    case WriteState::RolledBack:
      EXPECT_EQ(after, old) << test::DiffRanges(after, old);
      break;
    case WriteState::PossiblyDamaged:
      EXPECT_GE(ops.Failures(), 2) << "the undo met no failure, yet the file is called damaged";
      // The version kept before the write is what brings the file back: it stays.
      if (out.kept) {
        EXPECT_TRUE(fs::exists(out.kept->file)) << out.kept->file;
      }
      break;
    case WriteState::Written:
      ADD_FAILURE() << "a failure with the new bytes in place: " << out.problem.detail;
      break;
  }
  return false;
}

// --- SaveSlot ---------------------------------------------------------------------

struct SaveCase {
  const char* name;
  const char* fileName;
  std::size_t fileSize;
  std::size_t offset;
  std::size_t slot;
  bool common;
  std::size_t writeLimit;  // pwrite passes at most this many bytes (0: all)
  bool tear;               // the failing pwrite writes half of its bytes first
  Store store;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

const SaveCase kSaveCases[] = {
    {"dsv_slot1_new_store", "f.dsv", 8192, 0, 0, false, 0, false, Store::Fresh},
    {"prefixed_sav_slot2_common_store_in_use", "F.SAV", 8346, 154, 1, true, 0, false, Store::Existing},
    {"torn_short_writes", "f.sav", 8346, 154, 1, true, 700, true, Store::Existing},
    {"no_store", "f.dsv", 8192, 0, 1, true, 0, false, Store::None},
};

class GuardedSaveFaults : public testing::TestWithParam<SaveCase> {
 protected:
  void SetUp() override {
    const SaveCase& c = GetParam();
    path_ = dir_ / c.fileName;
    root_ = (dir_ / "state").string();
    const SaveImage image = test::MakeImage(61);
    original_ = test::MakeFileBytes(image, c.fileSize, c.offset, 62);
    edited_ = image;
    for (auto& b : edited_.Slot(c.slot)) b ^= 0xA5;
    for (auto& b : edited_.common) b ^= 0x5A;
    SaveImage done = edited_;
    UpdateSlotCrc(done.Slot(c.slot));
    UpdateBlockCrc(done.Common());
    expectedNew_ = original_;
    if (c.common) std::copy(done.common.begin(), done.common.end(), expectedNew_.begin() + c.offset + kCommonFileOffset);
    const auto slot = done.Slot(c.slot);
    std::copy(slot.begin(), slot.end(), expectedNew_.begin() + c.offset + kSlotAreaFileOffset + c.slot * kSlotSize);
    if (c.store == Store::Existing) {
      WriteOriginal();
      ASSERT_TRUE(VersionStore(root_).Keep(path_.string(), original_).version.has_value());
    }
  }

  void WriteOriginal() {
    fs::remove(path_);
    test::WriteFile(path_, original_);
    if (GetParam().store == Store::Fresh) fs::remove_all(root_);
  }

  using Check = std::function<bool(const SaveOutcome&, const FaultyFileOps&, const Bytes& after)>;

  // One save through ops set up by `prepare`, judged by `check`, then a save
  // again without failures; returns what check returned.
  bool SaveOnce(const std::function<void(FaultyFileOps&)>& prepare, const Check& check, const Failure& f_ = {}) {
    const SaveCase& c = GetParam();
    WriteOriginal();
    OpenResult opened = OpenSaveFile(path_.string());
    EXPECT_TRUE(opened.problem.ok()) << opened.problem.detail;
    if (!opened.problem.ok()) return true;
    FaultyFileOps ops(DefaultFileOps());
    ops.LimitWrites(c.writeLimit);
    ops.TearFailingWrite(c.tear);
    prepare(ops);
    VersionStore store(root_, ops);
    const std::vector<std::string> before = History(root_);
    SaveRequest request;
    request.slot = c.slot;
    request.writeCommon = c.common;
    request.versions = c.store == Store::None ? nullptr : &store;
    request.lockWaitMs = 50;
    SaveImage attempt = edited_;
    SaveBaseline baseline = opened.save->baseline;
    const SaveOutcome out = SaveSlot(path_.string(), baseline, attempt, request, ops);
    const bool done = check(out, ops, test::ReadFile(path_));
    CheckHistory(out, ops, f_, before, History(root_));

    // Whatever happened, the user can save again (over what a damaged
    // write left, when it comes to that) and get the new bytes.
    request = SaveRequest{};
    request.slot = c.slot;
    request.writeCommon = c.common;
    request.overwriteChanged = true;
    const SaveOutcome again = SaveSlot(path_.string(), baseline, attempt, request);
    EXPECT_TRUE(again.problem.ok()) << again.problem.detail;
    EXPECT_EQ(test::ReadFile(path_), expectedNew_);
    return done;
  }

  test::TempDir dir_;
  fs::path path_;
  std::string root_;
  SaveImage edited_;
  Bytes original_;
  Bytes expectedNew_;
};

TEST_P(GuardedSaveFaults, EveryFailingCallLeavesTheOldBytesOrSaysWhy) {
  for (Failure f : kModes) {
    for (const auto& target : Targets()) {
      f.call = target;
      for (f.nth = 1;; ++f.nth) {
        ASSERT_LE(f.nth, kMaxCalls);
        SCOPED_TRACE(Describe(f));
        const bool done = SaveOnce([&](FaultyFileOps& ops) { ops.FailNth(f.call, f.nth, f.err, f.andAfter); },
                                   [&](const SaveOutcome& out, const FaultyFileOps& ops, const Bytes& after) {
                                     return CheckOutcome(out, ops, f, after, original_, expectedNew_,
                                                         GetParam().store != Store::None);
                                   },
                                   f);
        if (done || testing::Test::HasFatalFailure()) break;
      }
    }
  }
}

// A device that stores something else than it was given, and says it did,
// is caught by the read-back, of the save and of the kept version alike.
TEST_P(GuardedSaveFaults, EveryGarbledWriteIsCaughtAndUndone) {
  for (int n = 1;; ++n) {
    ASSERT_LE(n, kMaxCalls);
    SCOPED_TRACE("garbled pwrite #" + std::to_string(n));
    const bool done = SaveOnce([&](FaultyFileOps& ops) { ops.GarbleNthWrite(n); },
                               [&](const SaveOutcome& out, const FaultyFileOps& ops, const Bytes& after) {
                                 EXPECT_EQ(ops.OpenDescriptors(), 0);
                                 if (ops.Calls(FileCall::Pwrite) < n) {
                                   EXPECT_TRUE(out.problem.ok()) << out.problem.detail;
                                   EXPECT_EQ(after, expectedNew_);
                                   return true;
                                 }
                                 EXPECT_FALSE(out.problem.ok());
                                 EXPECT_NE(out.problem.error, FileError::None);
                                 EXPECT_TRUE(out.state == WriteState::RolledBack ||
                                             (out.state == WriteState::Untouched &&
                                              out.problem.error == FileError::VersionNotKept))
                                     << static_cast<int>(out.state) << " " << out.problem.detail;
                                 EXPECT_EQ(after, original_) << test::DiffRanges(after, original_);
                                 return false;
                               });
    if (done) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, GuardedSaveFaults, testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- RestoreVersion ------------------------------------------------------------------

struct RestoreCase {
  const char* name;
  std::size_t oldSize, newSize;  // oldSize 0: the file is missing and made anew
  Store store;                   // None: --no-history, the current file is not kept
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

const RestoreCase kRestoreCases[] = {{"same_size", 8192, 8192, Store::Existing},
                                     {"cut", 8346, 8192, Store::Existing},
                                     {"grown", 8192, 8346, Store::Existing},
                                     {"missing_file", 0, 8192, Store::Existing},
                                     {"no_history", 8192, 8192, Store::None}};

class RestoreFaults : public testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreFaults, EveryFailingCallLeavesTheOldBytesOrSaysWhy) {
  const RestoreCase& c = GetParam();
  test::TempDir dir;
  const fs::path p = dir / "restore.sav";
  const std::string root = (dir / "state").string();
  const Bytes now = c.oldSize == 0 ? Bytes{} : test::MakeFileBytes(test::MakeImage(63), c.oldSize, c.oldSize == 8346 ? 154 : 0, 64);
  const Bytes restored = test::MakeFileBytes(test::MakeImage(65), c.newSize, c.newSize == 8346 ? 154 : 0, 66);
  for (Failure f : kModes) {
    for (const auto& target : Targets()) {
      f.call = target;
      for (f.nth = 1;; ++f.nth) {
        ASSERT_LE(f.nth, kMaxCalls);
        SCOPED_TRACE(Describe(f));
        fs::remove(p);
        if (c.oldSize != 0) test::WriteFile(p, now);
        // One version in the store, the one to restore.
        fs::remove_all(root);
        ASSERT_TRUE(VersionStore(root).Keep(p.string(), restored).version.has_value());
        const std::vector<KeptVersion> listed = VersionStore(root).List(p.string()).versions;
        ASSERT_EQ(listed.size(), 1u);
        const std::vector<std::string> before = History(root);
        FaultyFileOps ops(DefaultFileOps());
        ops.FailNth(f.call, f.nth, f.err, f.andAfter);
        VersionStore store(root, ops);
        RestoreRequest request;
        request.keepCurrent = c.store != Store::None;
        request.lockWaitMs = 50;
        const RestoreOutcome out = RestoreVersion(p.string(), store, listed[0], request, ops);
        bool done = false;
        if (c.oldSize == 0 && !out.problem.ok() && out.state != WriteState::PossiblyDamaged) {
          // A restore that made the file and failed takes it away again.
          EXPECT_EQ(ops.OpenDescriptors(), 0);
          EXPECT_TRUE(!fs::exists(p) || f.andAfter || (ops.Injected() && *ops.InjectedCall() == FileCall::Unlink))
              << "a failed restore left a file it made";
          done = !ops.Injected();
        } else {
          const Bytes after = fs::exists(p) ? test::ReadFile(p) : Bytes{};
          done = CheckOutcome(out, ops, f, after, now, restored, true);
        }
        EXPECT_FALSE(out.created && c.oldSize != 0);
        CheckHistory(out, ops, f, before, History(root));
        if (done) break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Restores, RestoreFaults, testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrow
