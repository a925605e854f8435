#include "storage/save_file.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

namespace kestrow {

namespace {

// How often an open reads the file at most before two reads agree.
constexpr int kOpenReads = 5;

// Why a file of this size is no save: its size, or, at 0, whether it is an
// empty file, something other than a file, or not there (the system's reason).
std::string SizeRefusal(const std::string& path, std::uint64_t size, FileOps& ops) {
  if (size != 0) return std::to_string(size) + " bytes";
  struct ::stat st {};
  if (ops.Stat(path, &st) != 0) return SystemErrorText(errno);
  return S_ISREG(st.st_mode) ? "the file is empty" : "not a regular file";
}

}  // namespace

std::uint64_t SaveFileSize(const std::string& path, FileOps& ops) {
  struct ::stat st {};
  if (path.empty() || ops.Stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

FileIdentity IdentityOf(const struct ::stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

OpenResult OpenSaveFile(const std::string& path, FileOps& ops) { return OpenSaveFile(path, OpenPurpose::Edit, ops); }

OpenResult OpenSaveFile(const std::string& path, OpenPurpose purpose, FileOps& ops) {
  OpenResult result;
  const std::uint64_t size = SaveFileSize(path, ops);
  if (!SizeQualifies(size)) {
    result.problem = FileProblem{FileError::Unsupported, SizeRefusal(path, size, ops)};
    return result;
  }
  const std::size_t b = ImageOffsetFor(path, size);


  // Whether the name itself is a link decides how the save may open it again.
  struct ::stat lst {};
  if (ops.Lstat(path, &lst) != 0) {
    result.problem = FileProblem{FileError::ReadFailed, SystemErrorText(errno)};
    return result;
  }

  OpenedSave save;
  // O_NONBLOCK keeps a FIFO swapped in since the size check from hanging the open.
  const int fd = ops.Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.problem = FileProblem{FileError::ReadFailed, SystemErrorText(errno)};
    return result;
  }
  struct ::stat fst {};
  bool ok = ops.Fstat(fd, &fst) == 0;
  int err = errno;
  if (ok && !S_ISREG(fst.st_mode)) {
    (void)ops.Close(fd);
    result.problem = FileProblem{FileError::Unsupported, "not a regular file"};
    return result;
  }
  // The size checked above chose the image offset; a file replaced or resized
  // since would be read at the wrong place (and later saved at another).
  if (ok && static_cast<std::uint64_t>(fst.st_size) != size) {
    (void)ops.Close(fd);
    result.problem = FileProblem{FileError::ReadFailed, "the file changed while it was being opened"};
    return result;
  }
  // The file up to the image's end; the image is placed in it by the one rule.
  // Read until two reads agree: a writer that takes no lock (an emulator)
  // may be half-way through its write, and a read across it would show a
  // state that never was (the new money with the old level).
  std::vector<std::uint8_t> file(b + kSlotAreaFileOffset + kSlotAreaSize);
  std::vector<std::uint8_t> again(file.size());
  ok = ok && ReadFully(ops, fd, file.data(), file.size(), 0);
  bool agreed = false;
  for (int read = 1; ok && !agreed && read < kOpenReads; ++read) {
    ok = ReadFully(ops, fd, again.data(), again.size(), 0);
    agreed = ok && again == file;
    if (ok && !agreed) file.swap(again);
  }
  if (!ok) {
    err = errno;
  } else if (!agreed) {
    (void)ops.Close(fd);
    result.problem = FileProblem{FileError::ReadFailed, "the file kept changing while it was being read"};
    return result;
  }
  if (ok) save.image = ImageFromFile(file, b);
  (void)ops.Close(fd);
  if (!ok) {
    result.problem = FileProblem{FileError::ReadFailed, ReadErrorText(err)};
    return result;
  }

  if (!HeaderValid(save.image)) {
    result.problem = FileProblem{FileError::BadHeader, "the header does not name this game"};
    return result;
  }
  for (std::size_t s = 0; s < kSlotCount; ++s) save.present[s] = SlotPresent(save.image.Slot(s));
  if (!save.present[0] && !save.present[1]) {
    result.problem = FileProblem{FileError::NoSlot, "neither slot holds a saved game"};
    return result;
  }
  // A copied save is often read-only; make it writable for the later save,
  // once it is known to be one (a file refused keeps its mode). Failing here
  // is not fatal: the save will report that it cannot write. Only for
  // editing: looking into a file must not change it, not even its mode.
  if (purpose == OpenPurpose::Edit && (fst.st_mode & S_IWUSR) == 0)
    (void)ops.Chmod(path, (fst.st_mode & 07777) | S_IWUSR);
  save.baseline.identity = IdentityOf(fst);
  save.baseline.pathWasSymlink = S_ISLNK(lst.st_mode);
  save.baseline.fileSize = size;
  save.baseline.imageOffset = b;
  save.baseline.bytes = save.image;
  result.save = std::move(save);
  return result;
}

}  // namespace kestrow
