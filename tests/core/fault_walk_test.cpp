// Every call the open, the guarded save and the restore make to the file
// system, the version store's included, is made to fail in turn: once (the
// system had a moment's trouble) and from then on (the device went away),
// until a run in which the chosen call never comes succeeds. What must hold:
// - the user is told, and success is reported only with the new bytes in the
//   file; an open that goes on reads the image whole and writes nothing;
// - a failure before the first write leaves the file untouched; after it, the
//   old bytes are put back (RolledBack, the file wholly as before), and only
//   when the putting back itself meets a failure may the file be left
//   PossiblyDamaged, with the kept version named;
// - a kept version holds exactly the file as it was;
// - the history grows only by success: a failure that leaves the file as it
//   was leaves the same versions (so the same numbers); one that may have
//   damaged it keeps the version that brings it back;
// - no descriptor stays open, and saving again writes exactly the new bytes,
//   so the user can simply try again.
// The save's cases are one table: the kinds of file and write (which slot,
// with the common block, a prefixed .sav, writes that come back short or tear)
// against the version store (none, made by this save, holding versions).
//
// The walks run on files in memory: each makes thousands of saves, whose syncs
// on a real disk take minutes and catch nothing the injected failures do not.
// One row of each table runs on the real disk (the instances named disk/), so
// that the calls the walk counts are the system's own too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

#include "faulty_file_ops.h"
#include "fixtures.h"
#include "memory_file_ops.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FaultyFileOps;
using test::FileCall;

// Existing: the store holds the file as it is (a keep reuses it); Full: it
// holds kVersionsKept others and the file of one beyond them, so that the
// keep writes over that file.
enum class Store { None, Fresh, Existing, Full };

enum class Where { Memory, Disk };

void PrintTo(Where w, std::ostream* os) { *os << (w == Where::Disk ? "disk" : "memory"); }

// The files of one walk, in memory or in a temporary folder on the disk.
class Medium {
 public:
  explicit Medium(Where where) {
    if (where == Where::Disk) {
      disk_.emplace();
    } else {
      memory_.PutDirectory(kMemoryRoot, 0700);
    }
  }

  FileOps& Ops() { return disk_ ? DefaultFileOps() : memory_; }
  std::string Path(const std::string& name) const {
    return (disk_ ? disk_->path().string() : std::string(kMemoryRoot)) + "/" + name;
  }

  void Write(const std::string& path, const Bytes& bytes, bool readOnly = false) {
    if (!disk_) {
      memory_.PutFile(path, bytes, readOnly ? 0440 : 0644);
      return;
    }
    fs::remove(path);
    test::WriteFile(path, bytes);
    if (readOnly) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  }
  // The file's bytes; none when there is no file.
  Bytes Read(const std::string& path) const {
    if (!disk_) return memory_.IsFile(path) ? memory_.Contents(path) : Bytes{};
    return fs::exists(path) ? test::ReadFile(path) : Bytes{};
  }
  bool Exists(const std::string& path) const { return disk_ ? fs::exists(path) : memory_.IsFile(path); }
  // A file, or a folder with all in it.
  void RemoveAll(const std::string& path) {
    if (disk_) {
      fs::remove_all(path);
    } else {
      memory_.RemoveTree(path);
    }
  }

 private:
  static constexpr const char* kMemoryRoot = "/walk";
  std::optional<test::TempDir> disk_;
  test::MemoryFileOps memory_;
};

const char* StoreName(Store s) {
  switch (s) {
    case Store::None: return "no_store";
    case Store::Fresh: return "new_store";
    case Store::Existing: return "store_in_use";
    case Store::Full: return "full_store";
  }
  return "?";
}

void PrintTo(Store s, std::ostream* os) { *os << StoreName(s); }

