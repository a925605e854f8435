#pragma once
// Runs the built kestrow-save in a child process and collects what it says.

#include <sys/resource.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "fields/hero_name.h"
#include "fixtures.h"

namespace kestrow::test {

struct ToolRun {
  int exitCode = -1;     // -1 when the tool did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timedOut = false;  // killed after the time limit
  std::string out;
  std::string err;

  // For failure messages.
  std::string Describe() const;
};

struct RunOptions {
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE in the child
  bool ignoreSigxfsz = true;            // with the limit: SIGXFSZ ignored, as `trap '' XFSZ` does
  std::string stdoutPath;               // send stdout to this file instead of collecting it
  std::string stdinPath;                // read stdin from this file instead of /dev/null
  int timeoutSeconds = 20;
  // Run the tool as this user, with the group of the same number and no
  // supplementary groups: how a test running as root sees what permissions
  // deny. A copy of the tool in the temporary directory runs, wherever the
  // build lies. Needs root; when the switch fails, or the user cannot run
  // the copy, the run exits kRunAsFailed.
  std::optional<uid_t> user;
  // NAME=VALUE entries set in the child's environment on top of this
  // process's (an entry replaces a variable of the same name).
  std::vector<std::string> environment;
};

// The ASAN_OPTIONS entry for a run that preloads a library (the slow-I/O
// shim, libfaketime): ASan wants its runtime first in the list of libraries,
// and a preloaded one comes before it; and libfaketime's clock must not be
// read inside ASan's allocator. This process's options are kept.
std::string AsanOptionsForPreload();

// Waits until path exists, at most limit; whether it does.
bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds limit);

// The exit code of a run whose switch to RunOptions::user failed.
inline constexpr int kRunAsFailed = 125;
// nobody and nogroup on Debian.
inline constexpr uid_t kUnprivilegedUser = 65534;

ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options);
// With the default options. (Not a default argument: g++ 12 with ASan at -O1
// gave that temporary's members zeros instead of their initializers.)
inline ToolRun RunTool(const std::vector<std::string>& args) {
  const RunOptions defaults;
  return RunTool(args, defaults);
}

// An image whose stored block checksum and both slot checksums are stale, so
// that a common block or a slot written without cause shows in the file.
inline SaveImage StaleImage(std::uint32_t seed, bool slot1 = true, bool slot2 = true) {
  SaveImage image = MakeImage(seed, slot1, slot2);
  image.common[kCommonCrcOffset] ^= 0x5A;
  image.Slot(0)[kSlotCrcOffset] ^= 0x5A;
  image.Slot(1)[kSlotCrcOffset] ^= 0x5A;
  return image;
}

// A valid file: header, both slots present, checksums right.
inline Bytes GoodFile() { return MakeFileBytes(MakeImage(21)); }

// A hero name from its first few indices, the rest 0.
inline HeroName HeroNameOf(std::initializer_list<int> indices) {
  HeroName name{};
  std::copy(indices.begin(), indices.end(), name.begin());
  return name;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace kestrow::test
