#include "format/file_placement.h"

#include <algorithm>
#include <utility>

namespace kestrow {

std::vector<FilePiece> SavePieces(const SaveImage& image, std::size_t offset, std::size_t slot, bool writeCommon) {
  std::vector<FilePiece> pieces;
  if (writeCommon) pieces.push_back({offset + kCommonFileOffset, image.common});
  pieces.push_back({offset + kSlotAreaFileOffset + slot * kSlotSize, image.Slot(slot)});
  return pieces;
}

unsigned DifferingRegions(const SaveImage& a, const SaveImage& b) {
  unsigned parts = 0;
  if (a.header != b.header) parts |= kRegionHeader;
  if (a.common != b.common) parts |= kRegionCommon;
  if (!std::equal(a.Slot(0).begin(), a.Slot(0).end(), b.Slot(0).begin())) parts |= kRegionSlot1;
  if (!std::equal(a.Slot(1).begin(), a.Slot(1).end(), b.Slot(1).begin())) parts |= kRegionSlot2;
  return parts;
}

std::span<const std::uint8_t> RegionBytes(const SaveImage& image, ImageRegion region) {
  switch (region) {
    case kRegionHeader: return image.header;
    case kRegionCommon: return image.common;
    case kRegionSlot1: return image.Slot(0);
    case kRegionSlot2: return image.Slot(1);
  }
  return {};
}

std::span<std::uint8_t> RegionBytes(SaveImage& image, ImageRegion region) {
  const std::span<const std::uint8_t> bytes = RegionBytes(std::as_const(image), region);
  return {const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

void CopyRegions(const SaveImage& from, SaveImage& to, unsigned regions) {
  for (const RegionPlace& r : kRegionPlaces) {
    if (!(regions & r.bit)) continue;
    const std::span<const std::uint8_t> src = RegionBytes(from, r.bit);
    std::copy(src.begin(), src.end(), RegionBytes(to, r.bit).begin());
  }
}

}  // namespace kestrow
