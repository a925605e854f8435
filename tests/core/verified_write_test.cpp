// The write itself: only the slot (and, when asked, the common block) goes
// out, short writes are finished, the bytes are synced and read back from the
// device, each failing call is reported with the system's words, and a write
// that is stopped part way is undone.

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "faulty_file_ops.h"
#include "format/file_layout.h"
#include "fixtures.h"
#include "save_session.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"
#include "fields/version_policy.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FileCall;

class VerifiedWrite : public testing::Test {
 protected:
  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir / name;
    test::WriteFile(p, bytes);
    return p;
  }
  // The save as the window and the tool make it, guarded by what the open
  // read; no version is kept here.
  static FileProblem Save(const fs::path& p, OpenedSave& opened, std::size_t slot, bool common,
                          FileOps& ops = DefaultFileOps()) {
    SaveRequest request;
    request.slot = slot;
    request.writeCommon = common;
    return SaveSlot(p.string(), opened.baseline, opened.image, request, ops).problem;
  }

  test::TempDir dir;
};

// Saving slot 2 of a prefixed .sav writes exactly its 2272 bytes at 2506, and
// with the common block also 48 bytes at 186; nothing else of the file changes.
TEST_F(VerifiedWrite, OnlySlotAndCommonBlock) {
  for (const bool common : {false, true}) {
    SaveImage image = test::MakeImage(6);
    const Bytes original = test::MakeFileBytes(image, 8346, 154);
    const fs::path p = Write("s.sav", original);
    OpenResult r = OpenSaveFile(p.string());
    ASSERT_TRUE(r.save.has_value());
    SaveImage& edited = r.save->image;
    edited.Slot(1)[100] ^= 0xFF;
    edited.Slot(0)[100] ^= 0xFF;  // an edit of the other slot must not reach the file
    edited.common[20] ^= 0xFF;
    const FileProblem problem = Save(p, *r.save, 1, common);
    ASSERT_TRUE(problem.ok()) << problem.detail;

    Bytes expected = original;
    auto slot2 = edited.Slot(1);
    std::copy(slot2.begin(), slot2.end(), expected.begin() + 2506);
    if (common) std::copy(edited.common.begin(), edited.common.end(), expected.begin() + 186);
    const Bytes after = test::ReadFile(p);
    EXPECT_EQ(after, expected) << test::DiffRanges(after, expected);
    EXPECT_EQ(StoredSlotCrc(edited.Slot(1)), ComputeSlotCrc(edited.Slot(1)));
    if (common) {
      EXPECT_EQ(StoredBlockCrc(edited.common), ComputeBlockCrc(edited.common));
    }
  }
}

// Each failing call of the save is reported with its error and the system's
// words. The first pread compares the file with what was read, the later ones
// read the written bytes back. A close after the bytes were synced and read
// back changes nothing the save has confirmed, and is no failure.
TEST_F(VerifiedWrite, FailingCallsAreReported) {
  struct Case {
    FileCall call;
    int nth;
    FileError error;
  };
  const Case cases[] = {
      {FileCall::Open, 1, FileError::CannotOpenForWrite}, {FileCall::Fstat, 1, FileError::WriteFailed},
      {FileCall::Pwrite, 1, FileError::WriteFailed},      {FileCall::Pwrite, 2, FileError::WriteFailed},
      {FileCall::Fdatasync, 1, FileError::WriteFailed},   {FileCall::Pread, 1, FileError::WriteFailed},
      {FileCall::Pread, 2, FileError::WriteFailed},       {FileCall::Close, 1, FileError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(test::FileCallName(c.call)) + " #" + std::to_string(c.nth));
    const fs::path p = Write("inj.dsv", test::MakeFileBytes(test::MakeImage(9)));
    OpenResult r = OpenSaveFile(p.string());
    ASSERT_TRUE(r.save.has_value());
    test::FaultyFileOps ops(DefaultFileOps());
    ops.FailNth(c.call, c.nth, EIO);
    const FileProblem problem = Save(p, *r.save, 0, true, ops);
    EXPECT_EQ(problem.error, c.error) << problem.detail;
    if (c.call != FileCall::Open && c.error != FileError::None) {
      EXPECT_NE(problem.detail.find("Input/output error"), std::string::npos);
    }
  }
}

TEST_F(VerifiedWrite, ShortWritesAreFinished) {
  const fs::path p = Write("short.dsv", test::MakeFileBytes(test::MakeImage(10)));
  OpenResult r = OpenSaveFile(p.string());
  ASSERT_TRUE(r.save.has_value());
  r.save->image.Slot(0)[1000] ^= 0xFF;
  test::FaultyFileOps ops(DefaultFileOps());
  ops.LimitWrites(100);
  ASSERT_TRUE(Save(p, *r.save, 0, false, ops).ok());
  EXPECT_EQ(OpenSaveFile(p.string()).save->image, r.save->image);
}

