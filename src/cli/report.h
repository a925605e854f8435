#pragma once
// How kestrow-save ends: its exit codes and the messages every command prints
// when it stops, in one place so that the same failure reads and exits the
// same way whichever command met it.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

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

// The version store could not be read for path: the message; returns kExitDamaged.
int ReportStoreDamage(std::ostream& err, const std::string& path, const std::string& damage);

// path quoted for a shell where it needs it, for hints that name a command.
std::string ShellQuoted(const std::string& path);

// A checksum as every command prints it: "0x1234ABCD".
std::string Hex32(std::uint32_t v);

// "CRC 0x1234ABCD matches", or what the contents give instead.
std::string CrcState(std::uint32_t stored, std::uint32_t computed);

}  // namespace kestrow::cli
