// What a power cut leaves on the device at any moment of a save that keeps a
// version. The disk is modelled as it may behave: a file's bytes reach it at
// the file's fsync or fdatasync (a file never synced may come back empty), and
// a folder's names (made, renamed, removed) at the folder's fsync. Between
// syncs the device may hold the old or the new of either, so each moment is
// judged in four states: names and bytes each as last synced, or as they are.
// In every one, the file as it was before the save must still be there: in
// the file itself, or as a listed version that is whole and matches its
// check; no listed version may be damaged; and every version listed before
// but the oldest is still listed with its bytes (the oldest makes room for
// the one kept of the file). The file beyond the history that a keep writes
// over may be torn, so it must never be listed.
//
// The same holds when an earlier save was killed at any of its calls (its
// descriptors closed, as the system does), or ran whole, and the user saved
// again.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fields/progress.h"
#include "fixtures.h"
#include "memory_file_ops.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow {
namespace {

using test::Bytes;
using test::MemoryFileOps;

constexpr const char* kRoot = "/crash";

struct Killed {};

// The live files, and what of them a device holds after a power cut.
class CrashModel : public FileOps {
 public:
  explicit CrashModel(MemoryFileOps& live) : live_(live) { SyncTree(kRoot); }

  // Called after each call that changes the files or what is synced.
  std::function<void(const std::string& call)> onChange;
  // The call (counted from 1) at which the process is killed: it and every
  // later one but close fail without effect. 0: never.
  int killAt = 0;
  bool killed() const { return killed_; }
  // Closes what the killed process left open, as the system would; the
  // calls after are another process's.
  void Reap() {
    for (const int fd : open_) (void)live_.Close(fd);
    open_.clear();
    killed_ = false;
    killAt = 0;
  }

  // The files a power cut now could leave: names as last synced or as they
  // are, and bytes the same.
  MemoryFileOps Device(bool liveNames, bool liveBytes) {
    std::map<std::string, Entry> names = liveNames ? Names(kRoot) : names_;
    MemoryFileOps out;
    out.PutDirectory(kRoot, 0700);
    for (const auto& [path, e] : names) {
      if (!HasParent(names, path)) continue;
      if (e.directory) {
        out.PutDirectory(path, 0700);
        continue;
      }
      const auto synced = data_.find(e.inode);
      const auto now = current_.find(e.inode);
      if (liveBytes && now != current_.end()) out.PutFile(path, now->second, 0600);
      else out.PutFile(path, synced == data_.end() ? Bytes{} : synced->second, 0600);
    }
    return out;
  }

