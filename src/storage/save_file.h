#pragma once
// Reading a save from its file into a SaveImage. Problems come back as codes
// with the system's detail; each front end words them itself. Files are opened only
// inside one call and closed before it returns. Writing goes through the
// guard of save_guard.h, which writes nothing but the slot (and, when asked,
// the common block).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/file_layout.h"
#include "format/save_image.h"
#include "storage/file_io.h"

namespace kestrow {

enum class FileError {
  None,
  Unsupported,         // size outside 8192..524288, missing, or not a regular file
  BadHeader,           // the five title letters differ
  NoSlot,              // neither slot holds a game
  ReadFailed,          // the file passed the size check but could not be read whole
  CannotOpenForWrite,  // opening for update failed at saving
  FileChanged,         // at saving the file no longer qualifies as a save
  WriteFailed,         // a write, sync, close or the read-back check failed
  Locked,              // another of our writers held the file's lock past the wait
  VersionNotKept,      // keeping the file as it was failed, so nothing was written
  VersionDamaged,      // the version to restore does not match its check
  VersionGone,         // the version to restore is no longer in the store (another program removed it)
  VersionUnreadable,   // the version to restore cannot be read
  StoreDamaged,        // the version store cannot be read for this file
};

struct FileProblem {
  FileError error = FileError::None;
  std::string detail;  // the system's error text or other facts (English), may be empty

  bool ok() const { return error == FileError::None; }
};

// Size of the regular file at path; 0 when there is none (or it is not a regular file).
std::uint64_t SaveFileSize(const std::string& path, FileOps& ops = DefaultFileOps());

// Which file a descriptor names, whatever name reached it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const struct ::stat& st);

// What an open found, for telling at saving whether the file is still the one
// that was read (see save_guard.h).
struct SaveBaseline {
  FileIdentity identity;          // of the descriptor that was read
  bool pathWasSymlink = false;    // the path itself was a symbolic link
  std::uint64_t fileSize = 0;
  std::size_t imageOffset = 0;
  SaveImage bytes;                // header, common block and both slots as read, or as last saved
};

struct OpenedSave {
  SaveImage image;  // what the editors change; baseline.bytes keeps what was read
  std::array<bool, kSlotCount> present{};
  SaveBaseline baseline;  // also the file's size and image offset

  std::size_t FirstPresentSlot() const { return present[0] ? 0 : 1; }
};

struct OpenResult {
  std::optional<OpenedSave> save;  // set exactly when problem.ok()
  FileProblem problem;
};

enum class OpenPurpose {
  Edit,     // the file will be saved: a read-only file is given the owner's write permission
  Inspect,  // only read: the file's mode is left alone
};

// Size check, owner write permission for Edit (best effort), read, header and
// slot checks.
OpenResult OpenSaveFile(const std::string& path, OpenPurpose purpose = OpenPurpose::Edit,
                        FileOps& ops = DefaultFileOps());
OpenResult OpenSaveFile(const std::string& path, FileOps& ops);

}  // namespace kestrow
