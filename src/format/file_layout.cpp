#include "format/file_layout.h"

#include <algorithm>
#include <cassert>

namespace kestrow {

std::string_view FileExtension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::size_t ImageOffsetFor(std::string_view path, std::uint64_t size) {
  const std::string_view ext = FileExtension(path);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const bool isSav = ext.size() == 4 && ext[0] == '.' && lower(ext[1]) == 's' && lower(ext[2]) == 'a' &&
                     lower(ext[3]) == 'v';
  return isSav && size == kPrefixedSavSize ? kSavPrefixSize : 0;
}

SaveImage ImageFromFile(std::span<const std::uint8_t> file, std::size_t imageOffset) {
  assert(file.size() >= imageOffset + kSlotAreaFileOffset + kSlotAreaSize);
  const auto region = [&](std::size_t at, std::size_t size) { return file.subspan(imageOffset + at, size); };
  SaveImage image;
  std::ranges::copy(region(kHeaderFileOffset, kHeaderSize), image.header.begin());
  std::ranges::copy(region(kCommonFileOffset, kCommonSize), image.common.begin());
  std::ranges::copy(region(kSlotAreaFileOffset, kSlotAreaSize), image.slots.begin());
  return image;
}

void PlaceImage(const SaveImage& image, std::span<std::uint8_t> file, std::size_t imageOffset) {
  assert(file.size() >= imageOffset + kSlotAreaFileOffset + kSlotAreaSize);
  std::ranges::copy(image.header, file.begin() + static_cast<std::ptrdiff_t>(imageOffset + kHeaderFileOffset));
  std::ranges::copy(image.common, file.begin() + static_cast<std::ptrdiff_t>(imageOffset + kCommonFileOffset));
  std::ranges::copy(image.slots, file.begin() + static_cast<std::ptrdiff_t>(imageOffset + kSlotAreaFileOffset));
}

}  // namespace kestrow
