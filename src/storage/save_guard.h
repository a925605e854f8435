#pragma once
// The rules that keep a save file safe while it is written, in one place for
// the window and the command-line tool alike:
//  - a save is written only into the file that was read, and only while its
//    bytes are still those that were read (or the user said to overwrite);
//  - writers of our own take an exclusive advisory lock, so two of them never
//    interleave a read-modify-write;
//  - before the first byte is written, the whole file is kept as a version;
//  - a write, sync or read-back that fails after bytes went out puts the old
//    bytes back and says in what state the file is.
// Writes stay in place: the file keeps its identity and its hard links, and a
// full disk cannot make a rename fail half-way.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/file_placement.h"
#include "format/save_image.h"
#include "storage/file_io.h"
#include "storage/save_file.h"

namespace kestrow {

class VersionStore;
struct KeptVersion;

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
LockResult AcquireSaveLock(const std::string& path, int waitMs = 10'000, FileOps& ops = DefaultFileOps());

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
  std::string detail;  // what differs, for the user (English, may be empty)
  unsigned regions = 0;  // for FileChange::Contents: the ImageRegion bits (format) that differ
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
  // The user has seen a FileChange::Contents and chosen to write over it.
  bool overwriteChanged = false;
  // Where to keep the file as it is before writing; nullptr keeps no version.
  VersionStore* versions = nullptr;
  // A lock the caller already holds on the file (the command-line tool holds
  // one from its read to the end of its write); without one, the save takes
  // and drops its own.
  const SaveLock* heldLock = nullptr;
  // How long the save's own lock waits for another of our writers.
  int lockWaitMs = 10'000;
};

struct SaveOutcome {
  FileProblem problem;                      // ok() when the save was written and verified
  ChangeCheck change;                       // why, when problem.error == FileError::FileChanged; the
                                            // Contents change written over, when overwriteChanged was used
  WriteState state = WriteState::Untouched;
  std::optional<std::string> keptVersion;   // the version kept before writing (its file in the store)
};

// Recomputes the slot's checksum (and with writeCommon the block's) in image
// and writes them into the file that `opened` describes, under the rules
// above. On success `opened` takes the written bytes, so that the next save
// of the same session does not see its own write as a change.
SaveOutcome SaveSlot(const std::string& path, SaveBaseline& opened, SaveImage& image, const SaveRequest& request,
                     FileOps& ops = DefaultFileOps());

// Writes `bytes` over the whole file at path (the file is cut or grown to
// their size), verified and self-undoing as a save is. Used by restore; the
// current content is kept as a version first when versions is set.
SaveOutcome WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, VersionStore* versions,
                           const SaveLock* heldLock = nullptr, FileOps& ops = DefaultFileOps());

}  // namespace kestrow