  int Stat(const std::string& p, struct ::stat* st) override { return Call("stat") ? live_.Stat(p, st) : Fail(); }
  int Lstat(const std::string& p, struct ::stat* st) override { return Call("lstat") ? live_.Lstat(p, st) : Fail(); }
  int Chmod(const std::string& p, mode_t m) override { return Call("chmod") ? live_.Chmod(p, m) : Fail(); }
  int Open(const std::string& p, int flags) override {
    if (!Call("open")) return Fail();
    return Opened(live_.Open(p, flags));
  }
  int Create(const std::string& p, int flags, mode_t m) override {
    if (!Call("create")) return Fail();
    const int fd = Opened(live_.Create(p, flags, m));
    Changed("create", fd);
    return fd;
  }
  int Fstat(int fd, struct ::stat* st) override { return Call("fstat") ? live_.Fstat(fd, st) : Fail(); }
  int Fchmod(int fd, mode_t m) override { return Call("fchmod") ? live_.Fchmod(fd, m) : Fail(); }
  int Flock(int fd, int op) override { return Call("flock") ? live_.Flock(fd, op) : Fail(); }
  ssize_t Pread(int fd, void* b, size_t n, off_t at) override {
    return Call("pread") ? live_.Pread(fd, b, n, at) : Fail();
  }
  ssize_t Pwrite(int fd, const void* b, size_t n, off_t at) override {
    if (!Call("pwrite")) return Fail();
    const ssize_t r = live_.Pwrite(fd, b, n, at);
    Changed("pwrite", fd);
    return r;
  }
  int Ftruncate(int fd, off_t n) override {
    if (!Call("ftruncate")) return Fail();
    const int r = live_.Ftruncate(fd, n);
    Changed("ftruncate", fd);
    return r;
  }
  int Fdatasync(int fd) override { return Sync("fdatasync", fd); }
  int Fsync(int fd) override { return Sync("fsync", fd); }
  int Fadvise(int fd, off_t at, off_t n, int advice) override {
    return Call("fadvise") ? live_.Fadvise(fd, at, n, advice) : Fail();
  }
  int Close(int fd) override {
    open_.erase(fd);
    return live_.Close(fd);
  }
  int Mkdir(const std::string& p, mode_t m) override { return Mutate("mkdir", [&] { return live_.Mkdir(p, m); }); }
  int Unlink(const std::string& p) override { return Mutate("unlink", [&] { return live_.Unlink(p); }); }
  int Rename(const std::string& from, const std::string& to) override {
    return Mutate("rename", [&] { return live_.Rename(from, to); });
  }
  int ListDirectory(const std::string& p, std::vector<std::string>* names) override {
    return Call("list") ? live_.ListDirectory(p, names) : Fail();
  }
  int RealPath(const std::string& p, std::string* out) override {
    return Call("realpath") ? live_.RealPath(p, out) : Fail();
  }

 private:
  struct Entry {
    ino_t inode = 0;
    bool directory = false;
  };

  static bool HasParent(const std::map<std::string, Entry>& names, const std::string& path) {
    const std::string parent = path.substr(0, path.rfind('/'));
    if (parent == kRoot) return true;
    const auto it = names.find(parent);
    return it != names.end() && it->second.directory && HasParent(names, parent);
  }

  // Every name under folder, as the live files hold them.
  std::map<std::string, Entry> Names(const std::string& folder) {
    std::map<std::string, Entry> out;
    std::vector<std::string> names;
    if (live_.ListDirectory(folder, &names) != 0) return out;
    for (const std::string& n : names) {
      struct ::stat st {};
      const std::string path = folder + "/" + n;
      if (live_.Lstat(path, &st) != 0) continue;
      out[path] = Entry{st.st_ino, S_ISDIR(st.st_mode)};
      if (S_ISDIR(st.st_mode)) out.merge(Names(path));
    }
    return out;
  }

  // Everything under folder as it is now is on the device.
  void SyncTree(const std::string& folder) {
    names_ = Names(folder);
    for (const auto& [path, e] : names_)
      if (!e.directory) data_[e.inode] = live_.Contents(path);
  }

  Bytes LiveBytes(int fd) {
    struct ::stat st {};
    if (live_.Fstat(fd, &st) != 0) return {};
    Bytes b(static_cast<std::size_t>(st.st_size));
    if (!b.empty() && live_.Pread(fd, b.data(), b.size(), 0) != static_cast<ssize_t>(b.size())) return {};
    return b;
  }

  bool Call(const char*) {
    if (killed_) throw Killed{};
    if (killAt != 0 && ++calls_ == killAt) {
      killed_ = true;
      throw Killed{};
    }
    return true;
  }
  static int Fail() { return -1; }

  int Opened(int fd) {
    if (fd >= 0) open_.insert(fd);
    return fd;
  }

  void Changed(const std::string& call, int fd) {
    struct ::stat st {};
    if (fd >= 0 && live_.Fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) current_[st.st_ino] = LiveBytes(fd);
    if (onChange) onChange(call);
  }

  int Mutate(const char* call, const std::function<int()>& op) {
    if (!Call(call)) return Fail();
    const int r = op();
    if (onChange) onChange(call);
    return r;
  }

