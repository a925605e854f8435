#include "format/file_placement.h"

#include <algorithm>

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

}  // namespace kestrow
