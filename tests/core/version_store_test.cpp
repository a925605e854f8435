// The kept versions: where they go, who may read them, how many stay, that
// the history grows only by success, and that damage is shown, not hidden.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "fields/hero_name.h"
#include "fields/progress.h"
#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "format/crc32.h"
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
    EXPECT_EQ(test::KeptBytes(*out.kept), before.back());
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
  std::vector<std::string> shown, hidden;
  for (const auto& e : fs::directory_iterator(fs::path(versions[0].file).parent_path()))
    (e.path().filename().string().starts_with(".") ? hidden : shown).push_back(e.path().filename().string());
  // 20 versions, each with its check inside, the record, and the oldest's
  // file, left unlisted for the next version to be written over.
  EXPECT_EQ(shown.size(), kVersionsKept + 2);
  EXPECT_TRUE(fs::exists(fs::path(versions[0].file).parent_path() / "000000000001.version"));
  EXPECT_TRUE(hidden.empty()) << hidden.front();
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

// The history is the newest kVersionsKept whatever else the folder holds;
// keeps leave one version file beyond them at most, never fewer files than
// the history needs.
TEST_F(KeptVersions, HistoryIsTheNewestTwentyAndOneFileBeyond) {
  const fs::path p = dir / "prune.dsv";
  VersionStore store((dir / "state").string());
  for (std::uint32_t i = 0; i < kVersionsKept + 3; ++i) {
    SCOPED_TRACE(i);
    SaveImage image = test::MakeImage(73);
    WriteMoney(image.Slot(0), i);
    const KeepResult kept = store.Keep(p.string(), test::MakeFileBytes(image));
    ASSERT_TRUE(kept.added) << kept.error;
    const std::vector<KeptVersion> listed = store.List(p.string()).versions;
    ASSERT_EQ(listed.size(), std::min<std::size_t>(i + 1, kVersionsKept));
    EXPECT_EQ(listed.front().slots[0].money, i);
    EXPECT_EQ(listed.back().slots[0].money, i + 1 > kVersionsKept ? i + 1 - kVersionsKept : 0u);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(kept.version->file).parent_path()))
      files += e.path().extension() == ".version";
    EXPECT_EQ(files, std::min<std::size_t>(i + 1, kVersionsKept + 1));
  }
}

// What a save does to the store's folder, call by call: removals and renames
// that took effect, files made, folders synced; and which of them came after
// the save's own first write.
class FolderCalls : public FileOps {
 public:
  explicit FolderCalls(std::string save) : save_(std::move(save)) {}
  int Open(const std::string& p, int flags) override { return Track(FileOps::Open(p, flags), p); }
  int Create(const std::string& p, int flags, mode_t m) override {
    const int fd = Track(FileOps::Create(p, flags, m), p);
    if (fd >= 0) Log("create " + fs::path(p).filename().string());
    return fd;
  }
  int Close(int fd) override {
    paths_.erase(fd);
    return FileOps::Close(fd);
  }
  ssize_t Pwrite(int fd, const void* b, size_t n, off_t at) override {
    if (paths_[fd] == save_) written_ = true;
    return FileOps::Pwrite(fd, b, n, at);
  }
  int Fsync(int fd) override {
    struct ::stat st {};
    if (FileOps::Fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) Log("folder sync");
    return FileOps::Fsync(fd);
  }
  int Unlink(const std::string& p) override {
    const int r = FileOps::Unlink(p);
    if (r == 0) Log("unlink " + fs::path(p).filename().string());
    return r;
  }
  int Rename(const std::string& from, const std::string& to) override {
    const int r = FileOps::Rename(from, to);
    if (r == 0) Log("rename " + fs::path(from).filename().string() + " " + fs::path(to).filename().string());
    return r;
  }
  int Mkdir(const std::string& p, mode_t m) override {
    const int r = FileOps::Mkdir(p, m);
    if (r == 0) Log("mkdir");
    return r;
  }

  std::vector<std::string> beforeWrite, afterWrite;

 private:
  int Track(int fd, const std::string& p) {
    if (fd >= 0) paths_[fd] = p;
    return fd;
  }
  void Log(std::string call) { (written_ ? afterWrite : beforeWrite).push_back(std::move(call)); }

  std::string save_;
  std::map<int, std::string> paths_;
  bool written_ = false;
};

