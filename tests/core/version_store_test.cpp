// The kept versions: where they go, who may read them, how many stay, that
// the history grows only by success, and that damage is shown, not hidden.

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
#include "format/sha256.h"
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

class KeptVersions : public testing::Test {
 protected:
  // A save at dir/name, opened and with money changed in slot 1.
  OpenedSave Open(const fs::path& p) {
    OpenResult r = OpenSaveFile(p.string());
    if (!r.problem.ok()) throw std::runtime_error(r.problem.detail);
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

// The store's root follows XDG_STATE_HOME, then HOME.
TEST_F(KeptVersions, RootFollowsXdgStateHome) {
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
TEST_F(KeptVersions, NewestTwentyBeforeEachSave) {
  const fs::path p = dir / "twenty.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(51)));
  VersionStore store((dir / "state").string());
  OpenedSave s = Open(p);
  std::vector<Bytes> before;
  for (std::uint32_t money = 1; money <= kVersionsKept + 1; ++money) {
    before.push_back(test::ReadFile(p));
    const SaveOutcome out = SaveMoney(p, s, money, store);
    ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
    ASSERT_TRUE(out.kept.has_value());
    EXPECT_EQ(test::ReadFile(out.kept->file), before.back());
  }
  const std::vector<KeptVersion> versions = store.List(p.string()).versions;
  ASSERT_EQ(versions.size(), kVersionsKept);
  // The first version (money as made) is gone; the newest holds money 20.
  for (std::size_t i = 0; i < versions.size(); ++i) {
    SCOPED_TRACE(i);
    const VersionBytes read = store.Read(versions[i]);
    EXPECT_EQ(read.bytes, before[kVersionsKept - i]);
    EXPECT_EQ(read.damage, VersionDamage::None) << read.detail;
    EXPECT_EQ(versions[i].check, VersionCheck::Verified);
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
  EXPECT_EQ(files, static_cast<long>(2 * kVersionsKept + 1)) << "20 versions, their checks and the file naming the save";
}

// A summary gives the hero, the time and the money of each present slot.
TEST_F(KeptVersions, SummaryOfEachPresentSlot) {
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
TEST_F(KeptVersions, Folders0700Files0600) {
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
    ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
    const fs::path version = out.kept->file;
    EXPECT_EQ(ModeOf(version), 0600u);
    EXPECT_EQ(ModeOf(version.parent_path() / "path"), 0600u);
    EXPECT_EQ(ModeOf(version.parent_path()), 0700u);
    EXPECT_EQ(ModeOf(root), 0700u);
    EXPECT_EQ(ModeOf(dir / "new" / "parents"), 0700u);
    EXPECT_EQ(ModeOf(dir / "new"), 0700u);
  }
}

// The store's own folders lose wider modes; others are left as they are.
TEST_F(KeptVersions, OwnFoldersLoseWiderModes) {
  const fs::path p = dir / "wide.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(54)));
  const fs::path parent = dir / "shared";
  fs::create_directories(parent / "kestrowmanda");
  ASSERT_EQ(chmod((parent / "kestrowmanda").c_str(), 0777), 0);
  ASSERT_EQ(chmod(parent.c_str(), 0755), 0);
  VersionStore store((parent / "kestrowmanda").string());
  OpenedSave s = Open(p);
  const SaveOutcome first = SaveMoney(p, s, 1, store);
  ASSERT_TRUE(first.problem.ok()) << first.problem.detail;
  const fs::path folder = fs::path(first.kept->file).parent_path();
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(SaveMoney(p, s, 2, store).problem.ok());
  EXPECT_EQ(ModeOf(parent / "kestrowmanda"), 0700u);
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(parent), 0755u) << "a folder that is not the store's own is left alone";
}

// One file reached by two names (a link) has one history.
TEST_F(KeptVersions, LinkAndTargetShareVersions) {
  const fs::path p = dir / "target.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(55)));
  fs::create_symlink(p, dir / "link.dsv");
  VersionStore store((dir / "state").string());
  OpenedSave viaLink = Open(dir / "link.dsv");
  ASSERT_TRUE(SaveMoney(dir / "link.dsv", viaLink, 1, store).problem.ok());
  ASSERT_EQ(store.List(p.string()).versions.size(), 1u);
  EXPECT_EQ(store.List((dir / "link.dsv").string()).versions.size(), 1u);
  EXPECT_TRUE(store.List((dir / "other.dsv").string()).versions.empty());
}

// A store that cannot be written into stops the save before its first byte.
// A regular file where the store's parent should be works as root, too.
TEST_F(KeptVersions, UnwritableStoreStopsSave) {
  const fs::path p = dir / "nostore.dsv";
  const Bytes original = test::MakeFileBytes(test::MakeImage(56));
  test::WriteFile(p, original);
  test::WriteFile(dir / "state-file", Bytes(3));
  EnvVar state("XDG_STATE_HOME", (dir / "state-file").c_str());
  VersionStore store(VersionStore::DefaultRoot());
  OpenedSave s = Open(p);
  const SaveOutcome out = SaveMoney(p, s, 9, store);
  EXPECT_EQ(out.problem.error, FileError::VersionNotKept);
  EXPECT_NE(out.problem.detail.find("Not a directory"), std::string::npos) << out.problem.detail;
  EXPECT_EQ(out.state, WriteState::Untouched);
  EXPECT_FALSE(out.kept.has_value());
  EXPECT_EQ(test::ReadFile(p), original);
  EXPECT_EQ(test::ReadFile(dir / "state-file"), Bytes(3));

  // Without a store the same save goes through.
  SaveRequest request;
  EXPECT_TRUE(SaveSlot(p.string(), s.baseline, s.image, request).problem.ok());
}

// A retried save keeps no second copy of the file it kept already, and a
// failing write takes back the version it added: the numbers stay.
TEST_F(KeptVersions, NoSecondCopyAndForget) {
  const fs::path p = dir / "twice.dsv";
  const Bytes a = test::MakeFileBytes(test::MakeImage(71));
  const Bytes b = test::MakeFileBytes(test::MakeImage(72));
  VersionStore store((dir / "state").string());
  const KeepResult first = store.Keep(p.string(), a);
  ASSERT_TRUE(first.added) << first.error;
  const KeepResult again = store.Keep(p.string(), a);
  ASSERT_TRUE(again.version.has_value()) << again.error;
  EXPECT_FALSE(again.added);
  EXPECT_EQ(again.version->file, first.version->file);
  const KeepResult other = store.Keep(p.string(), b);
  ASSERT_TRUE(other.added);
  EXPECT_TRUE(store.Forget(*other.version).empty());
  const VersionList list = store.List(p.string());
  ASSERT_EQ(list.versions.size(), 1u);
  EXPECT_EQ(list.versions[0].file, first.version->file);
  EXPECT_FALSE(fs::exists(other.version->file + ".sum"));
}

// Keep never removes; Prune, after a confirmed write, takes the oldest beyond the limit.
TEST_F(KeptVersions, OnlyPruneRemoves) {
  const fs::path p = dir / "prune.dsv";
  VersionStore store((dir / "state").string());
  for (std::uint32_t i = 0; i < kVersionsKept + 3; ++i) {
    SaveImage image = test::MakeImage(73);
    WriteMoney(image.Slot(0), i);
    ASSERT_TRUE(store.Keep(p.string(), test::MakeFileBytes(image)).added);
  }
  EXPECT_EQ(store.List(p.string()).versions.size(), kVersionsKept + 3);
  store.Prune(p.string());
  const std::vector<KeptVersion> left = store.List(p.string()).versions;
  ASSERT_EQ(left.size(), kVersionsKept);
  EXPECT_EQ(left.back().slots[0].money, 3u);
}

// Each way a version can be damaged is shown by List and refused by Read; a
// store kept before versions carried checks still lists and reads.
TEST_F(KeptVersions, DamageMarkedOldOnesRead) {
  struct Case {
    const char* name;
    void (*damage)(const fs::path& version);
    VersionCheck check;
    VersionDamage damage_;
  };
  const Case cases[] = {
      {"intact", [](const fs::path&) {}, VersionCheck::Verified, VersionDamage::None},
      {"truncated", [](const fs::path& v) { fs::resize_file(v, 8000); }, VersionCheck::Damaged,
       VersionDamage::WrongSize},
      {"one_byte_changed",
       [](const fs::path& v) {
         Bytes b = test::ReadFile(v);
         b[100] ^= 1;
         test::WriteFile(v, b);
       },
       VersionCheck::Damaged, VersionDamage::WrongDigest},
      {"check_missing", [](const fs::path& v) { fs::remove(v.string() + ".sum"); }, VersionCheck::Damaged,
       VersionDamage::MissingCheck},
      {"check_garbled", [](const fs::path& v) { test::WriteFile(v.string() + ".sum", Bytes(10, 'x')); },
       VersionCheck::Damaged, VersionDamage::BadCheck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir / (std::string(c.name) + ".dsv");
    VersionStore store((dir / "state").string());
    const Bytes older = test::MakeFileBytes(test::MakeImage(74));
    const Bytes newer = test::MakeFileBytes(test::MakeImage(75));
    ASSERT_TRUE(store.Keep(p.string(), older).added);
    const KeepResult kept = store.Keep(p.string(), newer);
    ASSERT_TRUE(kept.added);
    c.damage(kept.version->file);
    const std::vector<KeptVersion> list = store.List(p.string()).versions;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].check, c.check);
    EXPECT_EQ(list[0].damage, c.damage_) << list[0].detail;
    const VersionBytes read = store.Read(list[0]);
    EXPECT_EQ(read.damage, c.damage_);
    EXPECT_EQ(read.bytes.empty(), c.damage_ != VersionDamage::None);
    EXPECT_EQ(list[1].check, VersionCheck::Verified) << "the older one is untouched";
  }
  // Written before checks: no check beside any version.
  const fs::path p = dir / "old.dsv";
  VersionStore store((dir / "old-state").string());
  const KeepResult kept = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(76)));
  fs::remove(kept.version->file + ".sum");
  const std::vector<KeptVersion> list = store.List(p.string()).versions;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].check, VersionCheck::Unchecked);
  EXPECT_EQ(store.Read(list[0]).bytes, test::MakeFileBytes(test::MakeImage(76)));
}