  int Sync(const char* call, int fd) {
    if (!Call(call)) return Fail();
    struct ::stat st {};
    if (live_.Fstat(fd, &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
      // The folder's own names, made, renamed and removed, are now on the device.
      std::string folder;
      for (const auto& [path, e] : Names(kRoot))
        if (e.inode == st.st_ino) folder = path;
      if (st.st_ino == RootInode()) folder = kRoot;
      const std::string prefix = folder + "/";
      for (auto it = names_.begin(); it != names_.end();) {
        const bool direct = it->first.starts_with(prefix) && it->first.find('/', prefix.size()) == std::string::npos;
        it = direct ? names_.erase(it) : std::next(it);
      }
      std::vector<std::string> names;
      (void)live_.ListDirectory(folder, &names);
      for (const std::string& n : names) {
        struct ::stat child {};
        if (live_.Lstat(prefix + n, &child) == 0) names_[prefix + n] = Entry{child.st_ino, S_ISDIR(child.st_mode)};
      }
    } else {
      data_[st.st_ino] = LiveBytes(fd);
      current_[st.st_ino] = data_[st.st_ino];
    }
    const int r = live_.Fsync(fd);
    if (onChange) onChange(call);
    return r;
  }

  ino_t RootInode() {
    struct ::stat st {};
    return live_.Lstat(kRoot, &st) == 0 ? st.st_ino : 0;
  }

  MemoryFileOps& live_;
  std::map<std::string, Entry> names_;  // the names on the device
  std::map<ino_t, Bytes> data_;         // each file's bytes on the device
  std::map<ino_t, Bytes> current_;      // each file's bytes as last written
  std::set<int> open_;
  int calls_ = 0;
  bool killed_ = false;
};

class CrashStates : public testing::Test {
 protected:
  void SetUp() override {
    live.PutDirectory(kRoot, 0700);
    live.PutFile(save, before);
    // Twenty versions of other states and the file of one beyond them, to
    // be written over: the store of a save saved many times.
    VersionStore store(root, live);
    for (int i = 0; i < static_cast<int>(kVersionsKept) + 2; ++i)
      ASSERT_TRUE(store.Keep(save, test::MakeFileBytes(test::MakeImage(40 + i))).added);
    std::vector<std::string> names;
    ASSERT_EQ(live.ListDirectory(kRoot + std::string("/state"), &names), 0);
    ASSERT_EQ(names.size(), 1u);
    folder = root + "/" + names[0];
    listed.clear();
    for (const KeptVersion& v : store.List(save).versions) listed.emplace_back(v.file, store.Read(v).bytes);
    ASSERT_EQ(listed.size(), kVersionsKept);
  }

  // Every state a power cut could leave now keeps the file as it was before,
  // and the newest `survive` versions listed before the first save.
  void CheckDevice(CrashModel& model, const std::string& at, std::size_t survive = kVersionsKept - 1) {
    for (const bool liveNames : {false, true}) {
      for (const bool liveBytes : {false, true}) {
        SCOPED_TRACE(at + (liveNames ? ", names as they are" : ", names as synced") +
                     (liveBytes ? ", bytes as written" : ", bytes as synced"));
        MemoryFileOps device = model.Device(liveNames, liveBytes);
        VersionStore store(root, device);
        const VersionList list = store.List(save);
        EXPECT_TRUE(list.ok()) << list.damage;
        bool kept = device.IsFile(save) && device.Contents(save) == before;
        for (const KeptVersion& v : list.versions) {
          EXPECT_FALSE(v.damaged()) << v.file << ": " << v.detail;
          const VersionBytes read = store.Read(v);
          EXPECT_EQ(read.damage, VersionDamage::None) << v.file << ": " << read.detail;
          kept = kept || (read.damage == VersionDamage::None && read.bytes == before);
        }
        EXPECT_TRUE(kept) << "neither the file nor a version holds it as it was";
        for (std::size_t i = 0; i < survive && i < listed.size(); ++i) {
          const std::string& file = listed[i].first;
          const auto& bytes = listed[i].second;
          const auto it = std::find_if(list.versions.begin(), list.versions.end(),
                                       [&](const KeptVersion& v) { return v.file == file; });
          EXPECT_TRUE(it != list.versions.end() && store.Read(*it).bytes == bytes) << file << " was lost";
        }
      }
    }
  }

