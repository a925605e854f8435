#pragma once
// The copy of a whole save file that --backup makes before a command writes.

#include <ctime>
#include <string>

namespace kestrow::cli {

// What stopped the copy; report.cpp words it.
enum class BackupError {
  None,
  CannotRead,        // subject: the save
  NotRegular,        // subject: the save
  CannotCreate,      // subject: the copy's name
  NamesTaken,        // subject: the first name tried; detail: how many numbered names after it
  CannotWrite,       // subject: the copy
  CannotSyncFolder,  // detail: what failed, with its path
};

struct BackupResult {
  std::string path;  // where the copy is, set exactly when error is None
  BackupError error = BackupError::None;
  std::string subject;
  std::string detail;  // the system's reason
};

// Copies the file to PATH.YYYYMMDD-HHMMSS.bak (local time `now`) next to it.
// An existing file is never replaced: when the name is taken, -2, -3, ... is
// put before ".bak". The copy is synced before success is reported; a copy
// that failed half-way is removed.
BackupResult BackUpFile(const std::string& path, std::time_t now);

}  // namespace kestrow::cli