// A file named far in the future does not decide the next names: they stay
// valid, in order, and nothing replaces the version before.
TEST_F(KeptVersions, FutureNameKeepsOrder) {
  const fs::path p = dir / "future.dsv";
  VersionStore store((dir / "state").string());
  const KeepResult first = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(77)));
  const fs::path folder = fs::path(first.version->file).parent_path();
  test::WriteFile(folder / "99991231-235959-999999", test::MakeFileBytes(test::MakeImage(78)));
  for (int i = 0; i < 3; ++i) {
    SaveImage image = test::MakeImage(79);
    WriteMoney(image.Slot(0), static_cast<std::uint32_t>(i));
    ASSERT_TRUE(store.Keep(p.string(), test::MakeFileBytes(image)).added);
  }
  const std::vector<KeptVersion> list = store.List(p.string()).versions;
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].slots[0].money, 2u);
  EXPECT_EQ(list[2].slots[0].money, 0u);
  EXPECT_EQ(list[3].file, first.version->file);
  EXPECT_EQ(fs::path(list[4].file).filename(), "99991231-235959-999999") << "listed last, as the oldest";
}

// A save reached through a linked folder and then deleted keeps its history.
TEST_F(KeptVersions, DeletedBehindLinkedFolder) {
  fs::create_directories(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "linkdir");
  const fs::path p = dir / "linkdir" / "g.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(80)));
  VersionStore store((dir / "state").string());
  OpenedSave s = Open(p);
  ASSERT_TRUE(SaveMoney(p, s, 5, store).problem.ok());
  fs::remove(p);
  EXPECT_EQ(store.List(p.string()).versions.size(), 1u);
  EXPECT_EQ(store.List((dir / "real" / "g.dsv").string()).versions.size(), 1u);
}

