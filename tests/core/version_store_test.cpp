// The kept versions: where they go, who may read them, how many stay, and
// that a restore puts the bytes back and can itself be undone.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fields/hero_name.h"
#include "fields/progress.h"
#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0) throw std::runtime_error("lstat " + p.string());
  return st.st_mode & 07777;
}

// Sets the process umask for the scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

// Sets (or unsets, with nullptr) an environment variable for the scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class VersionStoreTest : public testing::Test {
 protected:
  // A save at dir/name, opened and with money changed in slot 1.
  OpenedSave Open(const fs::path& p) {
    OpenResult r = OpenSaveFile(p.string());
    if (!r.problem.ok()) throw std::runtime_error(r.problem.FullText());
    return std::move(*r.save);
  }
  SaveOutcome SaveMoney(const fs::path& p, OpenedSave& s, std::uint32_t money, VersionStore& store) {
    WriteMoney(s.image.Slot(0), money);
    SaveRequest request;
    request.versions = &store;
    return SaveSlot(p.string(), s.baseline, s.image, request);
  }

  test::TempDir dir;
};

TEST_F(VersionStoreTest, TheRootFollowsXdgStateHomeThenHome) {
  {
    EnvVar state("XDG_STATE_HOME", "/state/here/");
    EXPECT_EQ(VersionStore::DefaultRoot(), "/state/here/kestrowmanda");
  }
  {
    // A relative XDG_STATE_HOME is to be ignored.
    EnvVar state("XDG_STATE_HOME", "relative");
    EnvVar home("HOME", "/home/player");
    EXPECT_EQ(VersionStore::DefaultRoot(), "/home/player/.local/state/kestrowmanda");
  }
  EnvVar state("XDG_STATE_HOME", nullptr);
  EnvVar home("HOME", nullptr);
  const std::string root = VersionStore::DefaultRoot();
  EXPECT_TRUE(root.empty() || root.ends_with("/.local/state/kestrowmanda")) << root;
}

// Each save keeps the file as it was; the newest kVersionsKept stay, newest
// first, in the order they were kept even within one second.
TEST_F(VersionStoreTest, KeepsTheFileBeforeEachSaveAndOnlyTheNewestTwenty) {
  const fs::path p = dir / "twenty.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(51)));
  VersionStore store((dir / "state").string());
  OpenedSave s = Open(p);
  std::vector<Bytes> before;
  for (std::uint32_t money = 1; money <= kVersionsKept + 1; ++money) {
    before.push_back(test::ReadFile(p));
    const SaveOutcome out = SaveMoney(p, s, money, store);
    ASSERT_TRUE(out.problem.ok()) << out.problem.FullText();
    ASSERT_TRUE(out.keptVersion.has_value());
    EXPECT_EQ(test::ReadFile(*out.keptVersion), before.back());
  }
  const std::vector<KeptVersion> versions = store.List(p.string());
  ASSERT_EQ(versions.size(), kVersionsKept);
  // The first version (money as made) is gone; the newest holds money 20.
  for (std::size_t i = 0; i < versions.size(); ++i) {
    SCOPED_TRACE(i);
    std::string error;
    EXPECT_EQ(store.Read(versions[i], error), before[kVersionsKept - i]);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(versions[i].isSave);
    EXPECT_EQ(versions[i].size, 8192u);
    ASSERT_TRUE(versions[i].slots[0].present);
    EXPECT_EQ(versions[i].slots[0].money, kVersionsKept - i);
    if (i > 0) {
      EXPECT_LT(versions[i].file, versions[i - 1].file);
    }
  }
  const auto files = std::distance(fs::directory_iterator(fs::path(versions[0].file).parent_path()),
                                   fs::directory_iterator());
  EXPECT_EQ(files, static_cast<long>(kVersionsKept + 1)) << "20 versions and the file naming the save";
}

TEST_F(VersionStoreTest, ASummaryGivesHeroTimeAndMoneyOfEachPresentSlot) {
  SaveImage image = test::MakeImage(52, true, false);
  WriteMoney(image.Slot(0), 123456);
  WriteHours(image.Slot(0), 12);
  WriteMinutes(image.Slot(0), 34);
  HeroName name{};
  name[0] = 1;
  WriteHeroName(image.Slot(0), name);
  const Bytes file = test::MakeFileBytes(image, 8346, 154);
  bool isSave = false;
  const auto slots = SummarizeSave("x.SAV", file, &isSave);
  EXPECT_TRUE(isSave);
  EXPECT_TRUE(slots[0].present);
  EXPECT_EQ(slots[0].money, 123456u);
  EXPECT_EQ(slots[0].hours, 12u);
  EXPECT_EQ(slots[0].minutes, 34u);
  EXPECT_EQ(slots[0].heroName, HeroNameText(name));
  EXPECT_FALSE(slots[1].present);
  // Read at the wrong offset, the same bytes hold no save.
  SummarizeSave("x.dsv", file, &isSave);
  EXPECT_FALSE(isSave);
  SummarizeSave("x.sav", Bytes(100), &isSave);
  EXPECT_FALSE(isSave);
}