// A save that keeps a version writes it over the file beyond the history and
// renames that once, with one folder sync; a new file only when there is none
// (and then its temporary name is renamed once); a store an older build left
// loses the file it set aside. After the confirmed write, nothing in the
// store is renamed, removed or synced again.
TEST_F(KeptVersions, OneRenameOneFolderSyncNothingAfterTheWrite) {
  const auto versionName = [](int sequence) {
    char text[32];
    std::snprintf(text, sizeof text, "%012d.version", sequence);
    return std::string(text);
  };
  struct Case {
    const char* name;
    int keptBefore;            // versions kept before the save
    bool olderBuildSetAside;   // the two names an older build set a file aside under
    std::vector<std::string> calls;  // what the keep does, in order
  } const cases[] = {
      {"the file beyond the history written over", static_cast<int>(kVersionsKept) + 1, false,
       {"rename " + versionName(1) + " " + versionName(22), "folder sync"}},
      {"fewer versions than the history holds", 3, false,
       {"create ." + versionName(4) + ".partial", "rename ." + versionName(4) + ".partial " + versionName(4),
        "folder sync"}},
      {"an older build's store with its file set aside", static_cast<int>(kVersionsKept), true,
       {"rename .spare " + versionName(21), "unlink .pruned", "folder sync"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir / (std::string("calls-") + std::to_string(&c - cases) + ".dsv");
    test::WriteFile(p, test::MakeFileBytes(test::MakeImage(120)));
    VersionStore plain((dir / "state").string());
    std::optional<KeptVersion> last;
    for (int i = 0; i < c.keptBefore; ++i) {
      SaveImage image = test::MakeImage(121);
      WriteMoney(image.Slot(0), static_cast<std::uint32_t>(i));
      last = plain.Keep(p.string(), test::MakeFileBytes(image)).version;
      ASSERT_TRUE(last.has_value());
    }
    const fs::path folder = fs::path(last->file).parent_path();
    if (c.olderBuildSetAside) {
      test::WriteFile(folder / ".spare", Bytes(300, 1));
      test::WriteFile(folder / ".pruned", Bytes(300, 2));
    }
    const std::vector<KeptVersion> listedBefore = plain.List(p.string()).versions;

    FolderCalls ops(p.string());
    VersionStore store((dir / "state").string(), ops);
    OpenedSave s = Open(p);
    const Bytes was = test::ReadFile(p);
    WriteMoney(s.image.Slot(0), 999);
    SaveRequest request;
    request.versions = &store;
    const SaveOutcome out = SaveSlot(p.string(), s.baseline, s.image, request, ops);
    ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
    ASSERT_TRUE(out.kept.has_value());
    EXPECT_EQ(ops.beforeWrite, c.calls);
    EXPECT_TRUE(ops.afterWrite.empty()) << ops.afterWrite.front();

    // The history: the version of the file as it was, then the newest of before.
    const std::vector<KeptVersion> listed = plain.List(p.string()).versions;
    ASSERT_EQ(listed.size(), std::min<std::size_t>(listedBefore.size() + 1, kVersionsKept));
    EXPECT_EQ(plain.Read(listed[0]).bytes, was);
    for (std::size_t i = 1; i < listed.size(); ++i) EXPECT_EQ(listed[i].file, listedBefore[i - 1].file);
  }
}

// Each way a version can be damaged is shown by List and refused by Read.
TEST_F(KeptVersions, DamageMarked) {
  struct Case {
    const char* name;
    void (*damage)(const fs::path& version);
    VersionDamage damage_;
  };
  const Case cases[] = {
      {"intact", [](const fs::path&) {}, VersionDamage::None},
      {"truncated", [](const fs::path& v) { fs::resize_file(v, 8000); }, VersionDamage::WrongSize},
      {"one_byte_changed",
       [](const fs::path& v) {
         Bytes b = test::ReadFile(v);
         b[200] ^= 1;
         test::WriteFile(v, b);
       },
       VersionDamage::WrongDigest},
      {"header_garbled",
       [](const fs::path& v) {
         Bytes b = test::ReadFile(v);
         b[20] ^= 1;  // the time: no digest covers it, the header's own CRC does
         test::WriteFile(v, b);
       },
       VersionDamage::BadCheck},
      {"cut_into_the_header", [](const fs::path& v) { fs::resize_file(v, 30); }, VersionDamage::BadCheck},
      // Another version's file under this one's name.
      {"renamed",
       [](const fs::path& v) { fs::rename(v.parent_path() / "000000000001.version", v); }, VersionDamage::BadCheck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir / (std::string(c.name) + ".dsv");
    VersionStore store((dir / "state").string());
    ASSERT_TRUE(store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(74))).added);
    ASSERT_TRUE(store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(75))).added);
    const KeepResult kept = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(76)));
    ASSERT_TRUE(kept.added);
    c.damage(kept.version->file);
    const std::vector<KeptVersion> list = store.List(p.string()).versions;
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0].check, c.damage_ == VersionDamage::None ? VersionCheck::Verified : VersionCheck::Damaged);
    EXPECT_EQ(list[0].damage, c.damage_) << list[0].detail;
    const VersionBytes read = store.Read(list[0]);
    EXPECT_EQ(read.damage, c.damage_);
    EXPECT_EQ(read.bytes.empty(), c.damage_ != VersionDamage::None);
    EXPECT_EQ(list[1].check, VersionCheck::Verified) << "the older one is untouched";
  }
}

