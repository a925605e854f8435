#pragma once
// Every command of kestrow-save, one file each (cmd_NAME.cpp, with its help
// beside its code), as git's builtin.h lists its builtins. The dispatcher's
// table in commands.cpp says which options and how many operands each takes.

#include <iosfwd>
#include <string>

#include "cli/command_line.h"

namespace kestrow::cli {

struct HelpText {
  // The command's lines in the tool's --help, each "SYNOPSIS\tSUMMARY\n"; a
  // line that only continues the summary starts with the tab.
  std::string overview;
  // All of 'kestrow-save COMMAND --help'.
  std::string usage;
};

// A command runs once its command line has the operands the table asks for.
using CommandFunction = int (*)(const CommandLine& cl, std::ostream& out, std::ostream& err);

int InfoCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText InfoHelp();

int DumpCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText DumpHelp();

int SetCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText SetHelp();

int ApplyCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText ApplyHelp();

int CopySlotCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText CopySlotHelp();

int CheckCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText CheckHelp();

int DiffCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText DiffHelp();

int HistoryCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText HistoryHelp();

int RestoreCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);
HelpText RestoreHelp();

}  // namespace kestrow::cli
