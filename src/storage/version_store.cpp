#include "storage/version_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "format/file_layout.h"
#include "format/sha256.h"

namespace kestrow {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr const char* kPathFile = "path";
constexpr const char* kPartialSuffix = ".partial";
// Beside each version NAME: NAME.sum, "size N\nsha256 HEX\n".
constexpr const char* kCheckSuffix = ".sum";
constexpr std::uint64_t kCheckFileLimit = 4096;

// FNV-1a, 64 bits: a short, fixed-length folder name for any path.
std::string PathHash(const std::string& path) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : path) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// A version's name is its time in UTC to the microsecond, YYYYMMDD-HHMMSS-uuuuuu,
// so that names sort as times do.
constexpr std::size_t kStampLength = 22;

bool IsStamp(const std::string& name) {
  if (name.size() != kStampLength) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool dash = i == 8 || i == 15;
    if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
  }
  return true;
}

using Micros = std::int64_t;

// A name more than this far past the clock was not given by Keep: it does not
// decide the next name, so that it cannot push the next names past the last
// one the format can write (nor list them out of order).
constexpr Micros kFutureSlack = Micros{24} * 3600 * 1'000'000;

std::string StampText(Micros us) {
  const std::time_t seconds = static_cast<std::time_t>(us / 1'000'000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%06lld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(us % 1'000'000));
  return text;
}

Micros StampMicros(const std::string& name) {
  std::tm tm{};
  auto num = [&](std::size_t at, std::size_t n) { return std::stoi(name.substr(at, n)); };
  tm.tm_year = num(0, 4) - 1900;
  tm.tm_mon = num(4, 2) - 1;
  tm.tm_mday = num(6, 2);
  tm.tm_hour = num(9, 2);
  tm.tm_min = num(11, 2);
  tm.tm_sec = num(13, 2);
  return static_cast<Micros>(timegm(&tm)) * 1'000'000 + num(16, 6);
}

Micros NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The full path of the save with links resolved, so that every name of one
// file leads to one folder. For a file that is gone, the deepest folder on
// its path that still exists is resolved, so that a save reached through a
// linked folder keeps its history after it was deleted.
std::string CanonicalPath(FileOps& ops, const std::string& savePath) {
  std::string out;
  if (ops.RealPath(savePath, &out) == 0) return out;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(savePath, ec).lexically_normal();
  if (ec) return savePath;
  std::filesystem::path tail = absolute.filename();
  for (std::filesystem::path folder = absolute.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (ops.RealPath(folder.string(), &out) == 0) return (std::filesystem::path(out) / tail).string();
    if (folder == folder.parent_path()) break;
    tail = folder.filename() / tail;
  }
  return absolute.string();
}

