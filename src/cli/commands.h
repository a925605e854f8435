#pragma once
// The commands of kestrow-save and what they print. Output and errors go to
// the streams given, so that the whole tool can run inside a test.

#include <iosfwd>
#include <string>
#include <vector>

namespace kestrow::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitCheckFailed = 1,
  kExitDifferent = 1,  // diff: the saves differ
  kExitUsage = 2,     // bad command line, invalid assignment, slot not present
  kExitRejected = 3,  // not a save this tool can edit
  kExitIo = 4,        // the system failed a read or write
};

// args excludes the program name.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage texts printed by --help.
std::string ToolHelp();
std::string CommandHelp(const std::string& command);  // empty for an unknown command

}  // namespace kestrow::cli
