// history: the versions of a save kept before each write, newest first.

#include <ostream>

#include "cli/assignment.h"
#include "cli/command.h"
#include "cli/report.h"
#include "cli/versions.h"
#include "storage/version_store.h"

namespace kestrow::cli {

HelpText HistoryHelp() {
  return {"history FILE\tlist the versions of FILE kept before each write\n",
          "Usage: kestrow-save history FILE\n"
          "\n"
          "Lists the versions of FILE that were kept before it was written (by set,\n"
          "apply, copy-slot and restore, and by the editor), newest first, numbered\n"
          "from 1 as 'restore' takes them: when each was kept, in local time, and for\n"
          "each slot that holds a game its hero name, play time and money. A version\n"
          "whose bytes hold no save is shown with its size. Exit 0, also when there\n"
          "are none. FILE need not exist any more.\n"
          "\n"
          "The versions lie in $XDG_STATE_HOME/kestrowmanda (~/.local/state/kestrowmanda\n"
          "when XDG_STATE_HOME is unset), in a folder for each save by its full path\n"
          "with links resolved; the newest " +
              std::to_string(kVersionsKept) + " of each save are kept.\n"};
}

int HistoryCommand(const CommandLine& cl, std::ostream& out, std::ostream&) {
  const std::string& path = cl.operands[0];
  const VersionStore store(VersionStore::DefaultRoot());
  const std::vector<KeptVersion> versions = store.List(path);
  if (versions.empty()) {
    out << "no kept versions of " << Printable(path) << "\n";
    return kExitOk;
  }
  for (std::size_t i = 0; i < versions.size(); ++i) out << VersionLines(i + 1, versions[i]);
  return kExitOk;
}

}  // namespace kestrow::cli
