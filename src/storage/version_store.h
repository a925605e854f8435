#pragma once
// Kept versions of save files: before anything of ours writes a save, the
// whole file as it is goes here, so a wrong edit or a failed write can be
// undone. One folder per save file (by its canonical path) under
// $XDG_STATE_HOME/kestrowmanda (~/.local/state/kestrowmanda when unset);
// folders 0700, files 0600 whatever the save's mode; the newest
// kVersionsKept of each save are kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fields/slot_summary.h"
#include "format/slot_map.h"
#include "storage/file_io.h"

namespace kestrow {

inline constexpr std::size_t kVersionsKept = 20;

struct KeptVersion {
  std::string file;         // the version's file in the store
  std::time_t time = 0;     // when it was kept (seconds; versions of one second keep their order)
  std::uint64_t size = 0;   // bytes
  bool isSave = false;      // whether its bytes hold a save the editor can read
  std::array<SlotSummary, kSlotCount> slots{};
};

struct KeepResult {
  std::optional<KeptVersion> version;  // set on success
  std::string error;                   // what failed, with the system's reason
};

class VersionStore {
 public:
  // root: the store's folder; DefaultRoot() for the user's. Every file-system
  // call goes through ops.
  explicit VersionStore(std::string root, FileOps& ops = DefaultFileOps());
  // $XDG_STATE_HOME/kestrowmanda, else ~/.local/state/kestrowmanda; empty
  // when there is no home to find.
  static std::string DefaultRoot();

  const std::string& root() const { return root_; }

  // Keeps `bytes` as the newest version of the save at savePath: written,
  // fsynced, its folder fsynced, then the oldest beyond kVersionsKept removed.
  KeepResult Keep(const std::string& savePath, std::span<const std::uint8_t> bytes);
  // The versions of the save at savePath, newest first.
  std::vector<KeptVersion> List(const std::string& savePath) const;
  // A version's bytes; empty with `error` set when they cannot be read.
  std::vector<std::uint8_t> Read(const KeptVersion& version, std::string& error) const;

 private:
  std::string root_;
  FileOps* ops_;
};

}  // namespace kestrow
