#pragma once
// For a front end that holds the whole file in memory (the browser edition):
// the pieces a save writes at their file positions, and which parts two
// images differ in. Reading the image out of the bytes is file_layout's.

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

// Bits of the parts whose bytes differ.
enum ImagePart : unsigned {
  kPartHeader = 1,
  kPartCommon = 2,
  kPartSlot1 = 4,
  kPartSlot2 = 8,
};
unsigned DifferingParts(const SaveImage& a, const SaveImage& b);

}  // namespace kestrow
