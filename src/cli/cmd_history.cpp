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
          "whose bytes hold no save is shown with its size. Each version carries a\n"
          "check (its size and SHA-256); one that no longer matches it is listed as\n"
          "DAMAGED, with why, and restore refuses it. Exit 0, also when there are none;\n"
          "5 when a version is damaged or the store cannot be read for FILE (then\n"
          "versions may exist that are not listed). FILE need not exist any more.\n"
          "\n"
          "The versions lie in $XDG_STATE_HOME/kestrowmanda (~/.local/state/kestrowmanda\n"
          "when XDG_STATE_HOME is unset), in a folder for each save by its full path\n"
          "with symbolic links resolved: names that lead through symbolic links to\n"
          "one name share its history, but a hard link is a name of its own and has\n"
          "its own. The newest " +
              std::to_string(kVersionsKept) + " of each save are kept.\n"};
}

int HistoryCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& path = cl.operands[0];
  const VersionStore store(VersionStore::DefaultRoot());
  const VersionList list = store.List(path);
  if (!list.ok() && list.versions.empty()) return ReportStoreDamage(err, path, list);
  if (list.versions.empty()) {
    out << "no kept versions of " << Printable(path) << "\n";
    return kExitOk;
  }
  std::size_t damaged = 0;
  for (std::size_t i = 0; i < list.versions.size(); ++i) {
    out << VersionLines(i + 1, list.versions[i]);
    damaged += list.versions[i].damaged() ? 1 : 0;
  }
  if (!list.ok()) return ReportStoreDamage(err, path, list);
  if (damaged == 0) return kExitOk;
  return ReportDamagedVersions(err, path, damaged);
}

}  // namespace kestrow::cli