// Versions kept by older builds: the bytes under their time, the check in
// NAME.sum beside them. They read as before, as older than every version kept
// since; one whose check is gone goes back only as a whole save with its
// checksums right, and a stray check marks nothing else.
TEST_F(KeptVersions, OlderBuildsVersions) {
  const fs::path p = dir / "old.dsv";
  VersionStore store((dir / "state").string());
  // The save's folder, as an older build made it.
  const KeepResult made = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(89)));
  ASSERT_TRUE(made.added) << made.error;
  ASSERT_TRUE(store.Forget(*made.version).empty());
  const fs::path folder = fs::path(made.version->file).parent_path();
  auto legacy = [&](const std::string& name, const Bytes& bytes, bool check) {
    test::WriteFile(folder / name, bytes);
    if (check) {
      const std::string sum = "size " + std::to_string(bytes.size()) + "\nsha256 " + Sha256Hex(bytes) + "\n";
      test::WriteFile(folder / (name + ".sum"), Bytes(sum.begin(), sum.end()));
    }
  };
  const Bytes good = test::MakeFileBytes(test::MakeImage(91));
  Bytes flipped = test::MakeFileBytes(test::MakeImage(92));
  flipped[kSlotAreaFileOffset + 300] ^= 1;
  const Bytes cut(good.begin(), good.begin() + 4000);
  // Oldest first by name; one of them named far in the future.
  legacy("20240101-000000-000001", cut, false);
  legacy("20240101-000000-000002", flipped, false);
  legacy("20240101-000000-000003", good, false);
  legacy("20240101-000000-000004", good, true);
  legacy("99991231-235959-999999", good, true);
  // The check of a version that is gone, newer than the unchecked ones.
  test::WriteFile(folder / "20240101-000000-000005.sum", Bytes(10, 'x'));
  const KeepResult kept = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(90)));
  ASSERT_TRUE(kept.added) << kept.error;

  const VersionList list = store.List(p.string());
  ASSERT_TRUE(list.ok()) << list.damage;
  ASSERT_EQ(list.versions.size(), 6u);
  EXPECT_EQ(list.versions[0].file, kept.version->file) << "kept since: newer than every older build's";
  EXPECT_EQ(fs::path(list.versions[1].file).filename(), "99991231-235959-999999");
  const struct {
    std::size_t index;
    VersionCheck check;
    VersionDamage damage;
  } want[] = {{1, VersionCheck::Verified, VersionDamage::None},
              {2, VersionCheck::Verified, VersionDamage::None},
              {3, VersionCheck::Unchecked, VersionDamage::None},
              {4, VersionCheck::Damaged, VersionDamage::MissingCheck},
              {5, VersionCheck::Damaged, VersionDamage::MissingCheck}};
  for (const auto& w : want) {
    SCOPED_TRACE(list.versions[w.index].file);
    EXPECT_EQ(list.versions[w.index].check, w.check);
    EXPECT_EQ(list.versions[w.index].damage, w.damage) << list.versions[w.index].detail;
    const VersionBytes read = store.Read(list.versions[w.index]);
    EXPECT_EQ(read.damage, w.damage);
    if (w.damage == VersionDamage::None) {
      EXPECT_EQ(read.bytes, good);
    }
  }
  // The oldest leave the history first, the older builds' among them, and a
  // keep removes those beyond it with their checks.
  for (int i = 0; i + 1 < static_cast<int>(kVersionsKept); ++i) {
    SaveImage image = test::MakeImage(93);
    WriteMoney(image.Slot(0), static_cast<std::uint32_t>(i));
    ASSERT_TRUE(store.Keep(p.string(), test::MakeFileBytes(image)).added);
  }
  const std::vector<KeptVersion> left = store.List(p.string()).versions;
  ASSERT_EQ(left.size(), kVersionsKept);
  EXPECT_EQ(left.back().file, kept.version->file);
  EXPECT_FALSE(fs::exists(folder / "20240101-000000-000004")) << "a keep removes an older build's version beyond the history";
  EXPECT_FALSE(fs::exists(folder / "20240101-000000-000004.sum")) << "a removed version's check goes with it";
}

