#pragma once
// Opening the save a command names, and picking the slot it works on; both
// report their failures and give the exit code.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "storage/save_file.h"

namespace kestrow::cli {

// A path the system cannot find or reach is an I/O error with the system's
// text; anything it finds goes to the core, which judges what it is.
// `rejected`, when given, receives the core's reason for refusing the file.
// Commands that only look use OpenPurpose::Inspect, which leaves the file's
// mode alone; the writing commands open through OpenForWriting (writing.h).
std::optional<OpenedSave> Load(const std::string& path, OpenPurpose purpose, std::ostream& err, int& code,
                               FileError* rejected = nullptr);

// The slot --slot asked for, which must hold a game, or else the first slot
// that does.
std::optional<std::size_t> ChooseSlot(const OpenedSave& save, std::optional<std::size_t> requested,
                                      const std::string& command, const std::string& path, std::ostream& err,
                                      int& code);

}  // namespace kestrow::cli
