#pragma once
// Kept versions of save files: before anything of ours writes a save, the
// whole file as it is goes here, so a wrong edit or a failed write can be
// undone. One folder per save file (by its canonical path) under
// $XDG_STATE_HOME/kestrowmanda (~/.local/state/kestrowmanda when unset);
// folders 0700, files 0600 whatever the save's mode; the newest
// kVersionsKept of each save are kept.
//
// The history only grows by success: a writer keeps the file first (Keep),
// then, once its write is confirmed, prunes the oldest (Prune); when the write
// fails and leaves the file as it was, it takes back the version it added
// (Forget), so that the same versions keep the same numbers. Each version
// carries a check (its size and SHA-256, in a file beside it), so that a
// version the disk damaged is shown as such and never written back.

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


// What the check beside a version says of its bytes.
enum class VersionCheck {
  Verified,   // size and digest match
  Unchecked,  // kept before versions carried a check: nothing to compare with
  Damaged,    // see VersionDamage
};

enum class VersionDamage {
  None,
  Unreadable,    // the version's file cannot be read
  WrongSize,     // it holds fewer or more bytes than were kept
  WrongDigest,   // its bytes are not those that were kept
  MissingCheck,  // its check is gone, though older versions have one
  BadCheck,      // its check cannot be read or makes no sense
};

struct KeptVersion {
  std::string file;         // the version's file in the store
  std::time_t time = 0;     // when it was kept (seconds; versions of one second keep their order)
  std::uint64_t size = 0;   // bytes
  bool isSave = false;      // whether its bytes hold a save the editor can read
  std::array<SlotSummary, kSlotCount> slots{};
  VersionCheck check = VersionCheck::Verified;
  VersionDamage damage = VersionDamage::None;
  std::string detail;       // the system's reason or the sizes, for a damaged one

  bool damaged() const { return check == VersionCheck::Damaged; }
};

struct KeepResult {
  std::optional<KeptVersion> version;  // set on success
  // The version was added by this call; false when the newest version already
  // held exactly these bytes and was taken instead of a copy of it.
  bool added = false;
  std::string error;  // what failed, with the system's reason
};

struct VersionList {
  std::vector<KeptVersion> versions;  // newest first
  // Set when the store itself cannot be read for this save (its path record
  // is empty or unreadable, its folder cannot be listed): the list may then
  // miss versions that exist.
  std::string damage;

  bool ok() const { return damage.empty(); }
};

struct VersionBytes {
  std::vector<std::uint8_t> bytes;
  // Why the bytes cannot be used: VersionDamage::None when they can.
  VersionDamage damage = VersionDamage::None;
  std::string detail;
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

  // Keeps `bytes` as the newest version of the save at savePath: the version
  // and its check written, fsynced and read back, renamed into place, the
  // folder fsynced. Nothing is removed here (see Prune). When the newest
  // version already holds these bytes, it is returned instead (added false).
  KeepResult Keep(const std::string& savePath, std::span<const std::uint8_t> bytes);
  // Takes back a version Keep added, when the write it was kept for failed
  // and left the file as it was. "" or why not.
  std::string Forget(const KeptVersion& version);
  // Removes the oldest versions beyond kVersionsKept; only after a write was
  // confirmed. A failure only leaves one more.
  void Prune(const std::string& savePath);
  // The versions of the save at savePath, newest first, each with its check.
  VersionList List(const std::string& savePath) const;
  // A version's bytes, checked again against its check.
  VersionBytes Read(const KeptVersion& version) const;

 private:
  std::string root_;
  FileOps* ops_;
};

}  // namespace kestrow
