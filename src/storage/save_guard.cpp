#include "storage/save_guard.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "fields/save_plan.h"
#include "fields/version_policy.h"
#include "storage/version_store.h"

namespace kestrow {

namespace {

// How often a save that finds the file changed right before its write plans
// anew before it gives up.
constexpr int kRechecks = 3;

FileProblem Problem(FileError error, std::string detail = {}) { return FileProblem{error, std::move(detail)}; }

// Holds LOCK_EX on fd once it returns 0; EWOULDBLOCK when another holder kept
// it past waitMs; any other errno when the system cannot lock.
int LockWaiting(FileOps& ops, int fd, int waitMs, int kind = LOCK_EX) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  for (;;) {
    if (ops.Flock(fd, kind | LOCK_NB) == 0) return 0;
    const int err = errno;
    if (err != EWOULDBLOCK && err != EINTR) return err;
    if (Clock::now() >= deadline) return EWOULDBLOCK;
    if (err == EWOULDBLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

FileProblem LockProblem(int err, int waitMs) {
  if (err == EWOULDBLOCK)
    return Problem(FileError::Locked, "another writer held the file's lock for more than " + std::to_string(waitMs) + " ms");
  return Problem(FileError::WriteFailed, "the file could not be locked: " + SystemErrorText(err));
}

// Descriptor closed when the scope ends; a failing close of a descriptor that
// wrote nothing unconfirmed changes nothing for the user.
class Fd {
 public:
  Fd(FileOps& ops, int fd) : ops_(ops), fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) (void)ops_.Close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  FileOps& ops_;
  int fd_;
};

// The image's parts by the names the check's detail gives them.
struct RegionName {
  ImageRegion bit;
  const char* name;
};
constexpr RegionName kRegionNames[] = {
    {kRegionHeader, "header"}, {kRegionCommon, "common block"}, {kRegionSlot1, "slot 1"}, {kRegionSlot2, "slot 2"}};

ChangeCheck Changed(FileChange change, std::string detail) { return ChangeCheck{change, std::move(detail)}; }

// Why an open of the path failed with err, when the reason is that the path
// no longer names the file that was read; FileChange::None otherwise.
ChangeCheck ClassifyOpenFailure(const std::string& path, const SaveBaseline& opened, int err, FileOps& ops) {
  if (err == ENOENT || err == ENOTDIR) return Changed(FileChange::Gone, "nothing has that name any more");
  if (err == ELOOP)
    return Changed(FileChange::Replaced, opened.pathWasSymlink ? "the link no longer leads to a file"
                                                               : "the name is now a symbolic link");
  if (err == EISDIR || err == ENXIO) return Changed(FileChange::Replaced, "the name no longer names a regular file");
  // Denied or the like: only a look at what the name holds tells whether it is still the file.
  struct ::stat st {};
  const int r = opened.pathWasSymlink ? ops.Stat(path, &st) : ops.Lstat(path, &st);
  if (r == 0 && (!S_ISREG(st.st_mode) || IdentityOf(st) != opened.identity))
    return Changed(FileChange::Replaced, "the name now names another file");
  return {};
}

// What fstat of a descriptor on the path says against what was read.
ChangeCheck CheckDescriptor(const std::string& path, const SaveBaseline& opened, const struct ::stat& st) {
  if (!S_ISREG(st.st_mode)) return Changed(FileChange::Replaced, "the name no longer names a regular file");
  if (IdentityOf(st) != opened.identity) return Changed(FileChange::Replaced, "the name now names another file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size != opened.fileSize || ImageOffsetFor(path, size) != opened.imageOffset)
    return Changed(FileChange::NoLongerSave, "its size is now " + std::to_string(size) + " bytes instead of " +
                                                 std::to_string(opened.fileSize));
  return {};
}

// Which regions of the image in a whole file differ from those that were read.
ChangeCheck CheckContents(std::span<const std::uint8_t> file, const SaveBaseline& opened) {
  const unsigned regions = DifferingRegions(ImageFromFile(file, opened.imageOffset), opened.bytes);
  if (regions == 0) return {};
  std::string differ;
  for (const RegionName& r : kRegionNames) {
    if (!(regions & r.bit)) continue;
    differ += differ.empty() ? "" : ", ";
    differ += r.name;
  }
  ChangeCheck check = Changed(FileChange::Contents, "changed since it was read: " + differ);
  check.regions = regions;
  return check;
}

int NoFollowUnlessLink(const SaveBaseline& opened) { return opened.pathWasSymlink ? 0 : O_NOFOLLOW; }

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// --- Writing that undoes itself ------------------------------------------------

struct Piece {
  off_t offset;
  std::vector<std::uint8_t> bytes;
};

struct Plan {
  std::vector<Piece> pieces;
  std::optional<off_t> size;  // the file is cut or grown to this size after the writes
};

std::string RangeText(const Piece& p) {
  return std::to_string(p.offset) + ".." + std::to_string(p.offset + static_cast<off_t>(p.bytes.size()));
}

// Writes what differs from the file now of `bytes` at `offset`: putting old
// bytes back must not depend on writing bytes that never changed (a file-size
// limit that stopped the save stops a rewrite of them just as well).
bool WriteWhereDifferent(FileOps& ops, int fd, const Piece& p) {
  std::vector<std::uint8_t> now(p.bytes.size());
  if (!ReadFully(ops, fd, now.data(), now.size(), p.offset))
    return WriteFully(ops, fd, p.bytes.data(), p.bytes.size(), p.offset);
  std::size_t first = 0, last = p.bytes.size();
  while (first < last && now[first] == p.bytes[first]) ++first;
  while (last > first && now[last - 1] == p.bytes[last - 1]) --last;
  return first == last ||
         WriteFully(ops, fd, p.bytes.data() + first, last - first, p.offset + static_cast<off_t>(first));
}

// Writes, syncs and reads back a plan; "" when the device gives back exactly
// its bytes, else what failed. *touched turns true once anything went out.
// An undo writes only where the file differs from the plan.
std::string Apply(FileOps& ops, int fd, const Plan& plan, bool undo, bool* touched) {
  for (const Piece& p : plan.pieces) {
    *touched = true;
    if (!(undo ? WriteWhereDifferent(ops, fd, p) : WriteFully(ops, fd, p.bytes.data(), p.bytes.size(), p.offset)))
      return "writing bytes " + RangeText(p) + ": " + SystemErrorText(errno);
  }
  if (plan.size) {
    *touched = true;
    if (ops.Ftruncate(fd, *plan.size) != 0) return "setting the file's size: " + SystemErrorText(errno);
  }
  if (ops.Fdatasync(fd) != 0) return "syncing: " + SystemErrorText(errno);
  // Drop the now clean cached pages, so that the read-back asks the device
  // and not the memory that was just written. The system drops only whole
  // cached units inside the range it is given, and those may be larger than
  // a page (a folio of the whole file, after one write or a cold read), so
  // the whole file is dropped; what is read back comes in again. Only
  // advice: when it is not taken, the comparison still sees what the
  // system holds.
  (void)ops.Fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  if (plan.size) {
    struct ::stat st {};
    if (ops.Fstat(fd, &st) != 0) return "reading the file's size back: " + SystemErrorText(errno);
    if (st.st_size != *plan.size) return "the file's size did not read back as set";
  }
  std::vector<std::uint8_t> back;
  for (const Piece& p : plan.pieces) {
    back.assign(p.bytes.size(), 0);
    if (!ReadFully(ops, fd, back.data(), back.size(), p.offset))
      return "reading bytes " + RangeText(p) + " back: " + ReadErrorText(errno);
    if (back != p.bytes) return "bytes " + RangeText(p) + " did not read back as written";
  }
  return {};
}

// Runs `plan`; when it fails after anything went out, runs `undo` (the same
// ranges with the bytes that were there). Fills the outcome's state and problem.
void WriteOrUndo(FileOps& ops, int fd, const Plan& plan, const Plan& undo, SaveOutcome& out) {
  bool touched = false;
  const std::string failed = Apply(ops, fd, plan, false, &touched);
  if (failed.empty()) {
    out.state = WriteState::Written;
    out.problem = {};
    return;
  }
  std::string detail = failed;
  if (!touched) {
    out.state = WriteState::Untouched;
  } else {
    bool ignored = false;
    const std::string undoFailed = Apply(ops, fd, undo, true, &ignored);
    out.state = undoFailed.empty() ? WriteState::RolledBack : WriteState::PossiblyDamaged;
    if (!undoFailed.empty()) detail += "; putting the old bytes back: " + undoFailed;
  }
  out.problem = Problem(FileError::WriteFailed, detail);
}

// Keeps the whole file as it is now; false (with the outcome's problem set)
// when that fails. *added tells whether the store has one version more.
bool KeepFirst(VersionStore* versions, const std::string& path, std::span<const std::uint8_t> file,
               SaveOutcome& out, bool* added) {
  *added = false;
  if (!versions) return true;
  KeepResult kept = versions->Keep(path, file);
  if (!kept.version) {
    out.problem = Problem(FileError::VersionNotKept, kept.error);
    return false;
  }
  out.kept = std::move(kept.version);
  *added = kept.added;
  return true;
}

// After the write: a confirmed one leaves the store as the keep left it (the
// oldest beyond the history stays for the next keep to write over); one that
// left the file as it was takes back the version it added, so that the
// history is as before, with the same numbers; one that may have damaged the
// file keeps the version, which is what brings it back.
void SettleVersions(VersionStore* versions, bool added, SaveOutcome& out) {
  if (!versions || !out.kept) return;
  if (out.state != WriteState::Written && out.state != WriteState::PossiblyDamaged) {
    if (added) (void)versions->Forget(*out.kept);
    out.kept.reset();
  }
}

// Takes the writer's own lock on fd.
bool TakeOwnLock(FileOps& ops, int fd, int waitMs, SaveOutcome& out) {
  if (const int err = LockWaiting(ops, fd, waitMs); err != 0) {
    out.problem = LockProblem(err, waitMs);
    return false;
  }
  return true;
}

// Checks that the caller's lock is on the file fd names.
bool HeldLockCovers(const SaveLock& heldLock, const struct ::stat& st, SaveOutcome& out) {
  if (heldLock.held() && heldLock.identity() == IdentityOf(st)) return true;
  out.change = Changed(FileChange::Replaced, "the lock held is on another file than the name names now");
  out.problem = Problem(FileError::FileChanged, out.change.detail);
  return false;
}

SaveOutcome Refused(ChangeCheck change) {
  SaveOutcome out;
  out.problem = Problem(FileError::FileChanged, change.detail);
  out.change = std::move(change);
  return out;
}

}  // namespace

// --- The lock ----------------------------------------------------------------------

SaveLock::SaveLock(SaveLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_), ops_(other.ops_) {}

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept {
  SaveLock taken(std::move(other));
  std::swap(fd_, taken.fd_);
  std::swap(identity_, taken.identity_);
  std::swap(ops_, taken.ops_);
  return *this;
}

SaveLock::~SaveLock() {
  if (fd_ >= 0) (void)ops_->Close(fd_);
}

LockResult AcquireSaveLock(const std::string& path, int waitMs, FileOps& ops) {
  LockResult result;
  // Reading is enough for flock, and works on a file not yet made writable.
  const int fd = ops.Open(path, O_RDONLY | kOpenFlags);
  if (fd < 0) {
    result.problem = Problem(FileError::CannotOpenForWrite, SystemErrorText(errno));
    return result;
  }
  Fd owned(ops, fd);
  struct ::stat st {};
  if (ops.Fstat(fd, &st) != 0) {
    result.problem = Problem(FileError::WriteFailed, SystemErrorText(errno));
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.problem = Problem(FileError::Unsupported, "not a regular file");
    return result;
  }
  if (const int err = LockWaiting(ops, fd, waitMs); err != 0) {
    result.problem = LockProblem(err, waitMs);
    return result;
  }
  result.lock.fd_ = owned.release();
  result.lock.identity_ = IdentityOf(st);
  result.lock.ops_ = &ops;
  return result;
}

OpenResult OpenSaveFileShared(const std::string& path, int waitMs, FileOps& ops) {
  for (int tries = 1;; ++tries) {
    // Without a regular file to lock, the open itself says what is wrong.
    const int fd = ops.Open(path, O_RDONLY | kOpenFlags);
    if (fd < 0) return OpenSaveFile(path, OpenPurpose::Edit, ops);
    Fd owned(ops, fd);
    struct ::stat st {};
    if (ops.Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return OpenSaveFile(path, OpenPurpose::Edit, ops);
    if (const int err = LockWaiting(ops, fd, waitMs, LOCK_SH); err != 0) {
      OpenResult result;
      result.problem = LockProblem(err, waitMs);
      if (result.problem.error == FileError::Locked) return result;
      // A system that cannot lock still gets the reads that must agree.
      return OpenSaveFile(path, OpenPurpose::Edit, ops);
    }
    OpenResult result = OpenSaveFile(path, OpenPurpose::Edit, ops);
    // The name was given another file while the lock was awaited (a writer
    // that renames its copy into place): the lock covered another file.
    if (!result.save || result.save->baseline.identity == IdentityOf(st) || tries == 3) return result;
  }
}

// --- The check -----------------------------------------------------------------------

ChangeCheck CheckUnchanged(const std::string& path, const SaveBaseline& opened, FileOps& ops) {
  const int fd = ops.Open(path, O_RDONLY | kOpenFlags | NoFollowUnlessLink(opened));
  if (fd < 0) {
    const int err = errno;
    ChangeCheck check = ClassifyOpenFailure(path, opened, err, ops);
    if (check.change == FileChange::None) check.detail = "it could not be opened to compare: " + SystemErrorText(err);
    return check;
  }
  Fd owned(ops, fd);
  struct ::stat st {};
  if (ops.Fstat(fd, &st) != 0) return Changed(FileChange::None, "it could not be compared: " + SystemErrorText(errno));
  if (ChangeCheck check = CheckDescriptor(path, opened, st); check.change != FileChange::None) return check;
  std::vector<std::uint8_t> file(opened.fileSize);
  if (!ReadFully(ops, fd, file.data(), file.size(), 0))
    return Changed(FileChange::None, "it could not be read to compare: " + ReadErrorText(errno));
  return CheckContents(file, opened);
}

// --- Saving --------------------------------------------------------------------------

SaveOutcome SaveSlot(const std::string& path, SaveBaseline& opened, SaveImage& image, const SaveRequest& request,
                     FileOps& ops) {
  SaveOutcome out;
  if (request.slot >= kSlotCount) {
    out.problem = Problem(FileError::NoSlot, "there is no slot " + std::to_string(request.slot + 1));
    return out;
  }

  // Without a link at opening, a link now is another file: O_NOFOLLOW keeps
  // the open from following one swapped in after any look at the name.
  const int fd = ops.Open(path, O_RDWR | kOpenFlags | NoFollowUnlessLink(opened));
  if (fd < 0) {
    const int err = errno;
    ChangeCheck check = ClassifyOpenFailure(path, opened, err, ops);
    if (check.change != FileChange::None) return Refused(std::move(check));
    out.problem = Problem(FileError::CannotOpenForWrite, SystemErrorText(err));
    return out;
  }
  Fd owned(ops, fd);
  // The own lock is taken before anything is looked at, so that what is
  // checked is what another of our writers left complete.
  if (!request.heldLock && !TakeOwnLock(ops, fd, request.lockWaitMs, out)) return out;
  struct ::stat st {};
  if (ops.Fstat(fd, &st) != 0) {
    out.problem = Problem(FileError::WriteFailed, SystemErrorText(errno));
    return out;
  }
  if (ChangeCheck check = CheckDescriptor(path, opened, st); check.change != FileChange::None)
    return Refused(std::move(check));
  if (request.heldLock && !HeldLockCovers(*request.heldLock, st, out)) return out;

  const SaveKnown known{opened.fileSize, opened.imageOffset, opened.bytes, image};
  const SaveIntent intent{request.slot, request.completion, request.writeCommon, request.keepOthersChanges};
  std::vector<std::uint8_t> file(opened.fileSize);
  if (!ReadFully(ops, fd, file.data(), file.size(), 0)) {
    out.problem = Problem(FileError::WriteFailed, "reading the file to compare: " + ReadErrorText(errno));
    return out;
  }
  for (int round = 1;; ++round) {
    const SavePlan plan = PlanSave(known, file, intent, request.consent);
    if (plan.verdict == SaveVerdict::NotSameSize || plan.verdict == SaveVerdict::NotSameGame) {
      // Another game's save, or a file of another size under the same inode:
      // not the save that was read, whatever the user would say.
      return Refused(Changed(FileChange::NoLongerSave, plan.verdict == SaveVerdict::NotSameGame
                                                           ? "its header no longer names this game"
                                                           : "its size is not the one read"));
    }
    ChangeCheck check = CheckContents(file, opened);
    check.overwritten = plan.verdict == SaveVerdict::Ask ? plan.ask : plan.overwrite;
    if (plan.verdict == SaveVerdict::Ask) {
      out = Refused(std::move(check));
      out.consent = plan.consent;
      return out;
    }
    out.change = std::move(check);

    bool added = false;
    if (!KeepFirst(request.versions, path, file, out, &added)) return out;

    // Right before the first write, the file once more: an emulator takes no
    // lock, and keeping the version (syncs of files and folders) leaves it
    // time to write. Anything it wrote is planned anew, so that it is asked
    // about or taken over like any change, never written over unseen.
    std::vector<std::uint8_t> now(opened.fileSize);
    const bool read = ReadFully(ops, fd, now.data(), now.size(), 0);
    const int readErr = errno;
    if (!read || now != file) {
      out.state = WriteState::Untouched;
      SettleVersions(request.versions, added, out);
      if (!read) {
        out.problem = Problem(FileError::WriteFailed, "reading the file to compare: " + ReadErrorText(readErr));
        return out;
      }
      file = std::move(now);
      if (round < kRechecks) continue;
      // Still changing after several tries: refused as changed, with the regions it changes.
      ChangeCheck moving = CheckContents(file, opened);
      moving.change = FileChange::Contents;
      moving.detail = "it kept changing while it was being saved";
      moving.overwritten = moving.regions & plan.writes;
      return Refused(std::move(moving));
    }

    Plan write, undo;
    for (const SavePiece& piece : plan.pieces) {
      const auto at = static_cast<off_t>(piece.offset);
      const auto from = file.begin() + static_cast<std::ptrdiff_t>(piece.offset);
      write.pieces.push_back({at, piece.bytes});
      undo.pieces.push_back({at, std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(piece.bytes.size()))});
    }
    WriteOrUndo(ops, fd, write, undo, out);
    SettleVersions(request.versions, added, out);
    if (out.state != WriteState::Written) return out;
    // Only a confirmed write changes what the caller holds: the regions
    // written, and those taken over from the file; a region the caller did
    // edit keeps its old baseline, and the next save of it asks again.
    out.written = plan.writes;
    out.refreshed = plan.takeOver;
    image = plan.imageAfter;
    opened.bytes = plan.baselineAfter;
    return out;
  }
}

// --- Restoring -------------------------------------------------------------------------

ChangeCheck CheckRestoreTarget(const std::string& path, FileOps& ops) {
  struct ::stat st {};
  if (ops.Lstat(path, &st) != 0) return {};
  if (S_ISLNK(st.st_mode) && ops.Stat(path, &st) != 0)
    return Changed(FileChange::Replaced, "a symbolic link that leads to nothing (" + SystemErrorText(errno) + ")");
  if (!S_ISREG(st.st_mode))
    return Changed(FileChange::Replaced, "not a regular file; a restore writes only over a regular file");
  return {};
}

RestoreOutcome RestoreVersion(const std::string& path, VersionStore& store, const KeptVersion& version,
                              const RestoreRequest& request, FileOps& ops) {
  RestoreOutcome out;
  auto refuse = [&](ChangeCheck change) {
    static_cast<SaveOutcome&>(out) = Refused(std::move(change));
    return out;
  };
  auto fail = [&](FileError error, std::string detail) {
    out.problem = Problem(error, std::move(detail));
    return out;
  };
  const auto damaged = [](VersionDamage d) {
    return d == VersionDamage::Gone         ? FileError::VersionGone
           : d == VersionDamage::Unreadable ? FileError::VersionUnreadable
                                            : FileError::VersionDamaged;
  };
  if (version.damaged()) return fail(damaged(version.damage), version.detail);
  const VersionBytes wanted = store.Read(version);
  if (wanted.damage != VersionDamage::None) return fail(damaged(wanted.damage), wanted.detail);
  const std::vector<std::uint8_t>& bytes = wanted.bytes;

  // Where the name leads: a regular file is written over, nothing at all is
  // made anew; a restore never writes through a name into anything else.
  int fd = -1;
  struct ::stat lst {};
  if (ops.Lstat(path, &lst) != 0) {
    if (errno != ENOENT) return fail(FileError::CannotOpenForWrite, FailureText("cannot look at", path));
    fd = ops.Create(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0666);
    if (fd < 0 && errno != EEXIST) return fail(FileError::CannotOpenForWrite, FailureText("cannot create", path));
    // Made by someone else meanwhile: judged below like any file.
    out.created = fd >= 0;
  } else if (ChangeCheck target = CheckRestoreTarget(path, ops); target.change != FileChange::None) {
    return refuse(std::move(target));
  }
  if (fd < 0) {
    fd = ops.Open(path, O_RDWR | kOpenFlags);
    if (fd < 0) {
      const int err = errno;
      if (err == ELOOP || err == EISDIR || err == ENXIO)
        return refuse(Changed(FileChange::Replaced, "the name does not name a regular file"));
      return fail(FileError::CannotOpenForWrite, SystemErrorText(err));
    }
  }
  Fd owned(ops, fd);
  struct ::stat st {};
  // A file this restore made and could not fill goes again, as nothing was there.
  bool known = false;  // st describes fd
  auto unmake = [&] {
    struct ::stat now {};
    if (out.created && ops.Lstat(path, &now) == 0 && S_ISREG(now.st_mode) &&
        (!known || IdentityOf(now) == IdentityOf(st)) && now.st_size == 0) {
      (void)ops.Unlink(path);
      (void)SyncFolder(ops, ParentFolder(path));
    }
  };
  if (ops.Fstat(fd, &st) != 0) {
    const int err = errno;
    unmake();
    return fail(FileError::WriteFailed, SystemErrorText(err));
  }
  known = true;
  if (!S_ISREG(st.st_mode)) return refuse(Changed(FileChange::Replaced, "the name does not name a regular file"));
  // The new name must be on the device before anything is written under it.
  if (out.created) {
    if (std::string e = SyncFolder(ops, ParentFolder(path)); !e.empty()) {
      unmake();
      return fail(FileError::WriteFailed, e);
    }
  }
  const bool useHeld = request.heldLock && request.heldLock->held();
  if (!useHeld && !TakeOwnLock(ops, fd, request.lockWaitMs, out)) {
    unmake();
    return out;
  }
  if (useHeld && !HeldLockCovers(*request.heldLock, st, out)) {
    unmake();
    return out;
  }
  if (!out.created && request.expected && *request.expected != IdentityOf(st) && !request.allowOtherFile)
    return refuse(Changed(FileChange::Replaced, "the name now names another file than the one opened"));
  // Nothing larger than a save is ours to overwrite, nor could it be kept whole.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxFileSize)
    return fail(FileError::Unsupported,
                "it is " + std::to_string(size) + " bytes, more than a save holds (" + std::to_string(kMaxFileSize) + ")");

  std::vector<std::uint8_t> file(size);
  if (!ReadFully(ops, fd, file.data(), file.size(), 0)) {
    unmake();
    return fail(FileError::WriteFailed, "reading the file: " + ReadErrorText(errno));
  }
  // Without a version of it, the file is written over only while it holds
  // what the user was told would be lost.
  if (request.onlyOver && *request.onlyOver != file) {
    out.current = std::move(file);
    return refuse(Changed(FileChange::Contents, "changed since the question"));
  }
  // An empty file made just now holds nothing worth a version.
  VersionStore* keep =
      KeepsCurrentFirst(WriteKind::Restore, true, !request.keepCurrent, !out.created) ? &store : nullptr;
  bool added = false;
  if (!KeepFirst(keep, path, file, out, &added)) {
    out.current = std::move(file);
    return out;
  }
  // Right before the first write, the file once more: an emulator takes no
  // lock, and another writer's bytes that came in while the version was kept
  // are in no version. Then nothing is written, and the caller may try again.
  if (keep) {
    struct ::stat again {};
    std::vector<std::uint8_t> now(file.size());
    std::string failed;
    if (ops.Fstat(fd, &again) != 0)
      failed = "looking at the file again: " + SystemErrorText(errno);
    else if (static_cast<std::uint64_t>(again.st_size) == size && !ReadFully(ops, fd, now.data(), now.size(), 0))
      failed = "reading the file again: " + ReadErrorText(errno);
    const bool same = failed.empty() && static_cast<std::uint64_t>(again.st_size) == size && now == file;
    if (!same) {
      out.state = WriteState::Untouched;
      SettleVersions(keep, added, out);
      if (!failed.empty()) {
        out.problem = Problem(FileError::WriteFailed, failed);
        return out;
      }
      ChangeCheck moved = Changed(FileChange::Contents, "changed while its current state was being kept");
      out.problem = Problem(FileError::FileChanged, moved.detail);
      out.change = std::move(moved);
      return out;
    }
  }

  Plan plan, undo;
  plan.pieces.push_back({0, bytes});
  undo.pieces.push_back({0, file});
  if (bytes.size() != file.size()) {
    plan.size = static_cast<off_t>(bytes.size());
    undo.size = static_cast<off_t>(file.size());
  }
  WriteOrUndo(ops, fd, plan, undo, out);
  SettleVersions(keep, added, out);
  if (out.state != WriteState::Written && out.state != WriteState::PossiblyDamaged) unmake();
  return out;
}

}  // namespace kestrow
