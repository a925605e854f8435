#pragma once
// What the commands that write a save share: the --backup copy first, then the
// slot saved the way the editor saves it.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/assignment.h"
#include "cli/command_line.h"
#include "save/save_image.h"

namespace kestrow::cli {

// The --backup paragraph of each writing command's --help.
std::string BackupOptionHelp();

// With --backup, the copy comes first; false after reporting why it failed,
// and then nothing may be written.
bool BackUpIfAsked(const CommandLine& cl, const std::string& path, std::ostream& out, std::ostream& err,
                   int& code);

// Applies parsed assignments to one slot and saves it, as the editor saves.
int ApplyAndSave(const std::string& path, SaveImage& image, std::size_t slot,
                 const std::vector<Assignment>& assignments, std::ostream& out, std::ostream& err);

}  // namespace kestrow::cli
