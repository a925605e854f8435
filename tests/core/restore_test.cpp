// Putting a kept version back: byte for byte over the file (cut or grown),
// the current file kept first so that a restore is undone by another, a
// damaged version refused, another file under the name refused until the
// caller says so, a missing file made anew.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

class Restoring : public testing::Test {
 protected:
  // The store holds `bytes` as the one version of p.
  KeptVersion KeepOne(const fs::path& p, const Bytes& bytes) {
    const KeepResult kept = store.Keep(p.string(), bytes);
    if (!kept.version) throw std::runtime_error(kept.error);
    return store.List(p.string()).versions.at(0);
  }

  test::TempDir dir;
  VersionStore store{(dir / "state").string()};
};

// A restore writes the version over the file byte for byte, cutting or
// growing it, and keeps what it overwrites, so that it can be undone.
TEST_F(Restoring, WritesVersionKeepsOverwritten) {
  struct Case {
    const char* name;
    std::size_t oldSize, newSize;
  };
  for (const Case& c : {Case{"same_size", 8192, 8192}, Case{"cut", 8346, 8192}, Case{"grown", 8192, 8346}}) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir / (std::string(c.name) + ".sav");
    const Bytes now = test::MakeFileBytes(test::MakeImage(57), c.oldSize, c.oldSize == 8346 ? 154 : 0, 58);
    const Bytes restored = test::MakeFileBytes(test::MakeImage(59), c.newSize, c.newSize == 8346 ? 154 : 0, 60);
    test::WriteFile(p, now);
    const KeptVersion version = KeepOne(p, restored);
    const RestoreOutcome out = RestoreVersion(p.string(), store, version, RestoreRequest{});
    ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
    EXPECT_EQ(out.state, WriteState::Written);
    EXPECT_FALSE(out.created);
    EXPECT_EQ(test::ReadFile(p), restored);
    ASSERT_TRUE(out.kept.has_value());
    EXPECT_EQ(test::KeptBytes(*out.kept), now);

    // Undoing the restore is one more restore.
    const std::vector<KeptVersion> versions = store.List(p.string()).versions;
    ASSERT_EQ(versions.size(), 2u);
    ASSERT_TRUE(RestoreVersion(p.string(), store, versions[0], RestoreRequest{}).problem.ok());
    EXPECT_EQ(test::ReadFile(p), now);
    EXPECT_EQ(store.List(p.string()).versions.size(), 3u);
  }
}

// A damaged version is never written; the file and the history stay.
TEST_F(Restoring, DamagedVersionIsRefused) {
  const fs::path p = dir / "damaged.dsv";
  const Bytes now = test::MakeFileBytes(test::MakeImage(84));
  test::WriteFile(p, now);
  KeptVersion version = KeepOne(p, test::MakeFileBytes(test::MakeImage(85)));
  Bytes bytes = test::ReadFile(version.file);
  bytes[40] ^= 4;
  test::WriteFile(version.file, bytes);
  // Damaged after it was listed, too: the bytes are checked again when read.
  const RestoreOutcome out = RestoreVersion(p.string(), store, version, RestoreRequest{});
  EXPECT_EQ(out.problem.error, FileError::VersionDamaged);
  EXPECT_EQ(out.state, WriteState::Untouched);
  EXPECT_EQ(test::ReadFile(p), now);
  ASSERT_EQ(store.List(p.string()).versions.size(), 1u);
  EXPECT_TRUE(store.List(p.string()).versions[0].damaged());
}

// The window names the file it opened: a file moved over the name since is
// written only when the caller says so; a missing one is made anew.
TEST_F(Restoring, OtherFileRefusedMissingOneMade) {
  const fs::path p = dir / "opened.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(86)));
  struct ::stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  const Bytes restored = test::MakeFileBytes(test::MakeImage(87));
  const KeptVersion version = KeepOne(p, restored);

  const Bytes other = test::MakeFileBytes(test::MakeImage(88));
  test::WriteFile(dir / "other.dsv", other);
  fs::rename(dir / "other.dsv", p);
  RestoreRequest request;
  request.expected = IdentityOf(st);
  RestoreOutcome out = RestoreVersion(p.string(), store, version, request);
  EXPECT_EQ(out.problem.error, FileError::FileChanged);
  EXPECT_EQ(out.change.change, FileChange::Replaced);
  EXPECT_EQ(test::ReadFile(p), other);
  request.allowOtherFile = true;
  out = RestoreVersion(p.string(), store, version, request);
  ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
  EXPECT_EQ(test::ReadFile(p), restored);

  fs::remove(p);
  request.allowOtherFile = false;
  out = RestoreVersion(p.string(), store, version, request);
  ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
  EXPECT_TRUE(out.created);
  EXPECT_FALSE(out.kept.has_value()) << "an empty file made just now is not kept";
  EXPECT_EQ(test::ReadFile(p), restored);
}

// A folder, a link that leads nowhere and a file larger than a save are refused.
TEST_F(Restoring, OnlyRegularFileOfSaveSize) {
  const Bytes restored = test::MakeFileBytes(test::MakeImage(89));
  const KeptVersion version = KeepOne(dir / "x.dsv", restored);
  fs::create_directory(dir / "folder.dsv");
  fs::create_symlink(dir / "nowhere", dir / "dangling.dsv");
  test::WriteFile(dir / "big.dsv", Bytes(kMaxFileSize + 1, 7));
  struct Case {
    const char* name;
    FileError error;
  };
  for (const Case& c : {Case{"folder.dsv", FileError::FileChanged}, Case{"dangling.dsv", FileError::FileChanged},
                        Case{"big.dsv", FileError::Unsupported}}) {
    SCOPED_TRACE(c.name);
    const RestoreOutcome out = RestoreVersion((dir / c.name).string(), store, version, RestoreRequest{});
    EXPECT_EQ(out.problem.error, c.error) << out.problem.detail;
    EXPECT_EQ(out.state, WriteState::Untouched);
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(fs::file_size(dir / "big.dsv"), kMaxFileSize + 1);
}

}  // namespace
}  // namespace kestrow
