#pragma once
// A command's arguments after its name: the options the command takes and its
// operands, in any order, "--" ending the options.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::cli {

// The options a command takes besides --help.
enum Options : unsigned {
  kNoOptions = 0,
  kSlotOption = 1,
  kBackupOption = 2,
  kSlotsOption = 4,
  kNoHistoryOption = 8,
};

struct CommandLine {
  std::vector<std::string> operands;
  std::optional<std::size_t> slot;  // --slot N, as 0 or 1
  bool backup = false;
  bool noHistory = false;  // --no-history: keep no version before writing
  bool slots = false;  // diff --slots
  bool help = false;
};

// "1" or "2" as 0 or 1; false for anything else.
bool ParseSlotNumber(const std::string& text, std::optional<std::size_t>& slot);

// `options` says which options this command accepts; any other is a usage
// error. false after reporting one, with its exit code in `code`.
bool ParseCommandLine(const std::string& command, const std::vector<std::string>& args, unsigned options,
                      CommandLine& cl, std::ostream& err, int& code);

}  // namespace kestrow::cli