bool ReadSmallFile(FileOps& ops, const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit) {
  const int fd = ops.Open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct ::stat st {};
  bool ok = ops.Fstat(fd, &st) == 0;
  int err = errno;
  if (ok && (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit)) {
    ok = false;
    err = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
  }
  if (ok) {
    bytes.assign(static_cast<std::size_t>(st.st_size), 0);
    ok = ReadFully(ops, fd, bytes.data(), bytes.size(), 0);
    err = errno == 0 ? EIO : errno;
  }
  (void)ops.Close(fd);
  errno = err;
  return ok;
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes a new file of mode 0600 (whatever the umask), syncs it and reads it
// back from the device; "" or why not. A version that is not what the file
// held would make every later restore a wrong one.
std::string WriteNewFile(FileOps& ops, const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ops.Create(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return FailureText("cannot create", path);
  std::string error;
  std::vector<std::uint8_t> back(bytes.size());
  if (ops.Fchmod(fd, kFileMode) != 0) {
    error = FailureText("cannot set the mode of", path);
  } else if (!WriteFully(ops, fd, bytes.data(), bytes.size(), 0)) {
    error = FailureText("cannot write", path);
  } else if (ops.Fsync(fd) != 0) {
    error = FailureText("cannot sync", path);
  } else {
    (void)ops.Fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (!ReadFully(ops, fd, back.data(), back.size(), 0))
      error = errno == 0 ? path + " is shorter than written" : FailureText("cannot read back", path);
    else if (!std::equal(back.begin(), back.end(), bytes.begin()))
      error = path + " did not read back as written";
  }
  if (ops.Close(fd) != 0 && error.empty()) error = FailureText("cannot close", path);
  return error;
}

std::string CheckText(std::span<const std::uint8_t> bytes) {
  return "size " + std::to_string(bytes.size()) + "\nsha256 " + Sha256Hex(bytes) + "\n";
}

// The version names in a folder, oldest first, those named in the future
// (see kFutureSlack) apart; *checked tells which have a check beside them.
struct Names {
  std::vector<std::string> plausible;
  std::vector<std::string> future;
  std::vector<std::string> checked;  // sorted
};

bool ListNames(FileOps& ops, const std::string& folder, Names& out) {
  std::vector<std::string> all;
  if (ops.ListDirectory(folder, &all) != 0) return false;
  const Micros latest = NowMicros() + kFutureSlack;
  const std::size_t suffix = std::string(kCheckSuffix).size();
  for (const std::string& n : all) {
    if (IsStamp(n)) {
      (StampMicros(n) > latest ? out.future : out.plausible).push_back(n);
    } else if (n.size() == kStampLength + suffix && n.ends_with(kCheckSuffix) && IsStamp(n.substr(0, kStampLength))) {
      out.checked.push_back(n.substr(0, kStampLength));
    }
  }
  std::sort(out.plausible.begin(), out.plausible.end());
  std::sort(out.future.begin(), out.future.end());
  std::sort(out.checked.begin(), out.checked.end());
  return true;
}

// Compares bytes with the check at checkFile. `required`: a missing check is
// damage (versions older than every checked one were kept before checks).
VersionDamage Verify(FileOps& ops, const std::string& checkFile, std::span<const std::uint8_t> bytes, bool required,
                     VersionCheck& check, std::string& detail) {
  std::vector<std::uint8_t> text;
  if (!ReadSmallFile(ops, checkFile, text, kCheckFileLimit)) {
    if (errno == ENOENT && !required) {
      check = VersionCheck::Unchecked;
      return VersionDamage::None;
    }
    check = VersionCheck::Damaged;
    detail = errno == ENOENT ? "its check " + checkFile + " is missing" : FailureText("cannot read", checkFile);
    return errno == ENOENT ? VersionDamage::MissingCheck : VersionDamage::BadCheck;
  }
  const std::string recorded(text.begin(), text.end());
  unsigned long long size = 0;
  char digest[65] = {};
  if (std::sscanf(recorded.c_str(), "size %llu\nsha256 %64[0-9a-f]", &size, digest) != 2 ||
      std::string(digest).size() != 64) {
    check = VersionCheck::Damaged;
    detail = "its check " + checkFile + " cannot be read as one";
    return VersionDamage::BadCheck;
  }
  check = VersionCheck::Damaged;
  if (size != bytes.size()) {
    detail = std::to_string(bytes.size()) + " bytes where " + std::to_string(size) + " were kept";
    return VersionDamage::WrongSize;
  }
  if (Sha256Hex(bytes) != digest) {
    detail = "its bytes are not those that were kept (SHA-256 differs)";
    return VersionDamage::WrongDigest;
  }
  check = VersionCheck::Verified;
  return VersionDamage::None;
}

struct Loaded {
  KeptVersion version;
  std::vector<std::uint8_t> bytes;
};

Loaded Load(FileOps& ops, const std::string& savePath, const std::string& folder, const std::string& name,
            bool checkRequired) {
  Loaded l;
  KeptVersion& v = l.version;
  v.file = folder + "/" + name;
  v.time = static_cast<std::time_t>(StampMicros(name) / 1'000'000);
  if (!ReadSmallFile(ops, v.file, l.bytes, kMaxFileSize)) {
    v.check = VersionCheck::Damaged;
    v.damage = VersionDamage::Unreadable;
    v.detail = FailureText("cannot read", v.file);
    l.bytes.clear();
    return l;
  }
  v.size = l.bytes.size();
  v.slots = SummarizeSave(savePath, l.bytes, &v.isSave);
  v.damage = Verify(ops, v.file + kCheckSuffix, l.bytes, checkRequired, v.check, v.detail);
  return l;
}

bool CheckRequired(const Names& names, const std::string& name) {
  return !names.checked.empty() && name >= names.checked.front();
}

}  // namespace

VersionStore::VersionStore(std::string root, FileOps& ops) : root_(std::move(root)), ops_(&ops) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string VersionStore::DefaultRoot() {
  const std::string base = UserFolder("XDG_STATE_HOME", ".local/state");
  return base.empty() ? base : base + "/kestrowmanda";
}

// The save's folder: named by a hash of its canonical path, with that path in
// a file inside, so that a second path of the same hash gets the next name.
// Empty when there is none; *error is set when the store is damaged (or, when
// creating, the folder cannot be made), and then the history must not be
// split by taking another folder.
static std::string SaveFolder(FileOps& ops, const std::string& root, const std::string& canonical, bool create,
                              std::string* error) {
  const std::string hash = PathHash(canonical);
  for (int k = 0; k < 100; ++k) {
    const std::string folder = root + "/" + hash + (k == 0 ? "" : "-" + std::to_string(k));
    const std::string pathFile = folder + "/" + kPathFile;
    struct ::stat st {};
    if (ops.Lstat(folder, &st) != 0) {
      if (errno != ENOENT) {
        *error = FailureText("cannot look at", folder);
        return {};
      }
      if (!create) return {};
      if (std::string e = MakePrivateFolder(ops, folder); !e.empty()) {
        *error = e;
        return {};
      }
      if (std::string e = WriteNewFile(ops, pathFile, AsBytes(canonical + "\n")); !e.empty()) {
        *error = e;
        return {};
      }
      return folder;
    }
    if (!S_ISDIR(st.st_mode)) continue;
    // Another path of the same hash, or a folder left without its path file,
    // takes the next name; a record that cannot be read, or one left empty by
    // a crash, may be this save's, and is reported instead.
    std::vector<std::uint8_t> recorded;
    if (!ReadSmallFile(ops, pathFile, recorded, 65536)) {
      if (errno == ENOENT) continue;
      *error = FailureText("cannot read", pathFile);
      return {};
    }
    if (recorded.empty()) {
      *error = "the store's record " + pathFile + " is empty";
      return {};
    }
    if (std::string(recorded.begin(), recorded.end()) != canonical + "\n") continue;
    if (create) {
      if (std::string e = MakePrivateFolder(ops, folder); !e.empty()) {
        *error = e;
        return {};
      }
    }
    return folder;
  }
  *error = "no free folder name for " + canonical + " in " + root;
  return {};
}

KeepResult VersionStore::Keep(const std::string& savePath, std::span<const std::uint8_t> bytes) {
  KeepResult result;
  FileOps& ops = *ops_;
  if (root_.empty()) {
    result.error = "there is no folder to keep versions in (neither XDG_STATE_HOME nor a home folder is known)";
    return result;
  }
  if (std::string e = MakePrivateFolder(ops, root_); !e.empty()) {
    result.error = e;
    return result;
  }
  const std::string folder = SaveFolder(ops, root_, CanonicalPath(ops, savePath), true, &result.error);
  if (folder.empty()) return result;
  Names names;
  if (!ListNames(ops, folder, names)) {
    result.error = FailureText("cannot list", folder);
    return result;
  }

  // The newest version already holds these bytes (a retried save, a restore
  // run twice): a second copy would only push an older one out.
  Micros stamp = NowMicros();
  if (!names.plausible.empty()) {
    const std::string& newest = names.plausible.back();
    Loaded last = Load(ops, savePath, folder, newest, CheckRequired(names, newest));
    if (!last.version.damaged() && std::equal(last.bytes.begin(), last.bytes.end(), bytes.begin(), bytes.end())) {
      result.version = std::move(last.version);
      return result;
    }
    // Later than every version there, also when the clock went back.
    stamp = std::max(stamp, StampMicros(newest) + 1);
  }
  const std::string name = StampText(stamp);
  const std::string file = folder + "/" + name;
  const std::string check = file + kCheckSuffix;
  // Written under other names first, so that a version that is listed is
  // always whole, and its check is in place before it.
  const std::string partial = folder + "/." + name + kPartialSuffix;
  const std::string partialCheck = folder + "/." + name + kCheckSuffix + kPartialSuffix;
  auto fail = [&](std::string error) {
    (void)ops.Unlink(partial);
    (void)ops.Unlink(partialCheck);
    result.error = std::move(error);
    return result;
  };
  if (std::string e = WriteNewFile(ops, partial, bytes); !e.empty()) return fail(e);
  if (std::string e = WriteNewFile(ops, partialCheck, AsBytes(CheckText(bytes))); !e.empty()) return fail(e);
  if (ops.Rename(partialCheck, check) != 0) return fail(FailureText("cannot rename", partialCheck));
  if (ops.Rename(partial, file) != 0) {
    std::string e = FailureText("cannot rename", partial);
    (void)ops.Unlink(check);
    return fail(e);
  }
  if (std::string e = SyncFolder(ops, folder); !e.empty()) {
    // Not surely on the device: the write it was for must not go ahead, and
    // a version that may vanish at a power cut is not one to count on.
    (void)ops.Unlink(file);
    (void)ops.Unlink(check);
    result.error = e;
    return result;
  }
  KeptVersion v;
  v.file = file;
  v.time = static_cast<std::time_t>(stamp / 1'000'000);
  v.size = bytes.size();
  v.slots = SummarizeSave(savePath, bytes, &v.isSave);
  result.version = std::move(v);
  result.added = true;
  return result;
}

std::string VersionStore::Forget(const KeptVersion& version) {
  FileOps& ops = *ops_;
  std::string error;
  if (ops.Unlink(version.file) != 0 && errno != ENOENT) error = FailureText("cannot remove", version.file);
  (void)ops.Unlink(version.file + kCheckSuffix);
  if (std::string e = SyncFolder(ops, ParentFolder(version.file)); !e.empty() && error.empty()) error = e;
  return error;
}

void VersionStore::Prune(const std::string& savePath) {
  FileOps& ops = *ops_;
  if (root_.empty()) return;
  std::string error;
  const std::string folder = SaveFolder(ops, root_, CanonicalPath(ops, savePath), false, &error);
  Names names;
  if (folder.empty() || !ListNames(ops, folder, names)) return;
  for (std::size_t i = 0; i + kVersionsKept < names.plausible.size(); ++i) {
    const std::string file = folder + "/" + names.plausible[i];
    if (ops.Unlink(file) == 0) (void)ops.Unlink(file + kCheckSuffix);
  }
  (void)SyncFolder(ops, folder);
}

VersionList VersionStore::List(const std::string& savePath) const {
  VersionList out;
  if (root_.empty()) return out;
  const std::string folder = SaveFolder(*ops_, root_, CanonicalPath(*ops_, savePath), false, &out.damage);
  if (folder.empty()) return out;
  Names names;
  if (!ListNames(*ops_, folder, names)) {
    out.damage = FailureText("cannot list", folder);
    return out;
  }
  // Named in the future: listed after the others, as the oldest.
  for (const std::vector<std::string>* group : {&names.plausible, &names.future})
    for (auto it = group->rbegin(); it != group->rend(); ++it)
      out.versions.push_back(Load(*ops_, savePath, folder, *it, CheckRequired(names, *it)).version);
  return out;
}

VersionBytes VersionStore::Read(const KeptVersion& version) const {
  VersionBytes out;
  if (!ReadSmallFile(*ops_, version.file, out.bytes, kMaxFileSize)) {
    out.damage = VersionDamage::Unreadable;
    out.detail = FailureText("cannot read", version.file);
    out.bytes.clear();
    return out;
  }
  VersionCheck check = VersionCheck::Verified;
  out.damage = Verify(*ops_, version.file + kCheckSuffix, out.bytes, version.check != VersionCheck::Unchecked, check,
                      out.detail);
  if (out.damage != VersionDamage::None) out.bytes.clear();
  return out;
}

}  // namespace kestrow