// Versions hold the user's game: nobody else may read them, whatever the
// save's own mode and the umask say.
TEST_F(VersionStoreTest, FoldersAre0700AndFiles0600WhateverTheSaveAndUmask) {
  for (const mode_t saveMode : {mode_t{0644}, mode_t{0444}}) {
    SCOPED_TRACE(saveMode);
    Umask mask(0);
    const fs::path p = dir / ("mode" + std::to_string(saveMode) + ".dsv");
    test::WriteFile(p, test::MakeFileBytes(test::MakeImage(53)));
    ASSERT_EQ(chmod(p.c_str(), saveMode), 0);
    const fs::path root = dir / "new" / "parents" / "kestrowmanda";
    VersionStore store(root.string());
    OpenedSave s = Open(p);
    const SaveOutcome out = SaveMoney(p, s, 7, store);
    ASSERT_TRUE(out.problem.ok()) << out.problem.FullText();
    const fs::path version = *out.keptVersion;
    EXPECT_EQ(ModeOf(version), 0600u);
    EXPECT_EQ(ModeOf(version.parent_path() / "path"), 0600u);
    EXPECT_EQ(ModeOf(version.parent_path()), 0700u);
    EXPECT_EQ(ModeOf(root), 0700u);
    EXPECT_EQ(ModeOf(dir / "new" / "parents"), 0700u);
    EXPECT_EQ(ModeOf(dir / "new"), 0700u);
  }
}

TEST_F(VersionStoreTest, TheStoresOwnFoldersLoseWiderModes) {
  const fs::path p = dir / "wide.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(54)));
  const fs::path parent = dir / "shared";
  fs::create_directories(parent / "kestrowmanda");
  ASSERT_EQ(chmod((parent / "kestrowmanda").c_str(), 0777), 0);
  ASSERT_EQ(chmod(parent.c_str(), 0755), 0);
  VersionStore store((parent / "kestrowmanda").string());
  OpenedSave s = Open(p);
  const SaveOutcome first = SaveMoney(p, s, 1, store);
  ASSERT_TRUE(first.problem.ok()) << first.problem.FullText();
  const fs::path folder = fs::path(*first.keptVersion).parent_path();
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(SaveMoney(p, s, 2, store).problem.ok());
  EXPECT_EQ(ModeOf(parent / "kestrowmanda"), 0700u);
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(parent), 0755u) << "a folder that is not the store's own is left alone";
}

// One file reached by two names (a link) has one history.
TEST_F(VersionStoreTest, ALinkAndItsTargetShareTheirVersions) {
  const fs::path p = dir / "target.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(55)));
  fs::create_symlink(p, dir / "link.dsv");
  VersionStore store((dir / "state").string());
  OpenedSave viaLink = Open(dir / "link.dsv");
  ASSERT_TRUE(SaveMoney(dir / "link.dsv", viaLink, 1, store).problem.ok());
  ASSERT_EQ(store.List(p.string()).size(), 1u);
  EXPECT_EQ(store.List((dir / "link.dsv").string()).size(), 1u);
  EXPECT_TRUE(store.List((dir / "other.dsv").string()).empty());
}

// A store that cannot be written into stops the save before its first byte.
// A regular file where the store's parent should be works as root, too.
TEST_F(VersionStoreTest, AStoreThatCannotBeWrittenStopsTheSave) {
  const fs::path p = dir / "nostore.dsv";
  const Bytes original = test::MakeFileBytes(test::MakeImage(56));
  test::WriteFile(p, original);
  test::WriteFile(dir / "state-file", Bytes(3));
  EnvVar state("XDG_STATE_HOME", (dir / "state-file").c_str());
  VersionStore store(VersionStore::DefaultRoot());
  OpenedSave s = Open(p);
  const SaveOutcome out = SaveMoney(p, s, 9, store);
  EXPECT_EQ(out.problem.error, FileError::VersionNotKept);
  EXPECT_EQ(out.problem.message, kMsgVersionNotKept);
  EXPECT_NE(out.problem.detail.find("Not a directory"), std::string::npos) << out.problem.detail;
  EXPECT_EQ(out.state, WriteState::Untouched);
  EXPECT_FALSE(out.keptVersion.has_value());
  EXPECT_EQ(test::ReadFile(p), original);
  EXPECT_EQ(test::ReadFile(dir / "state-file"), Bytes(3));

  // Without a store the same save goes through.
  SaveRequest request;
  EXPECT_TRUE(SaveSlot(p.string(), s.baseline, s.image, request).problem.ok());
}

// A restore writes the version over the file byte for byte, cutting or
// growing it, and keeps what it overwrites, so that it can be undone.
TEST_F(VersionStoreTest, WriteWholeFileRestoresAndKeepsWhatItOverwrites) {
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
    VersionStore store((dir / "state").string());
    const SaveOutcome out = WriteWholeFile(p.string(), restored, &store);
    ASSERT_TRUE(out.problem.ok()) << out.problem.FullText();
    EXPECT_EQ(out.state, WriteState::Written);
    EXPECT_EQ(test::ReadFile(p), restored);
    ASSERT_TRUE(out.keptVersion.has_value());
    EXPECT_EQ(test::ReadFile(*out.keptVersion), now);

    // Undoing the restore is one more restore.
    const std::vector<KeptVersion> versions = store.List(p.string());
    ASSERT_EQ(versions.size(), 1u);
    std::string error;
    ASSERT_TRUE(WriteWholeFile(p.string(), store.Read(versions[0], error), &store).problem.ok());
    EXPECT_EQ(test::ReadFile(p), now);
    EXPECT_EQ(store.List(p.string()).size(), 2u);
  }
}

}  // namespace
}  // namespace kestrow
