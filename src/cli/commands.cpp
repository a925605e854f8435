// The dispatcher: a table of the commands, and the parts of --help that are
// about the tool as a whole. What a command does, and its own help, is in its
// cmd_NAME.cpp.

#include "cli/commands.h"

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "cli/assignment.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "kestrow/version.h"

namespace kestrow::cli {

namespace {

struct CommandInfo {
  const char* name;
  CommandFunction run;
  HelpText (*help)();
  unsigned options;  // Options
  std::size_t minOperands;
  std::size_t maxOperands;
  const char* missing;  // what is missing when fewer than minOperands (but the file) are given
};

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// In the order of the tool's --help.
constexpr CommandInfo kCommands[] = {
    {"info", InfoCommand, InfoHelp, kNoOptions, 1, 1, ""},
    {"dump", DumpCommand, DumpHelp, kSlotOption, 1, 1, ""},
    {"set", SetCommand, SetHelp, kSlotOption | kBackupOption | kNoHistoryOption, 2, kAny, "no assignment given"},
    {"apply", ApplyCommand, ApplyHelp, kSlotOption | kBackupOption | kNoHistoryOption, 2, 2,
     "the patch file is missing"},
    {"copy-slot", CopySlotCommand, CopySlotHelp, kBackupOption | kNoHistoryOption, 3, 3,
     "copy-slot needs the slots FROM and TO, 1 or 2"},
    {"check", CheckCommand, CheckHelp, kNoOptions, 1, 1, ""},
    {"diff", DiffCommand, DiffHelp, kSlotOption | kSlotsOption, 1, 2, ""},
    {"history", HistoryCommand, HistoryHelp, kNoOptions, 1, 1, ""},
    {"restore", RestoreCommand, RestoreHelp, kNoHistoryOption, 1, 2, ""},
};

const CommandInfo* FindCommand(const std::string& name) {
  for (const CommandInfo& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace

bool WritesTheSave(const std::string& command) {
  const CommandInfo* c = FindCommand(command);
  return c && (c->options & kNoHistoryOption);
}

namespace {

// "SYNOPSIS\tSUMMARY" lines as two columns, the summaries lined up.
std::string OverviewLines(const std::string& overview) {
  constexpr std::size_t kSynopsisWidth = 34;
  std::string s;
  std::size_t start = 0;
  while (start < overview.size()) {
    std::size_t end = overview.find('\n', start);
    if (end == std::string::npos) end = overview.size();
    const std::string line = overview.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    std::string synopsis = line.substr(0, tab);
    if (tab != std::string::npos) {
      synopsis.resize(std::max(synopsis.size() + 1, kSynopsisWidth), ' ');
      synopsis += line.substr(tab + 1);
    }
    s += "  " + synopsis + "\n";
    start = end + 1;
  }
  return s;
}

// "set, apply and copy-slot" for --backup, from the table.
std::string CommandsTaking(Options option) {
  std::vector<std::string> names;
  for (const CommandInfo& c : kCommands)
    if (c.options & option) names.push_back(c.name);
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i)
    s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return s;
}

}  // namespace

std::string ToolHelp() {
  std::string commands;
  for (const CommandInfo& c : kCommands) commands += OverviewLines(c.help().overview);
  return "Usage: kestrow-save COMMAND FILE [OPTIONS] [ASSIGNMENT...]\n"
         "       kestrow-save --version\n"
         "\n"
         "Shows and edits the battery save of Kestrowmanda (a .sav, .dsv or other copy of\n"
         "the cartridge save) from the terminal. Only the slot edited, and the common block\n"
         "when a completion flag asks for it, are written; every other byte stays. Before\n"
         "anything is written, the whole file as it was is kept as a version, which\n"
         "'history' lists and 'restore' brings back; a file that another program changed\n"
         "since it was read is not written.\n"
         "\n"
         "Commands:\n" +
         commands + "\n" + CommandsTaking(kBackupOption) + " take --backup: copy the file first.\n" +
         CommandsTaking(kNoHistoryOption) + " take --no-history: keep no version first.\n"
         "Run 'kestrow-save COMMAND --help' for the details of a command.\n"
         "\n" +
         ExitCodesHelp();
}

std::string CommandHelp(const std::string& command) {
  const CommandInfo* c = FindCommand(command);
  return c ? c->help().usage : std::string();
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << ToolHelp();
    return kExitUsage;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    if (args.size() > 1) {
      const std::string help = CommandHelp(args[1]);
      if (help.empty()) return UsageError(err, "", "unknown command \"" + Printable(args[1]) + "\"");
      out << help;
    } else {
      out << ToolHelp();
    }
    return kExitOk;
  }
  if (command == "--version") {
    out << kTool << " " << KESTROW_VERSION << "\n";
    return kExitOk;
  }
  const CommandInfo* c = FindCommand(command);
  if (!c) return UsageError(err, "", "unknown command \"" + Printable(command) + "\"");
  CommandLine cl;
  int code = kExitOk;
  if (!ParseCommandLine(command, std::vector<std::string>(args.begin() + 1, args.end()), c->options, cl, err, code))
    return code;
  if (cl.help) {
    out << c->help().usage;
    return kExitOk;
  }
  if (cl.operands.empty()) return UsageError(err, command, "the save file is missing");
  if (cl.operands.size() < c->minOperands) return UsageError(err, command, c->missing);
  if (cl.operands.size() > c->maxOperands)
    return UsageError(err, command, "unexpected argument \"" + Printable(cl.operands[c->maxOperands]) + "\"");
  return c->run(cl, out, err);
}

}  // namespace kestrow::cli
