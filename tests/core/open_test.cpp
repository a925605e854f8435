// Opening a save: where its image sits in the file, which files are refused
// and with what, what the open does to the file's mode, and a file that
// changes or fails while it is read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "faulty_file_ops.h"
#include "fixtures.h"
#include "storage/save_file.h"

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

// "/a/b/Game.Sav", 8346 -> "a_b_Game_Sav_8346".
std::string OffsetCaseName(const testing::TestParamInfo<OffsetCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    if (!(name.empty() && *p == '/')) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name + "_" + std::to_string(info.param.size);
}

INSTANTIATE_TEST_SUITE_P(
    , ImageOffset,
    testing::Values(OffsetCase{"game.sav", 8346, 154}, OffsetCase{"GAME.SAV", 8346, 154},
                    OffsetCase{"/a/b/Game.Sav", 8346, 154}, OffsetCase{"game.sav", 8192, 0},
                    OffsetCase{"game.sav", 8347, 0}, OffsetCase{"game.dsv", 8346, 0}, OffsetCase{"game", 8346, 0},
                    OffsetCase{"/dir.sav/game", 8346, 0}, OffsetCase{"game.sav.bak", 8346, 0},
                    OffsetCase{"game.savx", 8346, 0}, OffsetCase{".sav", 8346, 154}),
    OffsetCaseName);

TEST(FileExtension, LastComponentOnly) {
  EXPECT_EQ(FileExtension("/x.y/z"), "");
  EXPECT_EQ(FileExtension("/x/z.tar.gz"), ".gz");
  EXPECT_EQ(FileExtension("z."), ".");
  EXPECT_EQ(FileExtension(""), "");
}

class Opening : public testing::Test {
 protected:
  test::TempDir dir;
  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir / name;
    test::WriteFile(p, bytes);
    return p;
  }
};

struct RejectCase {
  const char* name;
  std::size_t size;
  bool breakHeader;
  bool slot1, slot2;
  FileError error;
};

class OpenRejects : public Opening, public testing::WithParamInterface<RejectCase> {};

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
    , OpenRejects,
    testing::Values(RejectCase{"empty", 0, false, true, true, FileError::Unsupported},
                    RejectCase{"size8191", 8191, false, true, true, FileError::Unsupported},
                    RejectCase{"size524289", 524289, false, true, true, FileError::Unsupported},
                    RejectCase{"header", 8192, true, true, true, FileError::BadHeader},
                    RejectCase{"noSlot", 8192, false, false, false, FileError::NoSlot}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Opening, MissingDirectoryAndFifoAreUnsupported) {
  EXPECT_EQ(OpenSaveFile((dir / "missing.sav").string()).problem.error, FileError::Unsupported);
  fs::create_directory(dir / "d.sav");
  EXPECT_EQ(OpenSaveFile((dir / "d.sav").string()).problem.error, FileError::Unsupported);
  ASSERT_EQ(mkfifo((dir / "p.sav").c_str(), 0600), 0);
  EXPECT_EQ(OpenSaveFile((dir / "p.sav").string()).problem.error, FileError::Unsupported);
  EXPECT_EQ(OpenSaveFile("").problem.error, FileError::Unsupported);
}

TEST_F(Opening, SizeLimitsAreInclusive) {
  for (const std::size_t size : {std::size_t{8192}, std::size_t{524288}}) {
    const SaveImage image = test::MakeImage(3);
    const fs::path p = Write("limit.dsv", test::MakeFileBytes(image, size));
    const OpenResult r = OpenSaveFile(p.string());
    ASSERT_TRUE(r.save.has_value()) << size << ": " << r.problem.detail;
    EXPECT_EQ(r.save->image, image);
    EXPECT_EQ(r.save->baseline.fileSize, size);
  }
}

TEST_F(Opening, PrefixedSavIsReadAtOffset154) {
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

// The open gives the owner write permission to a save it will edit; a file
// it then refuses as no save keeps the mode it had.
TEST_F(Opening, OwnerMayWriteOnlyASave) {
  SaveImage bad = test::MakeImage(5);
  bad.header[0] = 'k';
  SaveImage empty = test::MakeImage(5, false, false);
  const struct {
    const char* name;
    test::Bytes bytes;
    mode_t after;
  } cases[] = {{"ro.sav", test::MakeFileBytes(test::MakeImage(5)), 0644},
               {"robad.sav", test::MakeFileBytes(bad), 0444},
               {"roempty.sav", test::MakeFileBytes(empty), 0444},
               {"roshort.sav", test::Bytes(100), 0444}};
  for (const auto& c : cases) {
    const fs::path p = Write(c.name, c.bytes);
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    (void)OpenSaveFile(p.string());
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.after) << p;
  }
}

// Inspecting leaves the mode as it is; opening to edit makes the file writable.
TEST_F(Opening, InspectKeepsModeEditMakesWritable) {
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

// A read that fails after the size check is reported with the system's words.
TEST_F(Opening, ReadFailureAfterSizeCheck) {
  const fs::path p = Write("rf.dsv", test::MakeFileBytes(test::MakeImage(11)));
  test::FaultyFileOps ops(DefaultFileOps());
  ops.FailNth(test::FileCall::Pread, 1, EIO);
  const OpenResult r = OpenSaveFile(p.string(), ops);
  EXPECT_FALSE(r.save.has_value());
  EXPECT_EQ(r.problem.error, FileError::ReadFailed);
  EXPECT_NE(r.problem.detail.find("Input/output error"), std::string::npos);
}

// The open itself takes the size first and reads afterwards; a file that
// changes in between is reported, not taken in part.
TEST(ChangedDuringOpen, BetweenTheSizeCheckAndTheRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    FileError error;
  };
  const Case cases[] = {
      {"truncated", [](const fs::path& p) { fs::resize_file(p, 100); }, FileError::ReadFailed},
      {"grown_past_524288", [](const fs::path& p) { fs::resize_file(p, 524289); }, FileError::ReadFailed},
      // The size decided the image offset: a prefixed .sav cut to 8192 bytes
      // would be read at 154 and later saved at 0, shifted by 154 bytes.
      {"cut_to_8192",
       [](const fs::path& p) {
         Bytes cut = test::ReadFile(p);
         cut.resize(8192);
         test::WriteFile(p, cut);
       },
       FileError::ReadFailed},
      {"deleted", [](const fs::path& p) { fs::remove(p); }, FileError::ReadFailed},
      {"replaced_by_directory",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       FileError::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path p = dir / "opening.sav";
    test::WriteFile(p, test::MakeFileBytes(test::MakeImage(32), 8346, 154));
    test::FaultyFileOps ops(DefaultFileOps());
    bool changed = false;
    ops.BeforeCall([&](test::FileCall call) {
      if (call == test::FileCall::Open && !changed) {
        changed = true;
        c.change(p);
      }
    });
    const OpenResult r = OpenSaveFile(p.string(), ops);
    EXPECT_TRUE(changed);
    EXPECT_EQ(r.problem.error, c.error) << r.problem.detail;
    EXPECT_NE(r.problem.error, FileError::None);
    EXPECT_FALSE(r.save.has_value());
    EXPECT_EQ(ops.OpenDescriptors(), 0);
  }
}

}  // namespace
}  // namespace kestrow
