#pragma once
// The rules that keep a save file safe while it is written, in one place for
// the window and the command-line tool alike:
//  - a save is written only into the file that was read, and only while its
//    bytes are still those that were read (or the user said to overwrite);
//  - writers of our own take an exclusive advisory lock, so two of them never
//    interleave a read-modify-write;
//  - before the first byte is written, the whole file is kept as a version;
//    the history grows only when the write is confirmed (see version_store.h);
//  - a write, sync or read-back that fails after bytes went out puts the old
//    bytes back and says in what state the file is;
//  - a restore goes through the same checks, keeps the current file first and
//    never writes a version that does not match its check.
// Outcomes are codes and facts; the front ends word them.
// Writes stay in place: the file keeps its identity and its hard links, and a
// full disk cannot make a rename fail half-way.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fields/completion.h"
#include "fields/save_plan.h"
#include "format/file_placement.h"
#include "format/save_image.h"
#include "storage/file_io.h"
#include "storage/save_file.h"
#include "storage/version_store.h"

namespace kestrow {

// How long a writer waits for another of ours to finish with a file.
inline constexpr int kLockWaitMs = 10'000;

// Our exclusive flock on a save, held for as long as the object lives.
class SaveLock {
 public:
  SaveLock() = default;
  SaveLock(SaveLock&& other) noexcept;
  SaveLock& operator=(SaveLock&& other) noexcept;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  ~SaveLock();

  bool held() const { return fd_ >= 0; }
  // What the locked descriptor names; compared with what a save is about to
  // write so that a lock on a file since replaced counts for nothing.
  const FileIdentity& identity() const { return identity_; }

