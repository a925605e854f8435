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

#include "fields/version_policy.h"
#include "format/byte_order.h"
#include "format/crc32.h"
#include "format/file_layout.h"
#include "format/sha256.h"

namespace kestrow {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr const char* kPathFile = "path";
constexpr const char* kPartialSuffix = ".partial";
// A version is SEQUENCE.version (twelve digits or more): its header, then the
// bytes. The header, little-endian: magic, sequence, the time it was kept in
// microseconds since the epoch, the size of the bytes, their SHA-256, and the
// CRC-32 of everything before it.
constexpr const char* kVersionSuffix = ".version";
constexpr std::uint8_t kMagic[8] = {'K', 'S', 'T', 'R', 'W', 'V', 'R', '1'};
constexpr std::size_t kSequenceAt = 8, kTimeAt = 16, kSizeAt = 24, kDigestAt = 32, kHeaderCrcAt = 64;
constexpr std::size_t kVersionHeaderSize = 72;
// Older builds kept a version as two files: NAME, whose name is its time, and
// beside it NAME.sum, "size N\nsha256 HEX\n".
constexpr const char* kCheckSuffix = ".sum";
constexpr std::uint64_t kCheckFileLimit = 4096;
constexpr std::uint64_t kRecordLimit = 65536;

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

// An older build named a version by its time in UTC to the microsecond,
// YYYYMMDD-HHMMSS-uuuuuu, so that names sorted as times do.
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

// Writes bytes over an open file from its start, cuts it to their size when
// it was larger and syncs it; "" or why not. A new file is fsynced, so that
// its mode and owner go with it; a file written over in place needs only its
// data and size (fdatasync), which is what writing over the surplus saves. The synced
// pages are then dropped from the cache and read in again from the device in
// the background (only advice: when it is not taken, the comparison still
// sees what the system holds), so that CheckBack, called after whatever
// comes next (a rename and its folder's sync), finds them waiting.
std::string FillAndSync(FileOps& ops, int fd, const std::string& path, std::span<const std::uint8_t> bytes,
                        std::uint64_t sizeBefore, bool fresh) {
  if (!WriteFully(ops, fd, bytes.data(), bytes.size(), 0)) return FailureText("cannot write", path);
  if (sizeBefore > bytes.size() && ops.Ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
    return FailureText("cannot set the size of", path);
  if ((fresh ? ops.Fsync(fd) : ops.Fdatasync(fd)) != 0) return FailureText("cannot sync", path);
  (void)ops.Fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  (void)ops.Fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  return {};
}

// Reads a file written by FillAndSync back and compares; "" or why not. A
// version that is not what the file held would make every later restore a
// wrong one.
std::string CheckBack(FileOps& ops, int fd, const std::string& path, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> back(bytes.size());
  if (!ReadFully(ops, fd, back.data(), back.size(), 0))
    return errno == 0 ? path + " is shorter than written" : FailureText("cannot read back", path);
  if (!std::equal(back.begin(), back.end(), bytes.begin())) return path + " did not read back as written";
  return {};
}

// A new file of mode 0600 (whatever the umask), written and synced, and open
// for CheckBack in *fd (-1 when it could not be made); "" or why not.
std::string CreateSynced(FileOps& ops, const std::string& path, std::span<const std::uint8_t> bytes, int* fd) {
  *fd = ops.Create(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (*fd < 0) return FailureText("cannot create", path);
  if (ops.Fchmod(*fd, kFileMode) != 0) return FailureText("cannot set the mode of", path);
  return FillAndSync(ops, *fd, path, bytes, 0, true);
}

// Closes a file that was written: a failing close may be a write that failed.
std::string CloseWritten(FileOps& ops, int fd, const std::string& path) {
  return ops.Close(fd) != 0 ? FailureText("cannot close", path) : std::string();
}

// Writes a new file of mode 0600 (whatever the umask), syncs it and reads it
// back from the device; "" or why not.
std::string WriteNewFile(FileOps& ops, const std::string& path, std::span<const std::uint8_t> bytes) {
  int fd = -1;
  std::string error = CreateSynced(ops, path, bytes, &fd);
  if (error.empty()) error = CheckBack(ops, fd, path, bytes);
  if (fd >= 0) {
    std::string closed = CloseWritten(ops, fd, path);
    if (error.empty()) error = std::move(closed);
  }
  return error;
}

// A history shows the newest kVersionsKept versions; the one file beyond
// them is left on disk, unlisted, as the file the next keep writes over
// (removing a file and making another is what costs most on many disks: a
// discard of its blocks, a search for a free inode; and a rename or removal
// after the save's write would leave the folder to be written again by the
// next sync). It is written over under its old name, which a power cut may
// keep on bytes written since: its header then names another sequence, so it
// never passes for the version its name says. Older builds set such a file
// aside under one of these names; a keep takes either as its file, or removes it.
constexpr const char* kPrunedName = ".pruned";
constexpr const char* kSpareName = ".spare";

enum class Refill {
  Done,      // the surplus holds the bytes, synced; *fd is open for CheckBack
  Unusable,  // it is not fit to be written over: make a new file
  Failed,    // writing it failed: error says why
};

// Writes bytes over the surplus at path, when it is one: a regular file of
// ours with no other name (it is written over in place).
Refill RefillSurplus(FileOps& ops, const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                   int* fd) {
  *fd = ops.Open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (*fd < 0) return Refill::Unusable;
  struct ::stat st {};
  static const uid_t self = ::geteuid();
  if (ops.Fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != self) {
    (void)ops.Close(*fd);
    *fd = -1;
    return Refill::Unusable;
  }
  if ((st.st_mode & 07777) != kFileMode && ops.Fchmod(*fd, kFileMode) != 0)
    error = FailureText("cannot set the mode of", path);
  else
    error = FillAndSync(ops, *fd, path, bytes, static_cast<std::uint64_t>(st.st_size), false);
  if (error.empty()) return Refill::Done;
  (void)ops.Close(*fd);
  *fd = -1;
  return Refill::Failed;
}

void PutLE64(std::uint8_t* at, std::uint64_t v) {
  for (int k = 0; k < 8; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

std::uint64_t GetLE64(const std::uint8_t* at) {
  std::uint64_t v = 0;
  for (int k = 8; k-- > 0;) v = (v << 8) | at[k];
  return v;
}

// The version file: the header, then the bytes.
std::vector<std::uint8_t> VersionFileBytes(std::uint64_t sequence, Micros time, std::span<const std::uint8_t> bytes,
                                           const Sha256Digest& digest) {
  std::vector<std::uint8_t> out(kVersionHeaderSize + bytes.size());
  std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
  PutLE64(&out[kSequenceAt], sequence);
  PutLE64(&out[kTimeAt], static_cast<std::uint64_t>(time));
  PutLE64(&out[kSizeAt], bytes.size());
  std::copy(digest.begin(), digest.end(), out.begin() + kDigestAt);
  WriteLE(out, kHeaderCrcAt, 4, Crc32(std::span(out.data(), kHeaderCrcAt)));
  std::copy(bytes.begin(), bytes.end(), out.begin() + kVersionHeaderSize);
  return out;
}

std::string VersionName(std::uint64_t sequence) {
  char text[32];
  std::snprintf(text, sizeof text, "%012llu", static_cast<unsigned long long>(sequence));
  return text + std::string(kVersionSuffix);
}

// The sequence a version's name gives, or 0 when the name is no version's.
std::uint64_t NameSequence(const std::string& name) {
  const std::size_t suffix = std::string(kVersionSuffix).size();
  if (name.size() <= suffix || name.size() > suffix + 19 || !name.ends_with(kVersionSuffix)) return 0;
  std::uint64_t n = 0;
  for (std::size_t i = 0; i + suffix < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + static_cast<std::uint64_t>(name[i] - '0');
  }
  return n;
}

// What a folder holds: this build's versions by sequence, oldest first, and
// older builds' by name (their time), oldest first; the sequence numbers of
// those follow their order, below every one of this build's.
struct Entry {
  std::string name;
  std::uint64_t sequence = 0;
  bool legacy = false;
};

// Which of the names older builds set a file aside under a folder held when
// it was listed.
struct Spares {
  bool pruned = false;
  bool spare = false;
};

void ParseEntries(const std::vector<std::string>& all, std::vector<Entry>& out, Spares* spares) {
  std::vector<std::string> legacy;
  for (const std::string& n : all) {
    if (const std::uint64_t seq = NameSequence(n); seq != 0) out.push_back({n, seq, false});
    else if (IsStamp(n)) legacy.push_back(n);
    else if (spares && n == kPrunedName) spares->pruned = true;
    else if (spares && n == kSpareName) spares->spare = true;
  }
  std::sort(legacy.begin(), legacy.end());
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
  std::vector<Entry> older;
  for (std::size_t i = 0; i < legacy.size(); ++i) older.push_back({legacy[i], i + 1, true});
  out.insert(out.begin(), older.begin(), older.end());
}

bool ListEntries(FileOps& ops, const std::string& folder, std::vector<Entry>& out, Spares* spares = nullptr) {
  std::vector<std::string> all;
  if (ops.ListDirectory(folder, &all) != 0) return false;
  ParseEntries(all, out, spares);
  return true;
}

std::vector<VersionRecord> Records(const std::vector<Entry>& entries) {
  std::vector<VersionRecord> out;
  for (const Entry& e : entries) out.push_back(VersionRecord{e.sequence, 0, {}, true});
  return out;
}

// Compares bytes with an older build's check at checkFile. A version without
// one is taken only as a whole save with its checksums right.
VersionDamage VerifyLegacy(FileOps& ops, const std::string& checkFile, const std::string& savePath,
                           std::span<const std::uint8_t> bytes, VersionCheck& check, std::string& detail) {
  std::vector<std::uint8_t> text;
  check = VersionCheck::Damaged;
  if (!ReadSmallFile(ops, checkFile, text, kCheckFileLimit)) {
    if (errno != ENOENT) {
      detail = FailureText("cannot read", checkFile);
      return VersionDamage::BadCheck;
    }
    if (UncheckedVersionRestorable(savePath, bytes)) {
      check = VersionCheck::Unchecked;
      return VersionDamage::None;
    }
    detail = "it carries no check, and its " + std::to_string(bytes.size()) +
             " bytes are not a save whose checksums are right";
    return VersionDamage::MissingCheck;
  }
  const std::string recorded(text.begin(), text.end());
  unsigned long long size = 0;
  char digest[65] = {};
  if (std::sscanf(recorded.c_str(), "size %llu\nsha256 %64[0-9a-f]", &size, digest) != 2 ||
      std::string(digest).size() != 64) {
    detail = "its check " + checkFile + " cannot be read as one";
    return VersionDamage::BadCheck;
  }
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

// Reads a version's file; Gone or Unreadable with detail when it cannot.
VersionDamage ReadVersionFile(FileOps& ops, const std::string& file, std::vector<std::uint8_t>& bytes,
                              std::string& detail) {
  if (ReadSmallFile(ops, file, bytes, kVersionHeaderSize + kMaxFileSize)) return VersionDamage::None;
  const int err = errno;
  bytes.clear();
  detail = FailureText("cannot read", file);
  return err == ENOENT ? VersionDamage::Gone : VersionDamage::Unreadable;
}

// Takes the header off a version file's bytes (leaving the kept bytes) and
// checks them against it.
VersionDamage VerifyOwn(std::vector<std::uint8_t>& bytes, std::uint64_t sequence, Micros* time, std::string& detail) {
  if (bytes.size() < kVersionHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()) ||
      ReadLE(bytes, kHeaderCrcAt, 4) != Crc32(std::span(bytes.data(), kHeaderCrcAt))) {
    detail = "its header cannot be read as one";
    return VersionDamage::BadCheck;
  }
  const std::uint64_t headerSequence = GetLE64(&bytes[kSequenceAt]);
  if (headerSequence > sequence) {
    // Only a keep writes a newer version's header over an older one's file:
    // it left the history, and is no longer that version.
    detail = "a newer version was kept over it";
    return VersionDamage::Gone;
  }
  if (headerSequence != sequence) {
    detail = "its header is that of version " + std::to_string(headerSequence) + ", not of " +
             std::to_string(sequence);
    return VersionDamage::BadCheck;
  }
  *time = static_cast<Micros>(GetLE64(&bytes[kTimeAt]));
  const std::uint64_t size = GetLE64(&bytes[kSizeAt]);
  Sha256Digest recorded{};
  std::copy_n(bytes.begin() + kDigestAt, recorded.size(), recorded.begin());
  bytes.erase(bytes.begin(), bytes.begin() + kVersionHeaderSize);
  if (size != bytes.size()) {
    detail = std::to_string(bytes.size()) + " bytes where " + std::to_string(size) + " were kept";
    return VersionDamage::WrongSize;
  }
  if (Sha256(bytes) != recorded) {
    detail = "its bytes are not those that were kept (SHA-256 differs)";
    return VersionDamage::WrongDigest;
  }
  return VersionDamage::None;
}

// What a version file's header says, when it is one and of this sequence.
struct OwnHeader {
  std::uint64_t size = 0;
  Sha256Digest digest{};
};

bool ReadOwnHeader(FileOps& ops, const std::string& file, std::uint64_t sequence, OwnHeader& out) {
  const int fd = ops.Open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  std::vector<std::uint8_t> h(kVersionHeaderSize);
  const bool read = ReadFully(ops, fd, h.data(), h.size(), 0);
  (void)ops.Close(fd);
  if (!read || !std::equal(std::begin(kMagic), std::end(kMagic), h.begin()) ||
      ReadLE(h, kHeaderCrcAt, 4) != Crc32(std::span(h.data(), kHeaderCrcAt)) || GetLE64(&h[kSequenceAt]) != sequence)
    return false;
  out.size = GetLE64(&h[kSizeAt]);
  std::copy_n(h.begin() + kDigestAt, out.digest.size(), out.digest.begin());
  return true;
}

struct Loaded {
  KeptVersion version;
  std::vector<std::uint8_t> bytes;  // set when not damaged
};

Loaded Load(FileOps& ops, const std::string& savePath, const std::string& folder, const Entry& e) {
  Loaded l;
  KeptVersion& v = l.version;
  v.file = folder + "/" + e.name;
  v.sequence = e.sequence;
  v.legacy = e.legacy;
  v.savePath = savePath;
  Micros time = e.legacy ? StampMicros(e.name) : 0;
  v.damage = ReadVersionFile(ops, v.file, l.bytes, v.detail);
  if (v.damage == VersionDamage::None) {
    if (e.legacy) {
      v.damage = VerifyLegacy(ops, v.file + kCheckSuffix, savePath, l.bytes, v.check, v.detail);
    } else {
      v.damage = VerifyOwn(l.bytes, e.sequence, &time, v.detail);
      v.check = v.damage == VersionDamage::None ? VersionCheck::Verified : VersionCheck::Damaged;
    }
  } else {
    v.check = VersionCheck::Damaged;
  }
  v.time = static_cast<std::time_t>(time / 1'000'000);
  v.size = l.bytes.size();
  v.slots = SummarizeSave(savePath, l.bytes, &v.isSave);
  if (v.damaged()) l.bytes.clear();
  return l;
}

// The save's folder, and what is wrong with the store for it.
struct Folder {
  std::string path;  // empty when there is none (yet), or the store is damaged
  StoreDamage damage = StoreDamage::None;
  std::string detail;
  bool recordToWrite = false;  // the folder is the save's, but its record is missing, empty or wrong
};

Folder Damaged(StoreDamage kind, std::string detail, std::string path = {}) {
  Folder f;
  f.damage = kind;
  f.detail = std::move(detail);
  f.path = std::move(path);
  f.recordToWrite = !f.path.empty();
  return f;
}

// Writes the record of the save's path into folder, replacing what is there:
// under a temporary name, synced, renamed, the folder synced, so that a crash
// leaves the old record or the new one, never an empty one.
std::string WriteRecord(FileOps& ops, const std::string& folder, const std::string& canonical) {
  const std::string record = folder + "/" + kPathFile;
  const std::string partial = folder + "/." + kPathFile + kPartialSuffix;
  (void)ops.Unlink(partial);
  if (std::string e = WriteNewFile(ops, partial, AsBytes(canonical + "\n")); !e.empty()) {
    (void)ops.Unlink(partial);
    return e;
  }
  if (ops.Rename(partial, record) != 0) {
    std::string e = FailureText("cannot rename", partial);
    (void)ops.Unlink(partial);
    return e;
  }
  return SyncFolder(ops, folder);
}

// The store's own folder: missing (nothing kept yet) is no damage; a link
// that leads nowhere, or anything but a folder, is.
Folder CheckRoot(FileOps& ops, const std::string& root, bool* privateFolder = nullptr) {
  struct ::stat st {};
  if (ops.Lstat(root, &st) != 0) {
    if (errno == ENOENT) return {};
    return Damaged(StoreDamage::Unreadable, FailureText("cannot look at", root));
  }
  if (S_ISLNK(st.st_mode) && ops.Stat(root, &st) != 0)
    return Damaged(StoreDamage::NotAFolder, "the store's folder " + root + " is a symbolic link that leads nowhere (" +
                                                SystemErrorText(errno) + ")");
  if (!S_ISDIR(st.st_mode)) return Damaged(StoreDamage::NotAFolder, "the store's folder " + root + " is not a folder");
  if (privateFolder) *privateFolder = (st.st_mode & 07777) == kPrivateFolderMode;
  return {};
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
// a record inside, so that a second path of the same hash gets the next name.
// A folder of the hash whose record is missing, empty or names a path of
// another hash has lost its record (to a crash or a hand): it is the save's,
// unless another folder of the hash holds the save's record. Anything under
// one of the names that is not a folder is damage, and never skipped: a
// second folder would split the history. With create, a missing folder is
// made (with its record) and a lost record written anew.
static Folder SaveFolder(FileOps& ops, const std::string& root, const std::string& canonical, bool create) {
  const std::string hash = PathHash(canonical);
  std::string lost;  // the first folder of the hash that lost its record
  StoreDamage lostKind = StoreDamage::None;
  std::string lostDetail;
  for (int k = 0; k < 100; ++k) {
    const std::string folder = root + "/" + hash + (k == 0 ? "" : "-" + std::to_string(k));
    const std::string record = folder + "/" + kPathFile;
    struct ::stat st {};
    if (ops.Lstat(folder, &st) != 0) {
      if (errno != ENOENT) return Damaged(StoreDamage::Unreadable, FailureText("cannot look at", folder));
      if (!lost.empty()) break;
      if (!create) return {};
      if (std::string e = MakePrivateFolder(ops, folder); !e.empty()) return Damaged(StoreDamage::Unreadable, e);
      if (std::string e = WriteRecord(ops, folder, canonical); !e.empty()) return Damaged(StoreDamage::Unreadable, e);
      Folder made;
      made.path = folder;
      return made;
    }
    if (!S_ISDIR(st.st_mode))
      return Damaged(StoreDamage::NotAFolder, "the folder of this file's versions, " + folder + ", is " +
                                                  (S_ISLNK(st.st_mode) ? "a symbolic link" : "not a folder"));
    std::vector<std::uint8_t> recorded;
    StoreDamage kind = StoreDamage::None;
    std::string detail;
    if (!ReadSmallFile(ops, record, recorded, kRecordLimit)) {
      if (errno != ENOENT) return Damaged(StoreDamage::Unreadable, FailureText("cannot read", record));
      kind = StoreDamage::RecordMissing;
      detail = "its record of the file's path, " + record + ", is missing";
    } else if (recorded.empty()) {
      kind = StoreDamage::RecordEmpty;
      detail = "its record of the file's path, " + record + ", is empty";
    } else {
      const std::string text(recorded.begin(), recorded.end());
      if (text == canonical + "\n") {
        Folder found;
        found.path = folder;
        if (create && (st.st_mode & 07777) != kPrivateFolderMode) {
          if (std::string e = MakePrivateFolder(ops, folder); !e.empty()) return Damaged(StoreDamage::Unreadable, e);
        }
        return found;
      }
      // Another path of the same hash has this name; any other text is no
      // record this folder's name could come from.
      if (text.ends_with("\n") && PathHash(text.substr(0, text.size() - 1)) == hash) continue;
      kind = StoreDamage::RecordWrong;
      detail = "its record of the file's path, " + record + ", names no path this folder is for";
    }
    if (lost.empty()) {
      lost = folder;
      lostKind = kind;
      lostDetail = std::move(detail);
    }
  }
  if (lost.empty()) return Damaged(StoreDamage::Unreadable, "no free folder name for " + canonical + " in " + root);
  if (create) {
    if (std::string e = MakePrivateFolder(ops, lost); !e.empty()) return Damaged(StoreDamage::Unreadable, e);
    if (std::string e = WriteRecord(ops, lost, canonical); !e.empty()) return Damaged(StoreDamage::Unreadable, e);
    Folder mended;
    mended.path = lost;
    return mended;
  }
  return Damaged(lostKind, "the store's folder " + lost + " for this file: " + lostDetail, lost);
}

KeepResult VersionStore::Keep(const std::string& savePath, std::span<const std::uint8_t> bytes) {
  KeepResult result;
  FileOps& ops = *ops_;
  if (root_.empty()) {
    result.error = "there is no folder to keep versions in (neither XDG_STATE_HOME nor a home folder is known)";
    return result;
  }
  bool rootReady = false;  // a folder of mode 0700 already
  if (Folder root = CheckRoot(ops, root_, &rootReady); root.damage != StoreDamage::None) {
    result.error = root.detail;
    return result;
  }
  if (std::string e = rootReady ? std::string() : MakePrivateFolder(ops, root_); !e.empty()) {
    result.error = e;
    return result;
  }
  const Folder found = SaveFolder(ops, root_, CanonicalPath(ops, savePath), true);
  if (found.path.empty()) {
    result.error = found.detail;
    return result;
  }
  const std::string& folder = found.path;
  std::vector<Entry> entries;
  Spares spares;
  if (!ListEntries(ops, folder, entries, &spares)) {
    result.error = FailureText("cannot list", folder);
    return result;
  }

  // Only the newest is looked at: it is the one a keep may reuse. Its header
  // tells its size and digest; its bytes are read and checked only when
  // those are the ones to keep, since a damaged version stands for nothing.
  std::vector<VersionRecord> records = Records(entries);
  const Sha256Digest digest = Sha256(bytes);
  std::optional<Loaded> newest;
  if (!entries.empty()) {
    const Entry& e = entries.back();
    VersionRecord& r = records.back();
    bool maybeSame = true;
    if (!e.legacy) {
      OwnHeader header;
      maybeSame = ReadOwnHeader(ops, folder + "/" + e.name, e.sequence, header) && header.size == bytes.size() &&
                  header.digest == digest;
      r.intact = maybeSame;
    }
    if (maybeSame) {
      newest = Load(ops, savePath, folder, e);
      r.intact = !newest->version.damaged();
      r.size = newest->bytes.size();
      if (r.intact) r.sha256 = Sha256Hex(newest->bytes);
    }
  }
  const KeepPlan plan = PlanKeep(records, bytes.size(), DigestHex(digest));
  if (plan.reuse) {
    // A keep that renamed this version into place and was stopped before it
    // synced the folder left it listed, but maybe not yet on the device: the
    // write it stands for waits until it is.
    if (std::string e = SyncFolder(ops, folder); !e.empty()) {
      result.error = e;
      return result;
    }
    result.version = std::move(newest->version);
    return result;
  }

  // The files no history shows, oldest first: the versions beyond the newest
  // kVersionsKept, then what older builds set aside. The first one fit is
  // written over; the others go before the folder sync (more than one is
  // left only by an older build or a crash), so that this keep leaves one.
  std::vector<std::string> surplus, extras;
  for (const std::uint64_t sequence : PlanPrune(records)) {
    const auto e = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) { return x.sequence == sequence; });
    if (e == entries.end()) continue;
    if (e->legacy) {
      extras.push_back(e->name);
      extras.push_back(e->name + kCheckSuffix);
    } else {
      surplus.push_back(e->name);
    }
  }
  if (spares.spare) surplus.push_back(kSpareName);
  if (spares.pruned) surplus.push_back(kPrunedName);

  const Micros now = NowMicros();
  const std::string name = VersionName(plan.sequence);
  const std::string file = folder + "/" + name;
  // Written under another name first (the surplus, else a new file), so that
  // a version that is listed is always whole; one rename puts it in place
  // with its check inside. Its read-back from the device goes on while the
  // folder is synced, and is compared after: only both let the write go ahead.
  const std::vector<std::uint8_t> content = VersionFileBytes(plan.sequence, now, bytes, digest);
  std::string partial;
  std::string error;
  int fd = -1;
  Refill refill = Refill::Unusable;
  for (const std::string& s : surplus) {
    if (refill != Refill::Done) refill = RefillSurplus(ops, folder + "/" + s, content, error, &fd);
    if (refill == Refill::Failed) {
      // It stays beyond the newest, unlisted: the next keep writes it over whole.
      result.error = error;
      return result;
    }
    if (refill == Refill::Done && partial.empty()) partial = folder + "/" + s;
    else extras.push_back(s);
  }
  if (refill == Refill::Unusable) {
    partial = folder + "/." + name + kPartialSuffix;
    (void)ops.Unlink(partial);
    if (std::string e = CreateSynced(ops, partial, content, &fd); !e.empty()) {
      if (fd >= 0) (void)ops.Close(fd);
      (void)ops.Unlink(partial);
      result.error = e;
      return result;
    }
  }
  if (ops.Rename(partial, file) != 0) {
    result.error = FailureText("cannot rename", partial);
    (void)ops.Close(fd);
    if (refill == Refill::Unusable) (void)ops.Unlink(partial);
    return result;
  }
  // Unlisted already: a removal a power cut undoes leaves one more unlisted.
  for (const std::string& x : extras) (void)ops.Unlink(folder + "/" + x);
  std::string failed = SyncFolder(ops, folder);
  if (!failed.empty()) {
    // Not surely on the device: the write it was for must not go ahead, and
    // a version that may vanish at a power cut is not one to count on.
    (void)ops.Close(fd);
    (void)ops.Unlink(file);
    result.error = failed;
    return result;
  }
  failed = CheckBack(ops, fd, file, content);
  if (std::string closed = CloseWritten(ops, fd, file); failed.empty()) failed = std::move(closed);
  if (!failed.empty()) {
    // Listed, but not what was kept: it goes again, and for good.
    (void)ops.Unlink(file);
    (void)SyncFolder(ops, folder);
    result.error = failed;
    return result;
  }
  KeptVersion v;
  v.file = file;
  v.sequence = plan.sequence;
  v.time = static_cast<std::time_t>(now / 1'000'000);
  v.size = bytes.size();
  v.savePath = savePath;
  v.slots = SummarizeSave(savePath, bytes, &v.isSave);
  result.version = std::move(v);
  result.added = true;
  return result;
}

std::string VersionStore::Forget(const KeptVersion& version) {
  FileOps& ops = *ops_;
  std::string error;
  if (ops.Unlink(version.file) != 0 && errno != ENOENT) error = FailureText("cannot remove", version.file);
  if (version.legacy) (void)ops.Unlink(version.file + kCheckSuffix);
  if (std::string e = SyncFolder(ops, ParentFolder(version.file)); !e.empty() && error.empty()) error = e;
  return error;
}

VersionList VersionStore::List(const std::string& savePath) const {
  VersionList out;
  if (root_.empty()) return out;
  Folder found = CheckRoot(*ops_, root_);
  if (found.damage == StoreDamage::None) found = SaveFolder(*ops_, root_, CanonicalPath(*ops_, savePath), false);
  out.damageKind = found.damage;
  out.damage = found.detail;
  if (found.path.empty()) return out;
  std::vector<Entry> entries;
  if (!ListEntries(*ops_, found.path, entries)) {
    out.damageKind = StoreDamage::Unreadable;
    out.damage = FailureText("cannot list", found.path);
    return out;
  }
  // The newest kVersionsKept; what lies beyond them is no version of the
  // history (the oldest of it is the file the next keep writes over).
  const std::vector<std::uint64_t> beyond = PlanPrune(Records(entries));
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (std::find(beyond.begin(), beyond.end(), it->sequence) != beyond.end()) continue;
    Loaded l = Load(*ops_, savePath, found.path, *it);
    // Removed since the folder was listed (another writer pruned it): not there.
    if (l.version.damage == VersionDamage::Gone) continue;
    out.versions.push_back(std::move(l.version));
  }
  return out;
}

VersionBytes VersionStore::Read(const KeptVersion& version) const {
  VersionBytes out;
  out.damage = ReadVersionFile(*ops_, version.file, out.bytes, out.detail);
  if (out.damage == VersionDamage::None) {
    if (version.legacy) {
      VersionCheck check = VersionCheck::Verified;
      out.damage = VerifyLegacy(*ops_, version.file + kCheckSuffix, version.savePath, out.bytes, check, out.detail);
    } else {
      Micros time = 0;
      out.damage = VerifyOwn(out.bytes, version.sequence, &time, out.detail);
    }
  }
  if (out.damage != VersionDamage::None) out.bytes.clear();
  return out;
}

bool VersionStore::Holds(const std::string& path) const {
  if (root_.empty()) return false;
  std::string root;
  if (ops_->RealPath(root_, &root) != 0) return false;
  const std::string file = CanonicalPath(*ops_, path);
  return file.size() > root.size() && file.compare(0, root.size(), root) == 0 && file[root.size()] == '/';
}

}  // namespace kestrow