struct FileCase {
  const char* name;
  const char* fileName;
  std::size_t fileSize;
  std::size_t offset;
  std::size_t slot;
  bool common;
  std::size_t writeLimit;  // pwrite passes at most this many bytes (0: all)
  bool tear;               // the failing pwrite writes half of its bytes first
  bool readOnly;           // the file starts without write permission
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const FileCase kFileCases[] = {
    {"dsv_slot1", "f.dsv", 8192, 0, 0, false, 0, false, false},
    {"dsv_slot2_common", "f.dsv", 8192, 0, 1, true, 0, false, false},
    // A prefixed .sav that starts read-only: the open makes it writable.
    {"sav_slot2_common", "F.SAV", 8346, 154, 1, true, 0, false, true},
    {"short_writes", "f.sav", 8346, 154, 0, true, 1000, false, false},
    {"torn_writes", "f.sav", 8346, 154, 1, true, 700, true, false},
};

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

// An interrupted read, write or lock is simply repeated.
bool Repeated(FileCall call, int err) {
  return err == EINTR && (call == FileCall::Pread || call == FileCall::Pwrite || call == FileCall::Flock);
}

// Calls whose failure may go unnoticed: advice, closes of descriptors whose
// writes were confirmed before, and interrupted calls, which are repeated.
// With a store, also the store's tidying (listing, removing the oldest or
// setting it aside, renaming a file set aside to be written over), the
// look-up of the canonical path, which falls back to the absolute one, and its
// best-effort steps: the look at the newest version (to keep no second copy of
// it) and the pruning after the write, which find their folder, read its
// record and sync it.
bool MayFailUnnoticed(FileCall call, int err, bool store) {
  if (call == FileCall::Fadvise || call == FileCall::Close || Repeated(call, err)) return true;
  if (!store) return false;
  switch (call) {
    case FileCall::Lstat:
    case FileCall::Open:
    case FileCall::Fstat:
    case FileCall::Pread:
    case FileCall::Fsync:
    case FileCall::Unlink:
    case FileCall::Rename:
    case FileCall::ListDirectory:
    case FileCall::RealPath: return true;
    default: return false;
  }
}

// Once, interrupted, and from then on.
const Failure kModes[] = {{std::nullopt, 0, EIO, false}, {std::nullopt, 0, EINTR, false}, {std::nullopt, 0, EIO, true}};

constexpr int kMaxCalls = 300;  // far more than one open, save or restore makes

// Runs `run` with each call kind, and "the n-th call whatever it is", failing
// at its 1st, 2nd, ... call in each mode, until a run in which that call never
// comes (run returns true) or one that failed fatally.
void WalkFailures(std::span<const Failure> modes, const std::function<bool(const Failure&)>& run) {
  std::vector<std::optional<FileCall>> targets(test::kAllFileCalls.begin(), test::kAllFileCalls.end());
  targets.push_back(std::nullopt);
  for (Failure f : modes) {
    for (const auto& target : targets) {
      f.call = target;
      for (f.nth = 1;; ++f.nth) {
        ASSERT_LE(f.nth, kMaxCalls) << Describe(f);
        SCOPED_TRACE(Describe(f));
        if (run(f) || testing::Test::HasFatalFailure()) break;
      }
    }
  }
}

// The history of the save at savePath as a user sees it: the names of the
// listed versions' files, oldest first (this build names them by sequence).
std::vector<std::string> History(Medium& medium, const std::string& root, const std::string& savePath) {
  std::vector<std::string> names;
  for (const KeptVersion& v : VersionStore(root, medium.Ops()).List(savePath).versions)
    names.push_back(fs::path(v.file).filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Includes(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

// The newest n of a history.
std::vector<std::string> Newest(const std::vector<std::string>& history, std::size_t n) {
  return {history.end() - static_cast<std::ptrdiff_t>(std::min(n, history.size())), history.end()};
}

// The history after a write against the one before it.
void CheckHistory(const SaveOutcome& out, const FaultyFileOps& ops, const Failure& f,
                  const std::vector<std::string>& before, const std::vector<std::string>& after) {
  // Whatever happened, only the oldest may have left the history, for the
  // version kept of the file as it was.
  EXPECT_TRUE(Includes(after, Newest(before, kVersionsKept - 1))) << "a version was lost";
  if (out.state == WriteState::Written) {
    EXPECT_GE(after.size(), std::min(before.size(), kVersionsKept));
    return;
  }
  if (out.state == WriteState::PossiblyDamaged) return;
  // A removal that failed, or a device that went away, may leave the version
  // the write tried to take back (the file as it still is).
  if (f.andAfter || (ops.Injected() && *ops.InjectedCall() == FileCall::Unlink)) return;
  EXPECT_EQ(after, before) << "a failed write changed the history";
}

// Checks one failed or successful write against the file's old and new bytes;
// returns whether the walk of this target is complete.
bool CheckOutcome(Medium& medium, const SaveOutcome& out, const FaultyFileOps& ops, const Failure& f,
                  const Bytes& after, const Bytes& old, const Bytes& expectedNew, bool store) {
  EXPECT_EQ(ops.OpenDescriptors(), 0);
  if (out.kept) {
    EXPECT_EQ(test::KeptBytes(*out.kept, medium.Ops()), old) << "the kept version is not the file as it was";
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
    case WriteState::RolledBack:
      EXPECT_EQ(after, old) << test::DiffRanges(after, old);
      break;
    case WriteState::PossiblyDamaged:
      EXPECT_GE(ops.Failures(), 2) << "the undo met no failure, yet the file is called damaged";
      // The version kept before the write is what brings the file back: it stays.
      if (out.kept) {
        EXPECT_TRUE(medium.Exists(out.kept->file)) << out.kept->file;
      }
      break;
    case WriteState::Written:
      ADD_FAILURE() << "a failure with the new bytes in place: " << out.problem.detail;
      break;
  }
  return false;
}

// The file of one case as the save finds it, and the edit to save: every byte
// of the slot and the block changes, so that each byte of the file tells
// whether it was written.
class FileFaults {
 protected:
  void Prepare(const FileCase& c, Where where) {
    case_ = &c;
    medium_.emplace(where);
    path_ = medium_->Path(c.fileName);
    image_ = test::MakeImage(61);
    original_ = test::MakeFileBytes(image_, c.fileSize, c.offset, 62);
    edited_ = image_;
    for (auto& b : edited_.Slot(c.slot)) b ^= 0xA5;
    for (auto& b : edited_.common) b ^= 0x5A;
    SaveImage done = edited_;
    UpdateSlotCrc(done.Slot(c.slot));
    UpdateBlockCrc(done.Common());
    expectedNew_ = original_;
    if (c.common) std::copy(done.common.begin(), done.common.end(), expectedNew_.begin() + c.offset + kCommonFileOffset);
    const auto slot = done.Slot(c.slot);
    std::copy(slot.begin(), slot.end(), expectedNew_.begin() + c.offset + kSlotAreaFileOffset + c.slot * kSlotSize);
  }

  void WriteOriginal() { medium_->Write(path_, original_, case_->readOnly); }

  std::optional<Medium> medium_;
  const FileCase* case_ = nullptr;
  std::string path_;
  SaveImage image_;
  SaveImage edited_;
  Bytes original_;
  Bytes expectedNew_;
};

// --- OpenSaveFile ------------------------------------------------------------------

class OpenFaults : public FileFaults, public testing::TestWithParam<std::tuple<FileCase, Where>> {
 protected:
  void SetUp() override { Prepare(std::get<0>(GetParam()), std::get<1>(GetParam())); }
};

// Every failing call of the open is reported, or harmless: the image is read
// whole and nothing is written into the file.
TEST_P(OpenFaults, FailingCall) {
  WalkFailures(kModes, [&](const Failure& f) {
    WriteOriginal();
    FaultyFileOps ops(medium_->Ops());
    ops.FailNth(f.call, f.nth, f.err, f.andAfter);
    const OpenResult r = OpenSaveFile(path_, ops);

    EXPECT_EQ(ops.OpenDescriptors(), 0);
    EXPECT_EQ(medium_->Read(path_), original_) << "opening wrote into the file";
    EXPECT_EQ(r.save.has_value(), r.problem.ok());
    if (!ops.Injected()) {
      EXPECT_TRUE(r.problem.ok()) << r.problem.detail;
      if (r.save) {
        EXPECT_EQ(r.save->image, image_);
      }
      return true;
    }
    if (r.problem.ok()) {
      // Only what does not decide the content may fail unnoticed: making
      // the file writable (the save will report it), the permission look-up
      // before that, closing a descriptor that was only read, and an
      // interrupted read, which is repeated.
      const FileCall call = *ops.InjectedCall();
      EXPECT_TRUE(call == FileCall::Chmod || call == FileCall::Close ||
                  (call == FileCall::Stat && ops.InjectedNth() == 2) || (call == FileCall::Pread && f.err == EINTR))
          << test::FileCallName(call) << " failed and the open went on";
      EXPECT_EQ(r.save->image, image_);
    } else {
      EXPECT_NE(r.problem.error, FileError::None);
    }
    return false;
  });
}

std::string OpenName(const testing::TestParamInfo<std::tuple<FileCase, Where>>& info) {
  return std::get<0>(info.param).name;
}
INSTANTIATE_TEST_SUITE_P(, OpenFaults, testing::Combine(testing::ValuesIn(kFileCases), testing::Values(Where::Memory)),
                         OpenName);
INSTANTIATE_TEST_SUITE_P(disk, OpenFaults, testing::Values(std::tuple(kFileCases[1], Where::Disk)), OpenName);

// --- SaveSlot ----------------------------------------------------------------------

class SaveFaults : public FileFaults, public testing::TestWithParam<std::tuple<FileCase, Store, Where>> {
 protected:
  void SetUp() override {
    Prepare(std::get<0>(GetParam()), std::get<2>(GetParam()));
    root_ = medium_->Path("state");
    if (StoreKind() == Store::Existing) {
      WriteOriginal();
      ASSERT_TRUE(VersionStore(root_, medium_->Ops()).Keep(path_, original_).version.has_value());
    }
  }

  Store StoreKind() const { return std::get<1>(GetParam()); }

  void WriteFresh() {
    WriteOriginal();
    if (StoreKind() == Store::Fresh || StoreKind() == Store::Full) medium_->RemoveAll(root_);
    if (StoreKind() != Store::Full) return;
    VersionStore store(root_, medium_->Ops());
    for (int i = 0; i < static_cast<int>(kVersionsKept) + 2; ++i) {
      ASSERT_TRUE(store.Keep(path_, test::MakeFileBytes(test::MakeImage(100 + i), case_->fileSize, case_->offset, 7))
                      .added);
    }
  }

  using Check = std::function<bool(const SaveOutcome&, const FaultyFileOps&, const Bytes& after)>;

  // Opens the file as it is, saves once through ops set up by `prepare`,
  // judged by `check`, then saves again without failures; returns what check
  // returned.
  bool SaveOnce(const std::function<void(FaultyFileOps&)>& prepare, const Check& check, const Failure& f = {}) {
    const FileCase& c = *case_;
    WriteFresh();
    // The open is not failed here; OpenFaults walks it.
    OpenResult opened = OpenSaveFile(path_, medium_->Ops());
    EXPECT_TRUE(opened.problem.ok()) << opened.problem.detail;
    if (!opened.problem.ok()) return true;
    FaultyFileOps ops(medium_->Ops());
    ops.LimitWrites(c.writeLimit);
    ops.TearFailingWrite(c.tear);
    prepare(ops);
    VersionStore store(root_, ops);
    const std::vector<std::string> before = History(*medium_, root_, path_);
    SaveRequest request;
    request.slot = c.slot;
    request.writeCommon = c.common;
    request.versions = StoreKind() == Store::None ? nullptr : &store;
    request.lockWaitMs = 50;
    // The image still holds the edits after a failure: trying again writes them whole.
    SaveImage attempt = edited_;
    SaveBaseline baseline = opened.save->baseline;
    const SaveOutcome out = SaveSlot(path_, baseline, attempt, request, ops);
    const bool done = check(out, ops, medium_->Read(path_));
    CheckHistory(out, ops, f, before, History(*medium_, root_, path_));

    // Whatever happened, the user can save again from the same session and
    // get the new bytes. Only over what a damaged write left must the user
    // have agreed to write over a change: after a failure that put the old
    // bytes back, the file is still the one that was read.
    request = SaveRequest{};
    request.slot = c.slot;
    request.writeCommon = c.common;
    SaveOutcome again = SaveSlot(path_, baseline, attempt, request, medium_->Ops());
    if (out.state == WriteState::PossiblyDamaged && again.problem.error == FileError::FileChanged) {
      request.consent = again.consent;
      again = SaveSlot(path_, baseline, attempt, request, medium_->Ops());
    }
    EXPECT_TRUE(again.problem.ok()) << again.problem.detail;
    EXPECT_EQ(medium_->Read(path_), expectedNew_);
    return done;
  }

  std::string root_;
};

// Every failing call leaves the old bytes, or the new ones with success, or
// says why.
TEST_P(SaveFaults, FailingCall) {
  const bool store = StoreKind() != Store::None;
  WalkFailures(kModes, [&](const Failure& f) {
    return SaveOnce([&](FaultyFileOps& ops) { ops.FailNth(f.call, f.nth, f.err, f.andAfter); },
                    [&](const SaveOutcome& out, const FaultyFileOps& ops, const Bytes& after) {
                      if (ops.Injected() && Repeated(*ops.InjectedCall(), f.err)) {
                        EXPECT_TRUE(out.problem.ok()) << "an interrupted call was not repeated: " << out.problem.detail;
                      }
                      return CheckOutcome(*medium_, out, ops, f, after, original_, expectedNew_, store);
                    },
                    f);
  });
}

// A device that stores something else than it was given, and says it did, is
// caught by the read-back, of the save and of the kept version alike, and the
// old bytes are put back.
TEST_P(SaveFaults, GarbledWrite) {
  const bool store = StoreKind() != Store::None;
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
                                 // A garbled version stops the save before its first byte.
                                 if (store && out.state == WriteState::Untouched) {
                                   EXPECT_EQ(out.problem.error, FileError::VersionNotKept) << out.problem.detail;
                                 } else {
                                   EXPECT_EQ(out.state, WriteState::RolledBack) << out.problem.detail;
                                   EXPECT_EQ(out.problem.error, FileError::WriteFailed) << out.problem.detail;
                                 }
                                 EXPECT_EQ(after, original_) << test::DiffRanges(after, original_);
                                 return false;
                               });
    if (done) break;
  }
}

std::string SaveName(const testing::TestParamInfo<std::tuple<FileCase, Store, Where>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + StoreName(std::get<1>(info.param));
}
INSTANTIATE_TEST_SUITE_P(, SaveFaults,
                         testing::Combine(testing::ValuesIn(kFileCases),
                                          testing::Values(Store::None, Store::Fresh, Store::Existing, Store::Full),
                                          testing::Values(Where::Memory)),
                         SaveName);
INSTANTIATE_TEST_SUITE_P(disk, SaveFaults, testing::Values(std::tuple(kFileCases[1], Store::Existing, Where::Disk)),
                         SaveName);

// --- RestoreVersion ----------------------------------------------------------------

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

class RestoreFaults : public testing::TestWithParam<std::tuple<RestoreCase, Where>> {};

// Every failing call of a restore leaves the old bytes, or the version's with
// success, or says why; a file the restore made and could not fill is taken
// away again.
TEST_P(RestoreFaults, FailingCall) {
  const RestoreCase& c = std::get<0>(GetParam());
  Medium medium(std::get<1>(GetParam()));
  const std::string p = medium.Path("restore.sav");
  const std::string root = medium.Path("state");
  const Bytes now = c.oldSize == 0 ? Bytes{} : test::MakeFileBytes(test::MakeImage(63), c.oldSize, c.oldSize == 8346 ? 154 : 0, 64);
  const Bytes restored = test::MakeFileBytes(test::MakeImage(65), c.newSize, c.newSize == 8346 ? 154 : 0, 66);
  WalkFailures(kModes, [&](const Failure& f) {
    medium.RemoveAll(p);
    if (c.oldSize != 0) medium.Write(p, now);
    // One version in the store, the one to restore.
    medium.RemoveAll(root);
    const bool kept = VersionStore(root, medium.Ops()).Keep(p, restored).version.has_value();
    const std::vector<KeptVersion> listed = VersionStore(root, medium.Ops()).List(p).versions;
    if (!kept || listed.size() != 1) {
      ADD_FAILURE() << "the version to restore was not kept";
      return true;
    }
    const std::vector<std::string> before = History(medium, root, p);
    FaultyFileOps ops(medium.Ops());
    ops.FailNth(f.call, f.nth, f.err, f.andAfter);
    VersionStore store(root, ops);
    RestoreRequest request;
    request.keepCurrent = c.store != Store::None;
    request.lockWaitMs = 50;
    const RestoreOutcome out = RestoreVersion(p, store, listed[0], request, ops);
    bool done = false;
    if (c.oldSize == 0 && !out.problem.ok() && out.state != WriteState::PossiblyDamaged) {
      // A restore that made the file and failed takes it away again.
      EXPECT_EQ(ops.OpenDescriptors(), 0);
      EXPECT_TRUE(!medium.Exists(p) || f.andAfter || (ops.Injected() && *ops.InjectedCall() == FileCall::Unlink))
          << "a failed restore left a file it made";
      done = !ops.Injected();
    } else {
      done = CheckOutcome(medium, out, ops, f, medium.Read(p), now, restored, true);
    }
    EXPECT_FALSE(out.created && c.oldSize != 0);
    CheckHistory(out, ops, f, before, History(medium, root, p));
    return done;
  });
}

std::string RestoreName(const testing::TestParamInfo<std::tuple<RestoreCase, Where>>& info) {
  return std::get<0>(info.param).name;
}
INSTANTIATE_TEST_SUITE_P(, RestoreFaults,
                         testing::Combine(testing::ValuesIn(kRestoreCases), testing::Values(Where::Memory)),
                         RestoreName);
INSTANTIATE_TEST_SUITE_P(disk, RestoreFaults, testing::Values(std::tuple(kRestoreCases[4], Where::Disk)), RestoreName);

}  // namespace
}  // namespace kestrow