// The store's sequence orders and prunes, whatever the clock said when each
// was kept: here a version kept with the clock a year ahead, one a year back.
TEST_F(KeptVersions, SequenceNotClockOrders) {
  const fs::path p = dir / "clock.dsv";
  VersionStore store((dir / "state").string());
  std::vector<KeptVersion> kept;
  for (std::uint32_t money = 0; money < 3; ++money) {
    SaveImage image = test::MakeImage(94);
    WriteMoney(image.Slot(0), money);
    const KeepResult k = store.Keep(p.string(), test::MakeFileBytes(image));
    ASSERT_TRUE(k.added) << k.error;
    kept.push_back(*k.version);
  }
  // Rewrites the time in a version's header (its CRC with it).
  auto setTime = [](const std::string& file, std::int64_t shiftSeconds) {
    Bytes b = test::ReadFile(file);
    std::uint64_t us = 0;
    for (int k = 8; k-- > 0;) us = (us << 8) | b[16 + k];
    us += static_cast<std::uint64_t>(shiftSeconds * 1'000'000);
    for (int k = 0; k < 8; ++k) b[16 + k] = static_cast<std::uint8_t>(us >> (8 * k));
    const std::uint32_t crc = Crc32(std::span(b.data(), 64));
    for (int k = 0; k < 4; ++k) b[64 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    test::WriteFile(file, b);
  };
  setTime(kept[0].file, 365 * 86400);
  setTime(kept[2].file, -365 * 86400);
  const std::vector<KeptVersion> list = store.List(p.string()).versions;
  ASSERT_EQ(list.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].slots[0].money, 2 - i);
    EXPECT_EQ(list[i].check, VersionCheck::Verified) << list[i].detail;
  }
  EXPECT_GT(list[2].time, list[0].time) << "the times shown are those the clock gave";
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

// Damage to the store itself is said, with the versions still listed where
// the folder is the save's, and the next keep mends it in the same folder:
// never a second folder that splits the history. A folder (or the store's)
// that is not one stops the keep.
TEST_F(KeptVersions, StoreDamageSaidAndMended) {
  struct Case {
    const char* name;
    void (*damage)(const fs::path& root, const fs::path& folder);
    StoreDamage kind;
    bool mended;  // the next keep goes on in the same folder
  };
  const Case cases[] = {
      // A crash as the first save wrote its record.
      {"record_empty", [](const fs::path&, const fs::path& f) { test::WriteFile(f / "path", Bytes{}); },
       StoreDamage::RecordEmpty, true},
      {"record_removed", [](const fs::path&, const fs::path& f) { fs::remove(f / "path"); },
       StoreDamage::RecordMissing, true},
      {"record_rewritten",
       [](const fs::path&, const fs::path& f) {
         const std::string other = "/somewhere/else.dsv\n";
         test::WriteFile(f / "path", Bytes(other.begin(), other.end()));
       },
       StoreDamage::RecordWrong, true},
      {"folder_is_a_file",
       [](const fs::path&, const fs::path& f) {
         fs::remove_all(f);
         test::WriteFile(f, Bytes(4));
       },
       StoreDamage::NotAFolder, false},
      {"folder_is_a_link",
       [](const fs::path& root, const fs::path& f) {
         fs::rename(f, root.parent_path() / "moved");
         fs::create_directory_symlink(root.parent_path() / "moved", f);
       },
       StoreDamage::NotAFolder, false},
      {"root_dangling",
       [](const fs::path& root, const fs::path&) {
         fs::rename(root, root.parent_path() / "gone");
         fs::create_directory_symlink(root.parent_path() / "nowhere", root);
       },
       StoreDamage::NotAFolder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = dir / c.name;
    const fs::path root = base / "kestrowmanda";
    const fs::path p = dir / (std::string(c.name) + ".dsv");
    VersionStore store(root.string());
    const KeepResult first = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(82)));
    ASSERT_TRUE(first.added) << first.error;
    const fs::path folder = fs::path(first.version->file).parent_path();
    c.damage(root, folder);

    const VersionList list = store.List(p.string());
    EXPECT_FALSE(list.ok());
    EXPECT_EQ(list.damageKind, c.kind) << list.damage;
    EXPECT_EQ(list.mendedByKeep(), c.mended);
    EXPECT_EQ(list.versions.size(), c.mended ? 1u : 0u);

    const KeepResult next = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(83)));
    EXPECT_EQ(next.version.has_value(), c.mended) << next.error;
    if (next.version) {
      EXPECT_EQ(fs::path(next.version->file).parent_path(), folder);
    }
    std::vector<fs::path> folders;
    if (fs::is_directory(root))
      for (const auto& e : fs::directory_iterator(root)) folders.push_back(e.path());
    EXPECT_LE(folders.size(), 1u) << "a second folder splits the history";
    if (c.mended) {
      const VersionList after = store.List(p.string());
      EXPECT_TRUE(after.ok()) << after.damage;
      EXPECT_EQ(after.versions.size(), 2u);
    }
  }
}

