#pragma once
// The rules of kept versions, once for every store that keeps them: the
// desktop's folder of version files and the browser edition's IndexedDB. A
// store reads what it holds as records, asks here what to do, and does it;
// nothing here touches a file or a clock.
//  - Before a write, the file as it is is kept (PlanKeep), unless the newest
//    version already holds exactly these bytes: then that one stands for it,
//    so a retried save or a restore run twice adds no copy.
//  - When the write fails and leaves the file as it was, the version the keep
//    added is taken back (PlanSettle), so that the history is as before, with
//    the same numbers, however often the write is retried.
//  - A history shows the newest kVersionsKept (PlanPrune names the others).
//    The browser edition removes those only after a confirmed write; a write
//    that may have damaged the file prunes nothing, since the version kept
//    before it is what brings the file back. The desktop store removes
//    nothing after a write: it leaves the oldest beyond the history for its
//    next keep to write over.
//  - A restore keeps the current state first whatever the keep setting says
//    (KeepsCurrentFirst), so that a restore can itself be undone.
//  - Versions are ordered by a sequence number the store gives each, never by
//    a clock: a clock set ahead or back changes no version's number and makes
//    no prune delete newer bytes first.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// One kept version as its store knows it.
struct VersionRecord {
  // Given by the store when the version was kept: larger is newer, unique
  // within one file's history (PlanKeep hands out the next one).
  std::uint64_t sequence = 0;
  std::uint64_t size = 0;  // bytes kept
  // The SHA-256 of its bytes as DigestHex gives it; "" when not known.
  std::string sha256;
  // Its bytes were read and match their check. A damaged version never
  // stands for the file, however its record reads.
  bool intact = true;
};

// The records newest first (by sequence; equal sequences keep their order).
std::vector<VersionRecord> NewestFirst(std::span<const VersionRecord> versions);

struct KeepPlan {
  // The newest version holds exactly the bytes to keep: it stands for them,
  // and nothing is added.
  bool reuse = false;
  // The version that holds the file as it was before the write: the newest
  // one's sequence when reused, else the sequence to give the new version.
  std::uint64_t sequence = 0;
};

// What to do to keep bytes of `size` with digest `sha256` (as DigestHex gives
// it) before a write, given the versions the store holds (in any order).
KeepPlan PlanKeep(std::span<const VersionRecord> versions, std::uint64_t size, std::string_view sha256);

// How the write that a version was kept for ended.
enum class WriteEnd {
  Confirmed,     // the new bytes are on the device and read back the same
  LeftAsItWas,   // it failed and the file holds what it held before (nothing went out, or it was put back)
  MaybeDamaged,  // it failed and the old bytes could not surely be put back
};

struct SettlePlan {
  bool forget = false;               // take back the version the keep added (its KeepPlan::sequence)
  std::vector<std::uint64_t> prune;  // the sequences of the versions to remove, oldest first
};

// After the write: `versions` are what the store holds now (the version the
// keep added among them), `keep` what PlanKeep said before the write.
SettlePlan PlanSettle(std::span<const VersionRecord> versions, const KeepPlan& keep, WriteEnd end);

// The oldest versions beyond kVersionsKept, oldest first: what no history
// shows, and what a confirmed write lets go.
std::vector<std::uint64_t> PlanPrune(std::span<const VersionRecord> versions);

enum class WriteKind { Save, Restore };

// Whether the file as it is is kept before a write. keepSetting: the user's
// choice to keep versions (保存前のデータを保管する; no --no-history), which a
// save follows and a restore does not. withoutKeeping: the user was told what
// would be lost and chose to restore without keeping the current state (the
// only way a restore keeps nothing). fileExists: a restore onto a name that
// holds nothing makes the file, and there is nothing to keep.
bool KeepsCurrentFirst(WriteKind kind, bool keepSetting, bool withoutKeeping, bool fileExists);

// Whether the bytes of a version that carries no check (kept by a build before
// versions had one) may be written back: only when they are a save that
// opening would take (its size, its header, a slot that holds a game) and
// every slot that holds a game has its checksum right. savePath decides the
// image offset, as at opening.
bool UncheckedVersionRestorable(std::string_view savePath, std::span<const std::uint8_t> bytes);

}  // namespace kestrow