 private:
  friend struct LockResult AcquireSaveLock(const std::string&, int, FileOps&);
  int fd_ = -1;
  FileIdentity identity_{};
  FileOps* ops_ = nullptr;
};

struct LockResult {
  SaveLock lock;        // held exactly when problem.ok()
  FileProblem problem;  // FileError::Locked when another writer kept it past the wait
};

// Takes the lock on what path names now, waiting up to waitMs for another of
// our writers to finish. The lock is on the file, not the name.
LockResult AcquireSaveLock(const std::string& path, int waitMs = kLockWaitMs, FileOps& ops = DefaultFileOps());

// Opens a save for editing as OpenSaveFile does, holding a shared flock on
// it while it reads: none of our writers is half-way through a write then,
// so what is read is a state the file really had. Another writer holding its
// lock past waitMs gives FileError::Locked. Writers that take no lock (an
// emulator) are met by OpenSaveFile's reads, which must agree.
OpenResult OpenSaveFileShared(const std::string& path, int waitMs = kLockWaitMs, FileOps& ops = DefaultFileOps());

// How the file at a path differs from what an open read.
enum class FileChange {
  None,          // the same file with the same bytes in header, common block and slots
  Contents,      // the same file, still a save, but some of those bytes differ
  NoLongerSave,  // the same file, but its size (or the image offset it gives) is not the one read
  Replaced,      // the path names another file, a symlink that was not there, or no regular file
  Gone,          // the path names nothing
};

struct ChangeCheck {
  FileChange change = FileChange::None;
  std::string detail;  // what differs (English, may be empty)
  unsigned regions = 0;  // for FileChange::Contents: the ImageRegion bits that differ
  // Set by a save: when it was refused, the regions to ask the user about
  // (what it would write over that the consent given does not cover, see
  // save_plan.h); when it wrote, the changed regions it wrote over.
  // CheckUnchanged leaves it 0.
  unsigned overwritten = 0;
  // Only a change of bytes in the same file may be overwritten at the user's word.
  bool MayOverwrite() const { return change == FileChange::None || change == FileChange::Contents; }
};

// Compares what path names now with what `opened` was read from. A file that
// cannot be read to compare counts as None, with the reason in detail: the
// save itself will then fail and say so.
ChangeCheck CheckUnchanged(const std::string& path, const SaveBaseline& opened, FileOps& ops = DefaultFileOps());

// In what state a failed save left the file.
enum class WriteState {
  Untouched,        // nothing was written
  Written,          // the new bytes are on the device and read back the same
  RolledBack,       // bytes went out, then the old bytes were put back and read back the same
  PossiblyDamaged,  // bytes went out and the old ones could not be put back for sure
};

struct SaveRequest {
  std::size_t slot = 0;
  bool writeCommon = false;
  // Set into the bytes written (with the checksums), and into the image only
  // when the write is confirmed; the common block is written when one of its
  // commands is on.
  CompletionFlags completion;
  // The user's 上書き保存 to the question of a refused save: its
  // SaveOutcome::consent. It covers exactly the bytes that question was about.
  OverwriteConsent consent;
  // Another program's change to a region this save does not write neither
  // stops the save nor is lost: the window, which can show it, takes it over
  // (see SaveOutcome::refreshed). Without it any change refuses the save.
  bool keepOthersChanges = false;
  // Where to keep the file as it is before writing; nullptr keeps no version.
  VersionStore* versions = nullptr;
  // A lock the caller already holds on the file (the command-line tool holds
  // one from its read to the end of its write); without one, the save takes
  // and drops its own.
  const SaveLock* heldLock = nullptr;
  // How long the save's own lock waits for another of our writers.
  int lockWaitMs = kLockWaitMs;
};

struct SaveOutcome {
  FileProblem problem;                      // ok() when the save was written and verified
  ChangeCheck change;                       // why, when problem.error == FileError::FileChanged; the
                                            // Contents change written over, when overwriteChanged was used
  WriteState state = WriteState::Untouched;
  // The version that holds the file as it was before this write: set after a
  // confirmed write and when the file may be damaged (then it is what brings
  // the file back; it is the newest). A write that failed and left the file
  // as it was took back the version it added, and leaves this empty.
  std::optional<KeptVersion> kept;
  unsigned written = 0;    // the ImageRegion bits written (a save)
  // For a save refused for a FileChange::Contents the user may write over:
  // what to hand back in SaveRequest::consent when the user says so.
  OverwriteConsent consent;
  // The regions another program changed, that this save did not write and the
  // caller had not edited: image and baseline now hold the file's bytes there.
  unsigned refreshed = 0;
};

// Writes the slot (and with writeCommon or a common command the common
// block) of image, with the completion commands and fresh checksums, into the
// file that `opened` describes, as save_plan.h decides and under the rules
// above. The file is read again right before the first write, after the
// version is kept: a change found then is planned anew (asked about, or taken
// over) like one found before. Only on success do image and `opened` change:
// the regions written, and the regions taken over (see keepOthersChanges);
// every other region keeps its old baseline, so that a change of another
// program there still counts as one at the next save.
SaveOutcome SaveSlot(const std::string& path, SaveBaseline& opened, SaveImage& image, const SaveRequest& request,
                     FileOps& ops = DefaultFileOps());

// Whether a restore may write at path: Replaced (with why) for a folder, a
// device, a FIFO or a link that leads nowhere; None for a regular file (or a
// link to one) and for nothing at all, which a restore makes anew.
ChangeCheck CheckRestoreTarget(const std::string& path, FileOps& ops = DefaultFileOps());

struct RestoreRequest {
  // Keep the file as it is before writing the version. A restore is undone by
  // another; only the command line's explicit --no-history turns this off.
  bool keepCurrent = true;
  // The file the caller opened: another file under the name is refused
  // (FileChange::Replaced) unless allowOtherFile. A missing file is made anew.
  std::optional<FileIdentity> expected;
  bool allowOtherFile = false;
  // Write only over exactly these bytes (the file's whole content): for a
  // restore without keepCurrent that the user agreed to after being told
  // what it throws away. Another content is refused (FileChange::Contents).
  std::optional<std::vector<std::uint8_t>> onlyOver;
  // A lock the caller already holds on the file, as for SaveRequest.
  const SaveLock* heldLock = nullptr;
  int lockWaitMs = kLockWaitMs;
};

struct RestoreOutcome : SaveOutcome {
  bool created = false;  // the file was missing and the restore made it
  // The file's content, when the restore stopped because it could not be kept
  // (FileError::VersionNotKept) or was not the one onlyOver named: what a
  // restore without keeping would throw away.
  std::vector<std::uint8_t> current;
};

// Writes `version` back over the whole file at path, which is cut or grown to
// its size: the version's bytes checked against its check (a damaged one is
// refused, FileError::VersionDamaged), the name's target checked (a regular
// file, or nothing: then made, and its folder synced; never a folder, a device
// or a link that leads nowhere), the lock, the current bytes kept as the
// newest version, the verified write, undone when it fails (a file it made is
// removed again). The file is read again right before the write, after its
// version is kept: a change found then is refused (FileChange::Contents) and
// the version taken back. Every call goes through ops, the store's through its own.
RestoreOutcome RestoreVersion(const std::string& path, VersionStore& store, const KeptVersion& version,
                              const RestoreRequest& request, FileOps& ops = DefaultFileOps());

}  // namespace kestrow
