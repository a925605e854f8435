#pragma once
// How kestrow-save ends: its exit codes and the messages every command prints
// when it stops, in one place so that the same failure reads and exits the
// same way whichever command met it.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/backup.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitCheckFailed = 1,
  kExitDifferent = 1,  // diff: the saves differ
  kExitUsage = 2,     // bad command line, invalid assignment, slot not present
  kExitRejected = 3,  // not a save this tool can edit
  kExitIo = 4,        // the system failed a read or write, or the file could not be
                      // locked or kept as a version (so it was not written)
  kExitDamaged = 5,   // history, restore: the version store or the chosen version is damaged
};

inline constexpr const char* kTool = "kestrow-save";

// The "Exit status:" section of the tool's --help.
std::string ExitCodesHelp();

// Prints why and where to find help (the command's --help, or the tool's
// when command is empty); returns kExitUsage.
int UsageError(std::ostream& err, const std::string& command, const std::string& why);

// What the core's code means, in English, with the system's detail; returns
// the exit code of that kind of failure.
int ReportProblem(std::ostream& err, const std::string& path, const FileProblem& problem);

// "FILE: detail" for a file the system would not let the tool read or look
// at (the detail is the system's reason); returns kExitIo.
int ReportSystemFailure(std::ostream& err, const std::string& path, const std::string& detail);

// An assignment that does not parse or is out of range; `where` names the
// document and slot it came from ("" for set's own operands).
void ReportInvalidAssignment(std::ostream& err, const std::string& where, const std::string& assignment,
                             const std::string& why);

// The last line of a command that refused before writing; returns code.
int ReportNothingWritten(std::ostream& err, int code);

// check: what did not pass ("header", "slot 1 CRC", ...); returns kExitCheckFailed.
int ReportCheckFailed(std::ostream& err, const std::string& path, const std::vector<std::string>& failed);

// history: how many of the versions it listed are damaged; returns kExitDamaged.
int ReportDamagedVersions(std::ostream& err, const std::string& path, std::size_t damaged);

// restore: the chosen version does not match its check, is gone or cannot be
// read (error says which), and where to pick another.
void ReportVersionMismatch(std::ostream& err, const std::string& path, const std::string& versionName,
                           FileError error);

// --backup could not make its copy: what failed, and that nothing was
// written; returns kExitIo.
int ReportBackupFailure(std::ostream& err, const BackupResult& backup);

// An exception no command caught (memory ran out, say); returns kExitIo.
int ReportUnexpected(std::ostream& err, const std::string& what);

// Standard output could not take the report (the system's errno); a
// command that wrote the save says that its work was done all the same.
// Returns kExitIo.
int ReportOutputLost(std::ostream& err, int errnum, const std::string& command, bool wroteTheSave);

// A patch document that cannot be applied: what is wrong with it.
void ReportInvalidPatch(std::ostream& err, const std::string& patch, const std::string& why);

// What a command that writes several times has already done when one of its
// writes fails.
struct EarlierWrites {
  unsigned regions = 0;                  // ImageRegion bits written by this command before
  std::optional<KeptVersion> keptBefore;  // the version kept before the command's first write
};

// A save or restore that did not go through: what failed, then in what state
// the file is and what the user can do about it. Returns the exit code.
int ReportSaveFailure(std::ostream& err, const std::string& path, const SaveOutcome& outcome,
                      const EarlierWrites& earlier = {});

// The version store is damaged for path: what, and whether the versions
// listed are all there are; returns kExitDamaged.
int ReportStoreDamage(std::ostream& err, const std::string& path, const VersionList& list);

// The file given as the save is one of the store's own versions; returns kExitRejected.
int ReportOwnVersionFile(std::ostream& err, const std::string& path);

// path quoted for a shell where it needs it, for hints that name a command.
std::string ShellQuoted(const std::string& path);

// A checksum as every command prints it: "0x1234ABCD".
std::string Hex32(std::uint32_t v);

// "CRC 0x1234ABCD matches", or what the contents give instead.
std::string CrcState(std::uint32_t stored, std::uint32_t computed);

}  // namespace kestrow::cli