// A version removed after it was listed (another program pruned it while
// the list was shown) is gone, not damaged; one that cannot be read says so.
TEST_F(KeptVersions, GoneAndUnreadableToldApart) {
  const fs::path p = dir / "gone.dsv";
  VersionStore store((dir / "state").string());
  const KeepResult kept = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(86)));
  ASSERT_TRUE(kept.added);
  const KeptVersion listed = store.List(p.string()).versions.at(0);
  fs::remove(listed.file);
  EXPECT_EQ(store.Read(listed).damage, VersionDamage::Gone);
  EXPECT_EQ(RestoreVersion(p.string(), store, listed, RestoreRequest{}).problem.error, FileError::VersionGone);
  EXPECT_FALSE(fs::exists(p));
  EXPECT_TRUE(store.List(p.string()).versions.empty());
  fs::create_directory(listed.file);  // opens, but reads fail
  EXPECT_EQ(store.Read(listed).damage, VersionDamage::Unreadable);
  EXPECT_EQ(RestoreVersion(p.string(), store, listed, RestoreRequest{}).problem.error, FileError::VersionUnreadable);
}

// The oldest of a history shown in a dialog left it at the next save, and a
// later keep wrote a newer version over its file under its old name (a
// power cut before the rename leaves it so): gone, not damaged.
TEST_F(KeptVersions, WrittenOverByANewerVersionIsGone) {
  const fs::path p = dir / "over.dsv";
  VersionStore store((dir / "state").string());
  for (std::uint32_t i = 0; i <= kVersionsKept; ++i) {
    SaveImage image = test::MakeImage(87);
    WriteMoney(image.Slot(0), i);
    ASSERT_TRUE(store.Keep(p.string(), test::MakeFileBytes(image)).added);
  }
  const std::vector<KeptVersion> shown = store.List(p.string()).versions;
  ASSERT_EQ(shown.size(), kVersionsKept);
  const KeptVersion oldest = shown.back();
  const KeepResult next = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(88)));
  ASSERT_TRUE(next.added);
  EXPECT_EQ(store.Read(oldest).damage, VersionDamage::None) << "it left the history, but its file is whole";
  fs::copy_file(next.version->file, oldest.file, fs::copy_options::overwrite_existing);
  EXPECT_EQ(store.Read(oldest).damage, VersionDamage::Gone);
  EXPECT_EQ(RestoreVersion(p.string(), store, oldest, RestoreRequest{}).problem.error, FileError::VersionGone);
}

// The store's own files are never taken for a save to write into.
TEST_F(KeptVersions, HoldsItsOwnFiles) {
  const fs::path p = dir / "own.dsv";
  fs::create_directories(dir / "real-state");
  fs::create_directory_symlink(dir / "real-state", dir / "state");
  VersionStore store((dir / "state").string());
  const KeepResult kept = store.Keep(p.string(), test::MakeFileBytes(test::MakeImage(87)));
  ASSERT_TRUE(kept.added);
  EXPECT_TRUE(store.Holds(kept.version->file));
  EXPECT_TRUE(store.Holds((dir / "real-state" / fs::path(kept.version->file).lexically_relative(dir / "state")).string()));
  EXPECT_FALSE(store.Holds(p.string()));
  EXPECT_FALSE(store.Holds((dir / "state-other" / "x.dsv").string()));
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
  EXPECT_EQ(hex(std::string(1'000'000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Lengths about the padding's edges, and a version file's, of bytes that
  // differ from one to the next (digests from Python's hashlib).
  struct Case {
    std::size_t length;
    const char* digest;
  };
  for (const Case& c : {Case{55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
                        Case{56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
                        Case{63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
                        Case{64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
                        Case{65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
                        Case{119, "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
                        Case{120, "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
                        Case{8264, "1eed0db086e55634749a1114b49d120a4bf66fc583de5e5b35f8ad9161c16889"}}) {
    std::vector<std::uint8_t> bytes(c.length);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_EQ(Sha256Hex(bytes), c.digest) << c.length << " bytes";
  }
}

}  // namespace
}  // namespace kestrow
