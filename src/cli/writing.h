#pragma once
// What the commands that write a save share: the file locked before it is
// read and until it is written, the --backup copy, and the slot saved through
// the core's guard (compared with what was read, kept as a version first
// unless --no-history, written in place and undone when that fails).

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/assignment.h"
#include "cli/command_line.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow::cli {

// The --backup paragraph of each writing command's --help.
std::string BackupOptionHelp();
// The --no-history paragraph of each writing command's --help.
std::string NoHistoryOptionHelp();

// With --backup, the copy comes first; false after reporting why it failed,
// and then nothing may be written.
bool BackUpIfAsked(const CommandLine& cl, const std::string& path, std::ostream& out, std::ostream& err,
                   int& code);

// The user's version store, or none with --no-history.
std::optional<VersionStore> VersionsFor(const CommandLine& cl);

// Our lock on the file at path, waiting for another writer of ours; reports
// and sets code when it cannot be had.
std::optional<SaveLock> LockForWriting(const std::string& path, std::ostream& err, int& code);

// A save opened to be written: our lock on the file, taken before the read
// and held until the command ends, so that no other writer of ours can come
// between; the save as read, whose baseline lets the core catch a program
// that takes no lock.
struct EditSession {
  std::string path;
  SaveLock lock;
  OpenedSave save;
  std::optional<VersionStore> versions;
  // One version per command, however many slots it writes: the one kept
  // before its first write, and what that write and the later ones wrote.
  std::optional<KeptVersion> keptBefore;
  unsigned written = 0;
};

// Locks and opens path for editing; reports and sets code when that fails.
std::optional<EditSession> OpenForEditing(const CommandLine& cl, const std::string& path, std::ostream& err,
                                          int& code);

// Saves one slot of the session's image (and the common block when asked)
// through the core's guard; reports a failure and returns its exit code.
int SaveSessionSlot(EditSession& session, std::size_t slot, bool writeCommon, std::ostream& err);

// Applies parsed assignments to one slot and saves it, as the editor saves.
int ApplyAndSave(EditSession& session, std::size_t slot, const std::vector<Assignment>& assignments,
                 std::ostream& out, std::ostream& err);

}  // namespace kestrow::cli
