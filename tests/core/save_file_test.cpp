#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

struct OffsetCase {
  const char* name;
  std::uint64_t size;
  std::size_t offset;
};

class ImageOffset : public testing::TestWithParam<OffsetCase> {};

TEST_P(ImageOffset, FromLastComponentAndSize) {
  EXPECT_EQ(ImageOffsetFor(GetParam().name, GetParam().size), GetParam().offset)
      << GetParam().name << " " << GetParam().size;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ImageOffset,
    testing::Values(OffsetCase{"game.sav", 8346, 154}, OffsetCase{"GAME.SAV", 8346, 154},
                    OffsetCase{"/a/b/Game.Sav", 8346, 154}, OffsetCase{"game.sav", 8192, 0},
                    OffsetCase{"game.sav", 8347, 0}, OffsetCase{"game.dsv", 8346, 0}, OffsetCase{"game", 8346, 0},
                    OffsetCase{"/dir.sav/game", 8346, 0}, OffsetCase{"game.sav.bak", 8346, 0},
                    OffsetCase{"game.savx", 8346, 0}, OffsetCase{".sav", 8346, 154}));

TEST(FileExtension, LastComponentOnly) {
  EXPECT_EQ(FileExtension("/x.y/z"), "");
  EXPECT_EQ(FileExtension("/x/z.tar.gz"), ".gz");
  EXPECT_EQ(FileExtension("z."), ".");
  EXPECT_EQ(FileExtension(""), "");
}

class SaveFileTest : public testing::Test {
 protected:
  test::TempDir dir;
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
};

struct RejectCase {
  const char* name;
  std::size_t size;
  bool breakHeader;
  bool slot1, slot2;
  FileError error;
};

class OpenRejects : public SaveFileTest, public testing::WithParamInterface<RejectCase> {};

