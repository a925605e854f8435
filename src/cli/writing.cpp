#include "cli/writing.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <ostream>

#include "cli/backup.h"
#include "cli/load.h"
#include "cli/report.h"
#include "fields/completion.h"

namespace kestrow::cli {

std::string BackupOptionHelp() {
  return "  --backup   before writing, copy the whole file to FILE.YYYYMMDD-HHMMSS.bak\n"
         "             next to it and print where; an existing file of that name is never\n"
         "             replaced (-2, -3, ... is added instead). If the copy fails,\n"
         "             nothing is written.\n";
}

std::string NoHistoryOptionHelp() {
  return "  --no-history\n"
         "             keep no version of the file before writing it. Without it the\n"
         "             whole file as it was goes to the version store first (see\n"
         "             'kestrow-save history --help'); if that fails, nothing is written.\n";
}

bool BackUpIfAsked(const CommandLine& cl, const std::string& path, std::ostream& out, std::ostream& err,
                   int& code) {
  if (!cl.backup) return true;
  const BackupResult backup = BackUpFile(path, std::time(nullptr));
  if (backup.error != BackupError::None) {
    code = ReportBackupFailure(err, backup);
    return false;
  }
  out << "backup: " << Printable(backup.path) << "\n";
  return true;
}

std::optional<VersionStore> VersionsFor(const CommandLine& cl) {
  if (cl.noHistory) return std::nullopt;
  return VersionStore(VersionStore::DefaultRoot());
}

std::optional<SaveLock> LockForWriting(const std::string& path, std::ostream& err, int& code) {
  LockResult locked = AcquireSaveLock(path);
  if (!locked.problem.ok()) {
    SaveOutcome failed;
    failed.problem = locked.problem;
    code = ReportSaveFailure(err, path, failed);
    return std::nullopt;
  }
  return std::move(locked.lock);
}

std::optional<EditSession> OpenForEditing(const CommandLine& cl, const std::string& path, std::ostream& err,
                                          int& code) {
  // A kept version is the store's own: writing into it would change history.
  if (VersionStore(VersionStore::DefaultRoot()).Holds(path)) {
    code = ReportOwnVersionFile(err, path);
    return std::nullopt;
  }
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    code = ReportSystemFailure(err, path, SystemErrorText(errno));
    return std::nullopt;
  }
  EditSession session;
  session.path = path;
  // Only a regular file is locked: opening a FIFO or a device could wait or
  // act, and the core refuses anything else as a save anyway. Without the
  // lock, the core refuses to write.
  if (S_ISREG(st.st_mode)) {
    std::optional<SaveLock> lock = LockForWriting(path, err, code);
    if (!lock) return std::nullopt;
    session.lock = std::move(*lock);
  }
  auto save = Load(path, OpenPurpose::Edit, err, code);
  if (!save) return std::nullopt;
  session.save = std::move(*save);
  session.versions = VersionsFor(cl);
  return session;
}

int SaveSessionSlot(EditSession& session, std::size_t slot, bool writeCommon, std::ostream& err) {
  SaveRequest request;
  request.slot = slot;
  request.writeCommon = writeCommon;
  request.heldLock = &session.lock;
  // The file as it was before the command is what a restore should bring
  // back, not the state between two of its slots.
  const bool first = session.written == 0;
  request.versions = session.versions && first ? &*session.versions : nullptr;
  const SaveOutcome outcome = SaveSlot(session.path, session.save.baseline, session.save.image, request);
  if (!outcome.problem.ok())
    return ReportSaveFailure(err, session.path, outcome, EarlierWrites{session.written, session.keptBefore});
  if (first) session.keptBefore = outcome.kept;
  session.written |= outcome.written;
  return kExitOk;
}

int ApplyAndSave(EditSession& session, std::size_t slot, const std::vector<Assignment>& assignments,
                 std::ostream& out, std::ostream& err) {
  SaveImage& image = session.save.image;
  CompletionFlags flags;
  for (const Assignment& a : assignments) ApplyAssignment(a, image, slot, flags);
  ApplyCompletionFlags(image, slot, flags);
  const bool writeCommon = flags.TouchesCommonBlock();
  if (const int code = SaveSessionSlot(session, slot, writeCommon, err); code != kExitOk) return code;
  out << "saved slot " << slot + 1 << (writeCommon ? " and the common block" : "") << " of "
      << Printable(session.path) << "\n";
  return kExitOk;
}

}  // namespace kestrow::cli
