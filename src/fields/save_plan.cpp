#include "fields/save_plan.h"

#include <algorithm>

namespace kestrow {

namespace {

// The bytes of the regions named, one after another in file order.
std::vector<std::uint8_t> RegionsBytes(const SaveImage& image, unsigned regions) {
  std::vector<std::uint8_t> out;
  for (const RegionPlace& r : kRegionPlaces) {
    if (!(regions & r.bit)) continue;
    const std::span<const std::uint8_t> bytes = RegionBytes(image, r.bit);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace

unsigned ConsentCovers(const OverwriteConsent& consent, const SaveImage& now) {
  unsigned covered = 0;
  std::size_t at = 0;
  for (const RegionPlace& r : kRegionPlaces) {
    if (!(consent.regions & r.bit)) continue;
    // A consent whose bytes do not add up covers nothing from here on.
    if (at + r.size > consent.seen.size()) break;
    const std::span<const std::uint8_t> bytes = RegionBytes(now, r.bit);
    if (std::equal(bytes.begin(), bytes.end(), consent.seen.begin() + static_cast<std::ptrdiff_t>(at)))
      covered |= r.bit;
    at += r.size;
  }
  return covered;
}

SavePlan PlanSave(const SaveKnown& known, std::span<const std::uint8_t> file, const SaveIntent& intent,
                  const OverwriteConsent& consent) {
  SavePlan plan;
  if (intent.slot >= kSlotCount) return plan;
  const bool common = intent.writeCommon || intent.completion.TouchesCommonBlock();
  plan.writes = SlotRegion(intent.slot) | (common ? kRegionCommon : 0u);

  // Another size may place the image elsewhere, or hold no save at all.
  if (file.size() != known.fileSize || known.imageOffset + kSlotAreaFileOffset + kSlotAreaSize > file.size()) {
    plan.verdict = SaveVerdict::NotSameSize;
    return plan;
  }
  const SaveImage now = ImageFromFile(file, known.imageOffset);
  if (!HeaderValid(now)) {
    plan.verdict = SaveVerdict::NotSameGame;
    return plan;
  }

  plan.changed = DifferingRegions(now, known.baseline);
  // The header is never edited; its bytes in the image are the baseline's.
  const unsigned edited = DifferingRegions(known.image, known.baseline) & ~unsigned{kRegionHeader};
  plan.overwrite = plan.changed & plan.writes;
  const unsigned mustAsk = intent.takeOthersChanges ? plan.overwrite : plan.changed;
  plan.ask = mustAsk & ~ConsentCovers(consent, now);
  if (intent.takeOthersChanges) plan.takeOver = plan.changed & ~plan.writes & ~edited;
  plan.keep = plan.changed & ~plan.writes & ~plan.takeOver;

  if (plan.ask != 0) {
    plan.verdict = SaveVerdict::Ask;
    plan.consent = OverwriteConsent{mustAsk, RegionsBytes(now, mustAsk)};
    return plan;
  }

  // The copy that is written: the image with the completion commands and
  // fresh checksums; the image itself takes them only once they are written.
  SaveImage out = known.image;
  ApplyCompletionFlags(out, intent.slot, intent.completion);
  UpdateSlotCrc(out.Slot(intent.slot));
  if (common) UpdateBlockCrc(out.Common());
  for (const RegionPlace& r : kRegionPlaces) {
    if (!(plan.writes & r.bit)) continue;
    const std::span<const std::uint8_t> bytes = RegionBytes(out, r.bit);
    plan.pieces.push_back({known.imageOffset + r.fileOffset, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  }

  plan.verdict = SaveVerdict::Write;
  plan.imageAfter = known.image;
  plan.baselineAfter = known.baseline;
  CopyRegions(out, plan.imageAfter, plan.writes);
  CopyRegions(out, plan.baselineAfter, plan.writes);
  CopyRegions(now, plan.imageAfter, plan.takeOver);
  CopyRegions(now, plan.baselineAfter, plan.takeOver);
  return plan;
}

}  // namespace kestrow
