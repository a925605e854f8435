#include "cli/command_line.h"

#include "cli/assignment.h"
#include "cli/report.h"

namespace kestrow::cli {

bool ParseSlotNumber(const std::string& text, std::optional<std::size_t>& slot) {
  if (text == "1") slot = 0;
  else if (text == "2") slot = 1;
  else return false;
  return true;
}

bool ParseCommandLine(const std::string& command, const std::vector<std::string>& args, unsigned options,
                      CommandLine& cl, std::ostream& err, int& code) {
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      cl.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if ((options & kBackupOption) && a == "--backup") {
      cl.backup = true;
    } else if ((options & kNoHistoryOption) && a == "--no-history") {
      cl.noHistory = true;
    } else if ((options & kSlotsOption) && a == "--slots") {
      cl.slots = true;
    } else if ((options & kSlotOption) && (a == "--slot" || a.starts_with("--slot="))) {
      std::string value;
      if (a == "--slot") {
        if (i + 1 == args.size()) {
          code = UsageError(err, command, "--slot needs a slot number, 1 or 2");
          return false;
        }
        value = args[++i];
      } else {
        value = a.substr(7);
      }
      if (!ParseSlotNumber(value, cl.slot)) {
        code = UsageError(err, command, "--slot: \"" + Printable(value) + "\" is not a slot number, 1 or 2");
        return false;
      }
    } else {
      code = UsageError(err, command, "unknown option \"" + Printable(a) + "\"");
      return false;
    }
  }
  return true;
}

}  // namespace kestrow::cli
