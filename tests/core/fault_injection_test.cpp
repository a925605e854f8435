// Every call the open and the save make to the file system is made to fail in
// turn, until a run in which the chosen call never comes succeeds. After each
// failure the user must have been told, no descriptor may be left open, and the
// file must hold what the failure point allows. The save is the guarded one
// (save_guard.h), which puts the old bytes back when a write, the sync or the
// read-back fails, so after a failed save the file holds exactly its old
// bytes; only what changes nothing confirmed (closing a descriptor after the
// read-back, the advice to drop cached pages) may fail unreported, with the
// new bytes in place. In every case a second save of the same image succeeds
// and writes exactly the new bytes, so the user can simply try again.
//
// guarded_fault_test.cpp walks the same failures with a version kept and
// with failures that go on, through the undo itself.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "faulty_file_ops.h"
#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FaultyFileOps;
using test::FileCall;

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
    {"prefixed_sav_slot2_common", "F.SAV", 8346, 154, 1, true, 0, false, true},
    {"short_writes", "f.sav", 8346, 154, 0, true, 1000, false, false},
    {"torn_writes", "f.sav", 8346, 154, 1, true, 700, true, false},
};

struct Range {
  std::size_t offset;
  Bytes bytes;
};

class FaultInjection : public testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override {
    const FileCase& c = GetParam();
    path_ = dir_ / c.fileName;
    image_ = test::MakeImage(21);
    original_ = test::MakeFileBytes(image_, c.fileSize, c.offset, 22);

    // Every byte of the slot and the block changes, so that each byte of the
    // file tells whether it was written.
    edited_ = image_;
    for (auto& b : edited_.Slot(c.slot)) b ^= 0xA5;
    for (auto& b : edited_.common) b ^= 0x5A;
    SaveImage done = edited_;
    UpdateSlotCrc(done.Slot(c.slot));
    UpdateBlockCrc(done.Common());
    if (c.common) ranges_.push_back({c.offset + kCommonFileOffset, Bytes(done.common.begin(), done.common.end())});
    const auto slot = done.Slot(c.slot);
    ranges_.push_back({c.offset + kSlotAreaFileOffset + c.slot * kSlotSize, Bytes(slot.begin(), slot.end())});
    expectedNew_ = original_;
    for (const Range& r : ranges_) std::copy(r.bytes.begin(), r.bytes.end(), expectedNew_.begin() + r.offset);
  }

  void WriteOriginal() {
    fs::remove(path_);
    test::WriteFile(path_, original_);
    if (GetParam().readOnly) fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read);
  }

  // "" when `after` is the original with each range either untouched, wholly
  // written, or (for at most one range) written up to some point; else why not.
  std::string CheckWrittenInPart(const Bytes& after) const {
    if (after.size() != original_.size()) return "the file size changed";
    Bytes outside = after;
    for (const Range& r : ranges_)
      std::copy(original_.begin() + r.offset, original_.begin() + r.offset + r.bytes.size(), outside.begin() + r.offset);
    if (outside != original_) return "bytes outside the written ranges changed: " + test::DiffRanges(outside, original_);
    int torn = 0;
    for (const Range& r : ranges_) {
      std::size_t k = 0;
      while (k < r.bytes.size() && after[r.offset + k] == r.bytes[k]) ++k;
      for (std::size_t i = k; i < r.bytes.size(); ++i)
        if (after[r.offset + i] != original_[r.offset + i])
          return "range at " + std::to_string(r.offset) + ": byte " + std::to_string(i) + " is neither old nor part of a new prefix";
      if (k != 0 && k != r.bytes.size()) ++torn;
    }
    return torn <= 1 ? "" : "more than one range is written in part";
  }

  test::TempDir dir_;
  fs::path path_;
  SaveImage image_;
  SaveImage edited_;
  Bytes original_;
  Bytes expectedNew_;
  std::vector<Range> ranges_;
};

std::string Describe(std::optional<FileCall> call, int nth, int err) {
  return std::string(call ? test::FileCallName(*call) : "any call") + " #" + std::to_string(nth) + " errno " +
         std::to_string(err);
}

// Every call kind, plus "the n-th call whatever it is".
std::vector<std::optional<FileCall>> Targets() {
  std::vector<std::optional<FileCall>> targets(test::kAllFileCalls.begin(), test::kAllFileCalls.end());
  targets.push_back(std::nullopt);
  return targets;
}

constexpr int kMaxCalls = 100;  // far more than either path makes

// Opens the file as it is now and saves `image` over it through ops, keeping
// no version.
FileProblem Save(const fs::path& path, SaveImage& image, const FileCase& c, FileOps& ops = DefaultFileOps()) {
  OpenResult opened = OpenSaveFile(path.string());
  if (!opened.problem.ok()) return opened.problem;
  SaveRequest request;
  request.slot = c.slot;
  request.writeCommon = c.common;
  request.lockWaitMs = 50;
  return SaveSlot(path.string(), opened.save->baseline, image, request, ops).problem;
}

