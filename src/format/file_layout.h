#pragma once
// Where the save image lies inside a save file: which sizes are saves, and the
// image offset that a prefixed ".sav" puts in front of it. Pure rules over a
// name and a size, so every front end (and the browser) places the image alike.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "format/save_image.h"
#include "format/slot_map.h"

namespace kestrow {

// Whether a file of this many bytes can hold a save.
constexpr bool SizeQualifies(std::uint64_t size) { return size >= kMinFileSize && size <= kMaxFileSize; }

// The text from the last '.' of the last path component on, dot included;
// empty when that component has no dot.
std::string_view FileExtension(std::string_view path);
// 154 for a ".sav" (any case) of exactly 8346 bytes, 0 otherwise.
std::size_t ImageOffsetFor(std::string_view path, std::uint64_t size);

// Where the common block and slot `slot` (0 or 1) lie in a file whose image
// starts at imageOffset.
constexpr std::size_t CommonFileOffset(std::size_t imageOffset) { return imageOffset + kCommonFileOffset; }
constexpr std::size_t SlotFileOffset(std::size_t imageOffset, std::size_t slot) {
  return imageOffset + kSlotAreaFileOffset + slot * kSlotSize;
}

// The image's three regions as they lie in a file whose image starts at
// imageOffset: header, common block and slot area. file must hold them all
// (imageOffset + kSlotAreaFileOffset + kSlotAreaSize bytes at least).
SaveImage ImageFromFile(std::span<const std::uint8_t> file, std::size_t imageOffset);
// Copies the image's regions into a whole file's bytes; every other byte stays.
void PlaceImage(const SaveImage& image, std::span<std::uint8_t> file, std::size_t imageOffset);

}  // namespace kestrow
