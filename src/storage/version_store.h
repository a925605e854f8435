#pragma once
// Kept versions of save files: before anything of ours writes a save, the
// whole file as it is goes here, so a wrong edit or a failed write can be
// undone. One folder per save file (by its canonical path) under
// $XDG_STATE_HOME/kestrowmanda (~/.local/state/kestrowmanda when unset);
// folders 0700, files 0600 whatever the save's mode; the newest
// kVersionsKept of each save are its history.
//
// The history only grows by success: a writer keeps the file first (Keep);
// when the write fails and leaves the file as it was, it takes back the
// version it added (Forget), so that the same versions keep the same numbers;
// those rules are fields/version_policy.h, which the browser edition follows
// too. Nothing is renamed or removed after a confirmed write: one file beyond
// the newest kVersionsKept stays, unlisted, and the next keep writes the new
// version over it and renames it once. Each
// version is one file that carries its own check (a header with its sequence
// number, size and SHA-256 before the bytes), so that a version the disk
// damaged is shown as such and never written back. Versions are ordered by
// that sequence, never by a clock. Versions kept by older builds (the bytes
// under a name that is their time, the check in NAME.sum beside them) are
// read and restored as before, as the oldest.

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
  Gone,          // the version's file is no longer there (another program removed it)
  Unreadable,    // the version's file cannot be read
  WrongSize,     // it holds fewer or more bytes than were kept
  WrongDigest,   // its bytes are not those that were kept
  MissingCheck,  // kept by an older build, its check is gone, and its bytes are no whole save
  BadCheck,      // its check cannot be read or makes no sense
};

struct KeptVersion {
  std::string file;         // the version's file in the store
  std::uint64_t sequence = 0;  // its place in the history: larger is newer
  std::time_t time = 0;     // when it was kept, by the clock then (shown, never used to order)
  std::uint64_t size = 0;   // bytes
  bool isSave = false;      // whether its bytes hold a save the editor can read
  std::array<SlotSummary, kSlotCount> slots{};
  VersionCheck check = VersionCheck::Verified;
  VersionDamage damage = VersionDamage::None;
  std::string detail;       // the system's reason or the sizes, for a damaged one
  bool legacy = false;      // kept by an older build: its check, if any, is in file + ".sum"
  std::string savePath;     // the save it was listed for: decides where an unchecked version's image lies

  bool damaged() const { return check == VersionCheck::Damaged; }
};

struct KeepResult {
  std::optional<KeptVersion> version;  // set on success
  // The version was added by this call; false when the newest version already
  // held exactly these bytes and was taken instead of a copy of it.
  bool added = false;
  std::string error;  // what failed, with the system's reason
};

// What is wrong with the store itself for one save.
enum class StoreDamage {
  None,
  Unreadable,     // its folder, or the save's, cannot be looked at or listed, or the record cannot be read
  NotAFolder,     // the store's folder or the save's is a file, or a link (one that leads nowhere too)
  RecordMissing,  // the save's folder has lost its record of the save's path
  RecordEmpty,    // that record is empty (a crash as it was written)
  RecordWrong,    // that record names a path this folder is not named for
};

struct VersionList {
  std::vector<KeptVersion> versions;  // newest first
  // Set when the store itself is damaged for this save: the list may then
  // miss versions that exist. The record kinds still list the versions the
  // save's folder holds, and the next keep writes the record anew.
  StoreDamage damageKind = StoreDamage::None;
  std::string damage;  // what is damaged, with the system's reason (English)

  bool ok() const { return damage.empty(); }
  // The next keep mends it (the folder is the save's by its name).
  bool mendedByKeep() const {
    return damageKind == StoreDamage::RecordMissing || damageKind == StoreDamage::RecordEmpty ||
           damageKind == StoreDamage::RecordWrong;
  }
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

  // Keeps `bytes` as the newest version of the save at savePath: one file
  // with its check inside, written over the file beyond the newest
  // kVersionsKept (else a new one under a temporary name), synced, renamed
  // into place, the folder fsynced. Any other file beyond them is removed
  // before that sync. When the newest version already holds these bytes, it
  // is returned instead (added false). A record of the save's path that a
  // crash or a hand left missing, empty or wrong is written anew; a store
  // folder that is not one stops the keep, so that no second folder splits
  // the history.
  KeepResult Keep(const std::string& savePath, std::span<const std::uint8_t> bytes);
  // Takes back a version Keep added, when the write it was kept for failed
  // and left the file as it was: the history is as before. "" or why not.
  std::string Forget(const KeptVersion& version);
  // The newest kVersionsKept versions of the save at savePath, newest first,
  // each with its check.
  VersionList List(const std::string& savePath) const;
  // A version's bytes, checked again against its check.
  VersionBytes Read(const KeptVersion& version) const;
  // Whether path names a file inside this store (a kept version is never
  // the save a writer writes into).
  bool Holds(const std::string& path) const;

 private:
  std::string root_;
  FileOps* ops_;
};

}  // namespace kestrow
