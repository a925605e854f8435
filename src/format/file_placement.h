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
inline constexpr unsigned kAllRegions = kRegionHeader | kRegionCommon | kRegionSlot1 | kRegionSlot2;

// The slot's region bit (slot 0 or 1).
constexpr ImageRegion SlotRegion(std::size_t slot) { return slot == 0 ? kRegionSlot1 : kRegionSlot2; }

// Where each region lies: its place from the image offset B, in file order.
struct RegionPlace {
  ImageRegion bit;
  std::size_t fileOffset;  // from B
  std::size_t size;
};
inline constexpr RegionPlace kRegionPlaces[] = {
    {kRegionHeader, kHeaderFileOffset, kHeaderSize},
    {kRegionCommon, kCommonFileOffset, kCommonSize},
    {kRegionSlot1, kSlotAreaFileOffset, kSlotSize},
    {kRegionSlot2, kSlotAreaFileOffset + kSlotSize, kSlotSize},
};

// A region's bytes in the image.
std::span<std::uint8_t> RegionBytes(SaveImage& image, ImageRegion region);
std::span<const std::uint8_t> RegionBytes(const SaveImage& image, ImageRegion region);
// Copies the regions named by the bits from one image into another.
void CopyRegions(const SaveImage& from, SaveImage& to, unsigned regions);

}  // namespace kestrow
