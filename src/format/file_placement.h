#pragma once
// What a save writes and where, and which parts of the image two reads differ
// in: the rules of the desktop's guarded write and of the browser edition,
// which holds the whole file in memory. Reading the image out of a file's
// bytes is file_layout's.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/save_image.h"

namespace kestrow {

// What a save of `slot` writes: the slot, and the common block when asked,
// each at its file position. Nothing else of the file is touched.
struct FilePiece {
  std::size_t position;
  std::span<const std::uint8_t> bytes;  // into the image
};
std::vector<FilePiece> SavePieces(const SaveImage& image, std::size_t offset, std::size_t slot, bool writeCommon);

// The parts of the image, as bits, for a front end to name in its own words.
enum ImageRegion : unsigned {
  kRegionHeader = 1,
  kRegionCommon = 2,
  kRegionSlot1 = 4,
  kRegionSlot2 = 8,
};
unsigned DifferingRegions(const SaveImage& a, const SaveImage& b);

}  // namespace kestrow