  // One save of a changed money, through ops.
  SaveOutcome SaveMoney(FileOps& ops, std::uint32_t money) {
    OpenResult opened = OpenSaveFile(save, ops);
    if (!opened.save) {
      SaveOutcome refused;
      refused.problem = opened.problem;
      return refused;
    }
    WriteMoney(opened.save->image.Slot(0), money);
    VersionStore store(root, ops);
    SaveRequest request;
    request.versions = &store;
    request.lockWaitMs = 0;
    return SaveSlot(save, opened.save->baseline, opened.save->image, request, ops);
  }

  MemoryFileOps live;
  const std::string save = kRoot + std::string("/crash.dsv");
  const std::string root = kRoot + std::string("/state");
  const Bytes before = test::MakeFileBytes(test::MakeImage(3));
  std::string folder;
  std::vector<std::pair<std::string, Bytes>> listed;  // the history before the first save, newest first
};

TEST_F(CrashStates, AtEveryCallOfASave) {
  CrashModel model(live);
  int n = 0;
  model.onChange = [&](const std::string& call) { CheckDevice(model, "after " + call + " #" + std::to_string(++n)); };
  const SaveOutcome out = SaveMoney(model, 123456);
  ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
  EXPECT_NE(live.Contents(save), before);
  // The keep wrote over the file beyond the history; the oldest listed
  // before is now the one beyond it.
  std::vector<std::string> names;
  ASSERT_EQ(live.ListDirectory(folder, &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), kVersionsKept + 2) << "the versions, the one beyond them and the record";
  EXPECT_EQ(names.front(), "000000000003.version");
  EXPECT_TRUE(live.IsFile(listed.back().first));
}

// A store an older build left: the file beyond the history set aside as
// .spare, and another as .pruned, whose rename may not have reached the
// device. The keep writes over one and removes the other.
TEST_F(CrashStates, AtEveryCallInAnOlderBuildsStore) {
  const std::string beyond = folder + "/000000000002.version";
  ASSERT_TRUE(live.IsFile(beyond));
  const Bytes bytes = live.Contents(beyond);
  ASSERT_EQ(live.Rename(beyond, folder + "/.spare"), 0);
  live.PutFile(folder + "/.pruned", bytes, 0600);
  CrashModel model(live);
  int n = 0;
  model.onChange = [&](const std::string& call) { CheckDevice(model, "after " + call + " #" + std::to_string(++n)); };
  const SaveOutcome out = SaveMoney(model, 123456);
  ASSERT_TRUE(out.problem.ok()) << out.problem.detail;
  EXPECT_FALSE(live.IsFile(folder + "/.spare"));
  EXPECT_FALSE(live.IsFile(folder + "/.pruned"));
  EXPECT_EQ(VersionStore(root, live).List(save).versions.size(), kVersionsKept);
}

TEST_F(CrashStates, AtEveryCallAfterAKilledSave) {
  for (int kill = 1;; ++kill) {
    SCOPED_TRACE("the first save killed at call " + std::to_string(kill));
    live = MemoryFileOps();
    SetUp();
    if (HasFatalFailure()) return;
    CrashModel model(live);
    model.killAt = kill;
    try {
      (void)SaveMoney(model, 111);
    } catch (const Killed&) {
    }
    const bool ranWhole = !model.killed();  // then every call was tried
    model.Reap();
    int n = 0;
    model.onChange = [&](const std::string& call) {
      CheckDevice(model, "after " + call + " #" + std::to_string(++n), kVersionsKept - 2);
    };
    // The user saves again; what the first left is taken over or refused,
    // never lost.
    (void)SaveMoney(model, 222);
    CheckDevice(model, "at the end", kVersionsKept - 2);
    if (HasFailure() || ranWhole) return;
  }
}

}  // namespace
}  // namespace kestrow
