#pragma once
// How history and restore show the versions the core keeps of a save.

#include <ctime>
#include <string>

#include "storage/version_store.h"

namespace kestrow::cli {

// "2026-12-16 19:30:01" in the local time zone.
std::string LocalTimeText(std::time_t t);

// "version N (kept TIME)", how messages name a kept version.
std::string VersionName(std::size_t number, const KeptVersion& version);

// A version as history lists it: "NN  TIME" on its first line, so that a line
// starting with a number always names a version (the bash completion of
// restore reads them that way), then one indented line per slot that holds a
// game, or what the bytes are when they hold no save. A version that does not
// match its check says "DAMAGED" on its first line and why on the next.
std::string VersionLines(std::size_t number, const KeptVersion& version);

}  // namespace kestrow::cli
