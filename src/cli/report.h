#pragma once
// How kestrow-save ends: its exit codes and the messages every command prints
// when it stops, in one place so that the same failure reads and exits the
// same way whichever command met it.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "storage/save_file.h"
#include "storage/save_guard.h"

namespace kestrow::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitCheckFailed = 1,
  kExitDifferent = 1,  // diff: the saves differ
  kExitUsage = 2,     // bad command line, invalid assignment, slot not present
  kExitRejected = 3,  // not a save this tool can edit
  kExitIo = 4,        // the system failed a read or write, or the file could not be
                      // locked or kept as a version (so it was not written)
};

inline constexpr const char* kTool = "kestrow-save";

// The "Exit status:" section of the tool's --help.
std::string ExitCodesHelp();

// Prints why and where to find help (the command's --help, or the tool's
// when command is empty); returns kExitUsage.
int UsageError(std::ostream& err, const std::string& command, const std::string& why);

// The core's message and its English gloss; returns the exit code of that
// kind of failure.
int ReportProblem(std::ostream& err, const std::string& path, const FileProblem& problem);

// A save or restore that did not go through: the core's message, then in what
// state the file is and what the user can do about it. Returns the exit code.
int ReportSaveFailure(std::ostream& err, const std::string& path, const SaveOutcome& outcome);

// A checksum as every command prints it: "0x1234ABCD".
std::string Hex32(std::uint32_t v);

// "CRC 0x1234ABCD matches", or what the contents give instead.
std::string CrcState(std::uint32_t stored, std::uint32_t computed);

}  // namespace kestrow::cli