TEST_P(OpenRejects, WithTheEditorsMessage) {
  const RejectCase& c = GetParam();
  SaveImage image = test::MakeImage(1, c.slot1, c.slot2);
  if (c.breakHeader) image.header[7] = 'm';
  const fs::path p = Write("f.sav", test::MakeFileBytes(image, c.size));
  const OpenResult r = OpenSaveFile(p.string());
  EXPECT_FALSE(r.save.has_value());
  EXPECT_EQ(r.problem.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenRejects,
    testing::Values(RejectCase{"empty", 0, false, true, true, FileError::Unsupported},
                    RejectCase{"size8191", 8191, false, true, true, FileError::Unsupported},
                    RejectCase{"size524289", 524289, false, true, true, FileError::Unsupported},
                    RejectCase{"header", 8192, true, true, true, FileError::BadHeader},
                    RejectCase{"noSlot", 8192, false, false, false, FileError::NoSlot}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFileTest, MissingDirectoryAndFifoAreUnsupported) {
  EXPECT_EQ(OpenSaveFile((dir / "missing.sav").string()).problem.error, FileError::Unsupported);
  fs::create_directory(dir / "d.sav");
  EXPECT_EQ(OpenSaveFile((dir / "d.sav").string()).problem.error, FileError::Unsupported);
  ASSERT_EQ(mkfifo((dir / "p.sav").c_str(), 0600), 0);
  EXPECT_EQ(OpenSaveFile((dir / "p.sav").string()).problem.error, FileError::Unsupported);
  EXPECT_EQ(OpenSaveFile("").problem.error, FileError::Unsupported);
}

TEST_F(SaveFileTest, SizeLimitsAreInclusive) {
  for (const std::size_t size : {std::size_t{8192}, std::size_t{524288}}) {
    const SaveImage image = test::MakeImage(3);
    const fs::path p = Write("limit.dsv", test::MakeFileBytes(image, size));
    const OpenResult r = OpenSaveFile(p.string());
    ASSERT_TRUE(r.save.has_value()) << size << ": " << r.problem.detail;
    EXPECT_EQ(r.save->image, image);
    EXPECT_EQ(r.save->baseline.fileSize, size);
  }
}

TEST_F(SaveFileTest, PrefixedSavIsReadAtOffset154) {
  const SaveImage image = test::MakeImage(4, false, true);
  const fs::path p = Write("Game.SAV", test::MakeFileBytes(image, 8346, 154));
  const OpenResult r = OpenSaveFile(p.string());
  ASSERT_TRUE(r.save.has_value()) << r.problem.detail;
  EXPECT_EQ(r.save->baseline.imageOffset, 154u);
  EXPECT_EQ(r.save->image, image);
  EXPECT_FALSE(r.save->present[0]);
  EXPECT_TRUE(r.save->present[1]);
  EXPECT_EQ(r.save->FirstPresentSlot(), 1u);
}

TEST_F(SaveFileTest, OpenGivesTheOwnerWritePermissionEvenWhenRejected) {
  SaveImage bad = test::MakeImage(5);
  bad.header[0] = 'k';
  for (const bool valid : {true, false}) {
    const fs::path p = Write(valid ? "ro.sav" : "robad.sav", test::MakeFileBytes(valid ? test::MakeImage(5) : bad));
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    (void)OpenSaveFile(p.string());
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << p;
  }
}

// Saving slot 2 of a prefixed .sav writes exactly its 2272 bytes at 2506, and
// with the common block also 48 bytes at 186; nothing else of the file changes.
TEST_F(SaveFileTest, SaveWritesOnlyTheSlotAndOptionallyTheCommonBlock) {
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

TEST_F(SaveFileTest, SaveRefusesAFileThatNoLongerQualifies) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    FileError error;
  };
  const Case cases[] = {
      {"deleted", [](const fs::path& p) { fs::remove(p); }, FileError::FileChanged},
      {"truncated", [](const fs::path& p) { fs::resize_file(p, 8191); }, FileError::FileChanged},
      {"grown", [](const fs::path& p) { fs::resize_file(p, 524289); }, FileError::FileChanged},
      {"directory",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       FileError::FileChanged},
  };
  for (const Case& c : cases) {
    const fs::path p = Write(std::string(c.what) + ".dsv", test::MakeFileBytes(test::MakeImage(7)));
    OpenResult r = OpenSaveFile(p.string());
    ASSERT_TRUE(r.save.has_value());
    c.change(p);
    const auto sizeBefore = fs::is_regular_file(p) ? fs::file_size(p) : 0;
    const FileProblem problem = Save(p, *r.save, 0, true);
    EXPECT_EQ(problem.error, c.error) << c.what << ": " << problem.detail;
    EXPECT_NE(problem.error, FileError::None);
    if (fs::is_regular_file(p)) {
      EXPECT_EQ(fs::file_size(p), sizeBefore) << c.what;
    }
  }
}

TEST_F(SaveFileTest, SaveOfAShrunkPrefixedSavIsRefused) {
  // A .sav that lost its prefix since the open holds its image elsewhere now:
  // it is not the file that was read, and is written neither at the old
  // offset nor at the new one.
  const SaveImage image = test::MakeImage(8);
  const fs::path p = Write("x.sav", test::MakeFileBytes(image, 8346, 154));
  OpenResult r = OpenSaveFile(p.string());
  ASSERT_TRUE(r.save.has_value());
  const Bytes replacement = test::MakeFileBytes(image, 8192, 0);
  test::WriteFile(p, replacement);
  r.save->image.Slot(0)[100] ^= 0xFF;
  EXPECT_EQ(Save(p, *r.save, 0, false).error, FileError::FileChanged);
  EXPECT_EQ(test::ReadFile(p), replacement);
}

// Fails the n-th call of the given kind, with the given errno.
class FailingOps : public FileOps {
 public:
  enum Kind { kOpen, kPread, kPwrite, kSync, kClose, kFstat };
  FailingOps(Kind kind, int nth, int err) : kind_(kind), nth_(nth), err_(err) {}
  int Open(const std::string& p, int f) override { return Fail(kOpen) ? -1 : FileOps::Open(p, f); }
  int Fstat(int fd, struct ::stat* st) override { return Fail(kFstat) ? -1 : FileOps::Fstat(fd, st); }
  ssize_t Pread(int fd, void* b, size_t n, off_t o) override { return Fail(kPread) ? -1 : FileOps::Pread(fd, b, n, o); }
  ssize_t Pwrite(int fd, const void* b, size_t n, off_t o) override {
    if (kind_ == kPwrite && short_) return FileOps::Pwrite(fd, b, n > 100 ? 100 : n, o);
    return Fail(kPwrite) ? -1 : FileOps::Pwrite(fd, b, n, o);
  }
  int Fdatasync(int fd) override { return Fail(kSync) ? -1 : FileOps::Fdatasync(fd); }
  int Close(int fd) override {
    const int r = FileOps::Close(fd);
    return Fail(kClose) ? -1 : r;
  }
  bool short_ = false;

 private:
  bool Fail(Kind k) {
    if (k != kind_ || ++count_ != nth_) return false;
    errno = err_;
    return true;
  }
  Kind kind_;
  int nth_, count_ = 0, err_;
};

TEST_F(SaveFileTest, EveryFailingCallOfTheSaveIsReported) {
  struct Case {
    FailingOps::Kind kind;
    int nth;
    FileError error;
  };
  // The first pread compares the file with what was read, the later ones
  // read the written bytes back. A close after the bytes were synced and read
  // back changes nothing the save has confirmed, and is no failure.
  const Case cases[] = {
      {FailingOps::kOpen, 1, FileError::CannotOpenForWrite}, {FailingOps::kFstat, 1, FileError::WriteFailed},
      {FailingOps::kPwrite, 1, FileError::WriteFailed},      {FailingOps::kPwrite, 2, FileError::WriteFailed},
      {FailingOps::kSync, 1, FileError::WriteFailed},        {FailingOps::kPread, 1, FileError::WriteFailed},
      {FailingOps::kPread, 2, FileError::WriteFailed},       {FailingOps::kClose, 1, FileError::None},
  };
  for (const Case& c : cases) {
    const fs::path p = Write("inj.dsv", test::MakeFileBytes(test::MakeImage(9)));
    OpenResult r = OpenSaveFile(p.string());
    ASSERT_TRUE(r.save.has_value());
    FailingOps ops(c.kind, c.nth, EIO);
    const FileProblem problem = Save(p, *r.save, 0, true, ops);
    EXPECT_EQ(problem.error, c.error) << c.kind << "/" << c.nth;
    if (c.kind != FailingOps::kOpen && c.error != FileError::None) {
      EXPECT_NE(problem.detail.find("Input/output error"), std::string::npos);
    }
  }
}

TEST_F(SaveFileTest, ShortWritesAreFinished) {
  const fs::path p = Write("short.dsv", test::MakeFileBytes(test::MakeImage(10)));
  OpenResult r = OpenSaveFile(p.string());
  ASSERT_TRUE(r.save.has_value());
  r.save->image.Slot(0)[1000] ^= 0xFF;
  FailingOps ops(FailingOps::kPwrite, 0, 0);
  ops.short_ = true;
  ASSERT_TRUE(Save(p, *r.save, 0, false, ops).ok());
  EXPECT_EQ(OpenSaveFile(p.string()).save->image, r.save->image);
}

TEST_F(SaveFileTest, ReadFailureAfterTheSizeCheckIsReported) {
  const fs::path p = Write("rf.dsv", test::MakeFileBytes(test::MakeImage(11)));
  FailingOps ops(FailingOps::kPread, 1, EIO);
  const OpenResult r = OpenSaveFile(p.string(), ops);
  EXPECT_FALSE(r.save.has_value());
  EXPECT_EQ(r.problem.error, FileError::ReadFailed);
  EXPECT_NE(r.problem.detail.find("Input/output error"), std::string::npos);
}

// A real failing write: the file-size limit applies to the write position, so
// an in-place overwrite beyond it fails with EFBIG.
TEST_F(SaveFileTest, WriteBeyondTheFileSizeLimitFails) {
  const fs::path p = Write("limit.dsv", test::MakeFileBytes(test::MakeImage(12)));
  OpenResult r = OpenSaveFile(p.string());
  ASSERT_TRUE(r.save.has_value());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {
      4096, 4096
    };
    setrlimit(RLIMIT_FSIZE, &lim);
    // Slot 2 crosses byte 4096: part of it goes out, then the rest is refused
    // and what went out is put back.
    r.save->image.Slot(1)[2000] ^= 0xFF;
    SaveRequest request;
    request.slot = 1;
    const SaveOutcome out = SaveSlot(p.string(), r.save->baseline, r.save->image, request);
    _exit(out.problem.error == FileError::WriteFailed &&
                  out.problem.detail.find("File too large") != std::string::npos &&
                  out.state == WriteState::RolledBack
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kestrow