// A real failing write: the file-size limit applies to the write position, so
// an in-place overwrite of slot 2, which crosses byte 4096, fails with EFBIG
// part way. The old bytes go back (they never had to change past 4096), or,
// with a version store, the version cannot be written either and nothing is.
TEST_F(VerifiedWrite, SizeLimitStopIsUndone) {
  for (const bool keepVersion : {false, true}) {
    SCOPED_TRACE(keepVersion ? "with a version store" : "without versions");
    test::Session s(dir, keepVersion ? "limit-versions.dsv" : "limit.dsv");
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
TEST_F(VerifiedWrite, ReadBackAfterSyncAndDrop) {
  test::Session s(dir);
  test::FaultyFileOps ops(DefaultFileOps());
  std::vector<FileCall> calls;
  ops.BeforeCall([&](FileCall call) { calls.push_back(call); });
  SaveRequest request;
  request.writeCommon = true;
  ASSERT_TRUE(SaveSlot(s.path.string(), s.opened.baseline, s.opened.image, request, ops).problem.ok());
  const auto lastWrite = std::find(calls.rbegin(), calls.rend(), FileCall::Pwrite).base();
  const std::vector<FileCall> after(lastWrite, calls.end());
  const std::vector<FileCall> expected = {FileCall::Fdatasync, FileCall::Fadvise, FileCall::Pread, FileCall::Pread,
                                          FileCall::Close};
  EXPECT_EQ(after, expected);
}

// The advice must really leave the written bytes uncached, or the read-back
// compares the memory just written with itself: the system drops only whole
// pages, and a slot lies inside pages it does not fill.
class ResidencyAfterAdvice : public FileOps {
 public:
  int Fadvise(int fd, off_t offset, off_t length, int advice) override {
    const int result = FileOps::Fadvise(fd, offset, length, advice);
    struct ::stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size == 0) return result;
    void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return result;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(static_cast<size_t>((st.st_size + page - 1) / page));
    if (::mincore(map, static_cast<size_t>(st.st_size), resident.data()) == 0) {
      residency.push_back(resident);
      advised.push_back({advice, st.st_size});
    }
    ::munmap(map, static_cast<size_t>(st.st_size));
    return result;
  }
  struct Advice {
    int advice;
    off_t fileSize;
  };
  std::vector<std::vector<unsigned char>> residency;
  std::vector<Advice> advised;  // beside each residency: what was advised, on a file of what size
};

// Whether advice to drop a file's synced pages is taken where the file lies:
// cached data that cannot be dropped (a file system held in memory) says
// nothing about the advice.
bool AdviceDropsPages(const fs::path& path) {
  ResidencyAfterAdvice probe;
  const int fd = probe.Open(path.string(), O_RDONLY);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;  // dirty pages are never dropped
  (void)probe.Fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  probe.Close(fd);
  return synced && !probe.residency.empty() &&
         std::count(probe.residency[0].begin(), probe.residency[0].end(), 0) != 0;
}

TEST_F(VerifiedWrite, ReadBackFindsTheWrittenPagesUncached) {
  test::Session s(dir);
  if (!AdviceDropsPages(s.path)) GTEST_SKIP() << "this file system keeps its pages however advised";
  // The file as one write leaves it cached: in folios of more than a page
  // where the system makes them, as after an emulator's write or a cold
  // read, which advice on the slot's pages alone does not drop.
  {
    const int fd = ::open(s.path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, s.original.data(), s.original.size(), 0), static_cast<ssize_t>(s.original.size()));
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
  }
  ResidencyAfterAdvice ops;
  SaveRequest request;
  request.writeCommon = true;
  ASSERT_TRUE(SaveSlot(s.path.string(), s.opened.baseline, s.opened.image, request, ops).problem.ok());
  ASSERT_EQ(ops.residency.size(), 1u);  // the whole file, before the slot and the common block are read back
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t slot = SlotFileOffset(s.opened.baseline.imageOffset, 0);
  const auto& afterSlot = ops.residency[0];
  for (std::size_t at = slot / page; at * page < slot + kSlotSize; ++at)
    EXPECT_EQ(afterSlot[at] & 1, 0) << "page " << at << " of the slot is still cached";
}

// A kept version is compared with what the device holds as well: after its
// sync, and before it is read in again to compare, none of its pages is
// cached. Both ways a version is written: as a new file, and over the file a
// pruned one left.
TEST_F(VerifiedWrite, KeptVersionReadBackFindsItsPagesUncached) {
  test::Session s(dir);
  if (!AdviceDropsPages(s.path)) GTEST_SKIP() << "this file system keeps its pages however advised";
  struct CountingSpares : ResidencyAfterAdvice {
    int Open(const std::string& path, int flags) override {
      const int fd = ResidencyAfterAdvice::Open(path, flags);
      if (fd >= 0 && path.ends_with("/.spare")) ++spareOpens;
      return fd;
    }
    int spareOpens = 0;
  } ops;
  VersionStore store((dir / "state").string(), ops);
  const int saves = static_cast<int>(kVersionsKept) + 3;
  for (int n = 0; n < saves; ++n) {
    SCOPED_TRACE("save " + std::to_string(n + 1));
    ops.residency.clear();
    ops.advised.clear();
    SaveRequest request;
    request.versions = &store;
    const SaveOutcome out = SaveSlot(s.path.string(), s.opened.baseline, s.opened.image, request, ops);
    ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
    ASSERT_TRUE(out.kept.has_value());
    int dropped = 0;
    for (std::size_t i = 0; i < ops.advised.size(); ++i) {
      // A version's file holds the save and its header: larger than the save.
      if (ops.advised[i].advice != POSIX_FADV_DONTNEED || ops.advised[i].fileSize <= static_cast<off_t>(s.original.size()))
        continue;
      ++dropped;
      EXPECT_EQ(std::count(ops.residency[i].begin(), ops.residency[i].end(), 0),
                static_cast<std::ptrdiff_t>(ops.residency[i].size()))
          << "pages of the version are still cached when it is read back";
    }
    EXPECT_EQ(dropped, 1) << "the version was not dropped from the cache once before its read-back";
    s.Open();
  }
  EXPECT_GT(ops.spareOpens, 0) << "no save wrote over a pruned version's file";
}

}  // namespace
}  // namespace kestrow
