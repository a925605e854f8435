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

#include "format/save_image.h"
#include "storage/save_file.h"

namespace kestrow {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr const char* kPathFile = "path";
constexpr const char* kPartialSuffix = ".partial";

std::string Why(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + SystemErrorText(errno);
}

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

// The full path of the save with links resolved, so that every name of one
// file leads to one folder; made absolute by hand when the file is gone.
std::string CanonicalPath(FileOps& ops, const std::string& savePath) {
  std::string out;
  if (ops.RealPath(savePath, &out) == 0) return out;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(savePath, ec);
  return ec ? savePath : absolute.lexically_normal().string();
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

// Writes a new file of mode 0600 (whatever the umask), syncs it and reads it
// back from the device; "" or why not. A version that is not what the file
// held would make every later restore a wrong one.
std::string WriteNewFile(FileOps& ops, const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ops.Create(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return Why("cannot create", path);
  std::string error;
  std::vector<std::uint8_t> back(bytes.size());
  if (ops.Fchmod(fd, kFileMode) != 0) {
    error = Why("cannot set the mode of", path);
  } else if (!WriteFully(ops, fd, bytes.data(), bytes.size(), 0)) {
    error = Why("cannot write", path);
  } else if (ops.Fsync(fd) != 0) {
    error = Why("cannot sync", path);
  } else {
    (void)ops.Fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (!ReadFully(ops, fd, back.data(), back.size(), 0))
      error = errno == 0 ? path + " is shorter than written" : Why("cannot read back", path);
    else if (!std::equal(back.begin(), back.end(), bytes.begin()))
      error = path + " did not read back as written";
  }
  if (ops.Close(fd) != 0 && error.empty()) error = Why("cannot close", path);
  return error;
}

std::string SyncFolder(FileOps& ops, const std::string& path) {
  const int fd = ops.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Why("cannot open", path);
  std::string error;
  if (ops.Fsync(fd) != 0) error = Why("cannot sync", path);
  (void)ops.Close(fd);
  return error;
}

std::vector<std::string> Stamps(FileOps& ops, const std::string& folder) {
  std::vector<std::string> names;
  if (ops.ListDirectory(folder, &names) != 0) return {};
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !IsStamp(n); }),
              names.end());
  std::sort(names.begin(), names.end());
  return names;
}

Micros NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

KeptVersion Describe(const std::string& savePath, const std::string& file, const std::string& stamp,
                     std::span<const std::uint8_t> bytes) {
  KeptVersion v;
  v.file = file;
  v.time = static_cast<std::time_t>(StampMicros(stamp) / 1'000'000);
  v.size = bytes.size();
  v.slots = SummarizeSave(savePath, bytes, &v.isSave);
  return v;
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
// Empty (with *error set when creating) when there is none.
static std::string SaveFolder(FileOps& ops, const std::string& root, const std::string& canonical, bool create,
                              std::string* error) {
  const std::string hash = PathHash(canonical);
  for (int k = 0; k < 100; ++k) {
    const std::string folder = root + "/" + hash + (k == 0 ? "" : "-" + std::to_string(k));
    const std::string pathFile = folder + "/" + kPathFile;
    struct ::stat st {};
    if (ops.Lstat(folder, &st) != 0) {
      if (errno != ENOENT) {
        if (error) *error = Why("cannot look at", folder);
        return {};
      }
      if (!create) return {};
      if (std::string e = MakePrivateFolder(ops, folder); !e.empty()) {
        *error = e;
        return {};
      }
      const std::string text = canonical + "\n";
      if (std::string e = WriteNewFile(ops, pathFile, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
          !e.empty()) {
        *error = e;
        return {};
      }
      return folder;
    }
    if (!S_ISDIR(st.st_mode)) continue;
    // Another path of the same hash, or a folder left without its path file,
    // takes the next name; a failing read must not split one save's history.
    std::vector<std::uint8_t> recorded;
    if (!ReadSmallFile(ops, pathFile, recorded, 65536)) {
      if (errno == ENOENT) continue;
      if (error) *error = Why("cannot read", pathFile);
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
  if (error) *error = "no free folder name for " + canonical + " in " + root;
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

  // Later than every version there, also when the clock went back.
  const std::vector<std::string> before = Stamps(ops, folder);
  Micros stamp = NowMicros();
  if (!before.empty()) stamp = std::max(stamp, StampMicros(before.back()) + 1);
  std::string name = StampText(stamp);
  std::string file = folder + "/" + name;
  // Written under another name first, so that a version that is listed is always whole.
  const std::string partial = folder + "/." + name + kPartialSuffix;
  if (std::string e = WriteNewFile(ops, partial, bytes); !e.empty()) {
    (void)ops.Unlink(partial);
    result.error = e;
    return result;
  }
  if (ops.Rename(partial, file) != 0) {
    result.error = Why("cannot rename", partial);
    (void)ops.Unlink(partial);
    return result;
  }
  if (std::string e = SyncFolder(ops, folder); !e.empty()) {
    result.error = e;
    return result;
  }

  // The oldest beyond the limit go; a failure there only leaves one more.
  std::vector<std::string> names = Stamps(ops, folder);
  for (std::size_t i = 0; i + kVersionsKept < names.size(); ++i) (void)ops.Unlink(folder + "/" + names[i]);

  result.version = Describe(savePath, file, name, bytes);
  return result;
}

std::vector<KeptVersion> VersionStore::List(const std::string& savePath) const {
  std::vector<KeptVersion> out;
  if (root_.empty()) return out;
  const std::string folder = SaveFolder(*ops_, root_, CanonicalPath(*ops_, savePath), false, nullptr);
  if (folder.empty()) return out;
  std::vector<std::string> names = Stamps(*ops_, folder);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::string file = folder + "/" + *it;
    std::vector<std::uint8_t> bytes;
    if (!ReadSmallFile(*ops_, file, bytes, kMaxFileSize)) continue;
    out.push_back(Describe(savePath, file, *it, bytes));
  }
  return out;
}

std::vector<std::uint8_t> VersionStore::Read(const KeptVersion& version, std::string& error) const {
  std::vector<std::uint8_t> bytes;
  if (!ReadSmallFile(*ops_, version.file, bytes, kMaxFileSize)) {
    error = Why("cannot read", version.file);
    return {};
  }
  error.clear();
  return bytes;
}

}  // namespace kestrow