// A record that cannot be read, or an empty one, or a folder that cannot be
// listed, is damage: reported, not an empty history.
TEST_F(KeptVersions, UnreadableStoreSaysSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  const fs::path p = dir / "damaged.dsv";
  VersionStore store((dir / "state").string());
  const KeepResult kept = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(81)));
  const fs::path folder = fs::path(kept.version->file).parent_path();
  ASSERT_EQ(chmod(folder.c_str(), 0300), 0);
  EXPECT_FALSE(store.List(p.string()).ok());
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
}

// An empty record naming the save is reported as damage.
TEST_F(KeptVersions, EmptyRecordIsDamage) {
  const fs::path p = dir / "emptyrecord.dsv";
  VersionStore store((dir / "state").string());
  const KeepResult kept = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(82)));
  const fs::path folder = fs::path(kept.version->file).parent_path();
  test::WriteFile(folder / "path", Bytes{});
  const VersionList list = store.List(p.string());
  EXPECT_FALSE(list.ok());
  EXPECT_NE(list.damage.find("empty"), std::string::npos) << list.damage;
  EXPECT_FALSE(store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(83))).version.has_value())
      << "a second folder would split the history";
}

// The check's digest is SHA-256 itself: the published vectors, one of them
// long enough that its padding takes a second block.
TEST(Sha256, MatchesThePublishedVectors) {
  auto hex = [](const std::string& text) {
    return Sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  };
  EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace kestrow