TEST_P(FaultInjection, EveryFailingCallOfTheOpenIsReportedOrHarmless) {
  for (const int err : {EIO, EINTR}) {
    for (const auto& target : Targets()) {
      for (int n = 1;; ++n) {
        ASSERT_LE(n, kMaxCalls);
        SCOPED_TRACE(Describe(target, n, err));
        WriteOriginal();
        FaultyFileOps ops(DefaultFileOps());
        ops.FailNth(target, n, err);
        const OpenResult r = OpenSaveFile(path_.string(), ops);

        EXPECT_EQ(ops.OpenDescriptors(), 0);
        EXPECT_EQ(test::ReadFile(path_), original_) << "opening wrote into the file";
        EXPECT_EQ(r.save.has_value(), r.problem.ok());
        if (!ops.Injected()) {
          ASSERT_TRUE(r.problem.ok()) << r.problem.detail;
          EXPECT_EQ(r.save->image, image_);
          break;
        }
        if (r.problem.ok()) {
          // Only what does not decide the content may fail unnoticed: making
          // the file writable (the save will report it), the permission look-up
          // before that, closing a descriptor that was only read, and an
          // interrupted read, which is repeated.
          const FileCall call = *ops.InjectedCall();
          EXPECT_TRUE(call == FileCall::Chmod || call == FileCall::Close ||
                      (call == FileCall::Stat && ops.InjectedNth() == 2) ||
                      (call == FileCall::Pread && err == EINTR))
              << test::FileCallName(call) << " failed and the open went on";
          EXPECT_EQ(r.save->image, image_);
        } else {
          EXPECT_NE(r.problem.error, FileError::None);
        }
      }
    }
  }
}

TEST_P(FaultInjection, EveryFailingCallOfTheSaveIsReportedAndLeavesOldOrNewBytes) {
  const FileCase& c = GetParam();
  for (const int err : {EIO, EINTR}) {
    for (const auto& target : Targets()) {
      for (int n = 1;; ++n) {
        ASSERT_LE(n, kMaxCalls);
        SCOPED_TRACE(Describe(target, n, err));
        WriteOriginal();
        FaultyFileOps ops(DefaultFileOps());
        ops.FailNth(target, n, err);
        ops.LimitWrites(c.writeLimit);
        ops.TearFailingWrite(c.tear);
        SaveImage attempt = edited_;
        // The open is not failed here; its own test is above.
        const FileProblem problem = [&] {
          OpenResult opened = OpenSaveFile(path_.string());
          EXPECT_TRUE(opened.problem.ok()) << opened.problem.detail;
          SaveRequest request;
          request.slot = c.slot;
          request.writeCommon = c.common;
          request.lockWaitMs = 50;
          return SaveSlot(path_.string(), opened.save->baseline, attempt, request, ops).problem;
        }();
        const Bytes after = test::ReadFile(path_);

        EXPECT_EQ(ops.OpenDescriptors(), 0);
        const std::optional<FileCall> call = ops.InjectedCall();
        // An interrupted read, write or lock is simply repeated.
        const bool retried =
            err == EINTR && (call == FileCall::Pread || call == FileCall::Pwrite || call == FileCall::Flock);
        const bool harmless = call == FileCall::Close || call == FileCall::Fadvise;
        if (!ops.Injected() || retried || (harmless && problem.ok())) {
          ASSERT_TRUE(problem.ok()) << problem.detail;
          EXPECT_EQ(after, expectedNew_) << test::DiffRanges(after, expectedNew_);
          if (!ops.Injected()) break;
          continue;
        }
        EXPECT_FALSE(problem.ok()) << "a failed " << test::FileCallName(*call) << " reported success";
        EXPECT_NE(problem.error, FileError::None);
        if (call != FileCall::Open) {
          EXPECT_NE(problem.detail.find(SystemErrorText(err)), std::string::npos) << problem.detail;
        }
        EXPECT_EQ(after, original_) << test::DiffRanges(after, original_);
        EXPECT_EQ(CheckWrittenInPart(after), "");

        // The image still holds the edits: trying again writes them whole.
        const FileProblem again = Save(path_, attempt, c);
        ASSERT_TRUE(again.ok()) << again.detail;
        EXPECT_EQ(test::ReadFile(path_), expectedNew_);
      }
    }
  }
}

// A device that stores something else than it was given, and says it did:
// only the read-back sees it, and the save must not report success.
TEST_P(FaultInjection, EveryGarbledWriteIsCaughtByTheReadBack) {
  const FileCase& c = GetParam();
  for (int n = 1;; ++n) {
    ASSERT_LE(n, kMaxCalls);
    SCOPED_TRACE("garbled pwrite #" + std::to_string(n));
    WriteOriginal();
    FaultyFileOps ops(DefaultFileOps());
    ops.LimitWrites(c.writeLimit);
    ops.GarbleNthWrite(n);
    SaveImage attempt = edited_;
    const FileProblem problem = Save(path_, attempt, c, ops);
    EXPECT_EQ(ops.OpenDescriptors(), 0);
    if (ops.Calls(FileCall::Pwrite) < n) {
      ASSERT_TRUE(problem.ok()) << problem.detail;
      break;
    }
    EXPECT_EQ(problem.error, FileError::WriteFailed);
    EXPECT_NE(problem.error, FileError::None);
    ASSERT_TRUE(Save(path_, attempt, c).ok());
    EXPECT_EQ(test::ReadFile(path_), expectedNew_);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FaultInjection, testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrow
