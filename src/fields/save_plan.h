#pragma once
// What a save does, decided once for every front end: from what was read,
// what the front end holds, and what the file holds now, whether the save may
// write, which regions the user must be asked about, which changes of another
// program are taken over, and the exact bytes to write. No file system: the
// desktop's guarded write and the browser edition's in-place save both read
// the file themselves, ask this, and carry the answer out.
//
// The rules:
//  - a file of another size, or whose header no longer names this game, is
//    not the save that was read: refused, never offered for overwriting;
//  - only a region this save writes over, and that changed in the file since
//    it was shown, is asked about; the header is never written, so its change
//    is never lost and never asked about (front ends that show what they take
//    over); a front end that does not take changes over is asked about every
//    changed region;
//  - a region the save does not write, that changed in the file and that the
//    user has not edited, is taken over: the front end shows the file's bytes;
//    one the user did edit keeps the edit, and saving it later asks;
//  - the completion commands and the checksums go into a copy: the image the
//    front end holds changes only when the write is confirmed (imageAfter);
//  - the user's 上書き保存 covers exactly the bytes the question was about: a
//    region that changed again since, or one the question did not name, asks
//    again.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fields/completion.h"
#include "format/file_layout.h"
#include "format/file_placement.h"
#include "format/save_image.h"

namespace kestrow {

// What the front end knows about the file it read.
struct SaveKnown {
  std::uint64_t fileSize = 0;   // the file's size when it was read
  std::size_t imageOffset = 0;  // where the image lies in it
  // Per region, the file's bytes as this session last knew them (read, last
  // written, or taken over): what the user was shown, where not edited.
  SaveImage baseline{};
  // The editors' image, every edit committed; a region that differs from the
  // baseline counts as edited.
  SaveImage image{};
};

// What this save is to write.
struct SaveIntent {
  std::size_t slot = 0;  // 0 or 1
  // Set into the copy that is written, never into the image itself.
  CompletionFlags completion{};
  // Write the common block even when no completion command asks for it (an
  // edit of it committed into the image).
  bool writeCommon = false;
  // A front end that can show another program's change in a region it does
  // not write takes it over; one that cannot (the command-line tool) is asked
  // about every change.
  bool takeOthersChanges = true;
};

// The user's answer 上書き保存, as a value: the regions the question was
// about and the file's bytes there as the question saw them. An empty consent
// agrees to nothing.
struct OverwriteConsent {
  unsigned regions = 0;              // ImageRegion bits
  std::vector<std::uint8_t> seen{};  // those regions' bytes in the file, in file order

  bool operator==(const OverwriteConsent&) const = default;
};

enum class SaveVerdict : unsigned {
  Write,        // write pieces
  Ask,          // ask about `ask`; on 上書き保存, plan again with `consent`
  NotSameSize,  // the file's size is not the one read: refused
  NotSameGame,  // the header no longer names this game: refused
  NoSlot,       // intent.slot is not a slot
};

// Bytes to write at a file position.
struct SavePiece {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes{};

  bool operator==(const SavePiece&) const = default;
};

struct SavePlan {
  SaveVerdict verdict = SaveVerdict::NoSlot;
  unsigned writes = 0;     // the regions this save writes
  unsigned changed = 0;    // the regions whose file bytes differ from the baseline
  unsigned overwrite = 0;  // changed regions this save writes over
  unsigned ask = 0;        // Ask: the regions to name, those the consent given does not cover
  unsigned takeOver = 0;   // changed, not written, not edited: take the file's bytes and show them
  unsigned keep = 0;       // changed, not written, edited here: left alone on both sides
  // Write: exactly what to write, in file order (the common block before the slot).
  std::vector<SavePiece> pieces{};
  // Ask: what 上書き保存 agrees to (every region the save would write over
  // that changed, with its bytes now).
  OverwriteConsent consent{};
  // Write: the front end's image and baseline once the write is confirmed.
  // Until then neither changes: a save that fails or is cancelled leaves no
  // completion command, checksum or take-over behind.
  SaveImage imageAfter{};
  SaveImage baselineAfter{};
};

// file: the whole file as it is now.
SavePlan PlanSave(const SaveKnown& known, std::span<const std::uint8_t> file, const SaveIntent& intent,
                  const OverwriteConsent& consent = {});

// The regions of `consent` whose bytes in `now` are still those it saw.
unsigned ConsentCovers(const OverwriteConsent& consent, const SaveImage& now);

}  // namespace kestrow
