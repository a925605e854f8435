#pragma once
// kestrow-save as a function: the command line in, the exit code out. Output
// and errors go to the streams given, so that the whole tool can run inside a
// test.

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/report.h"

namespace kestrow::cli {

// args excludes the program name.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Whether the command writes the save: the commands that keep a version
// first, and so take --no-history.
bool WritesTheSave(const std::string& command);

// The usage texts printed by --help.
std::string ToolHelp();
std::string CommandHelp(const std::string& command);  // empty for an unknown command

}  // namespace kestrow::cli
