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

// std::copy, not std::ranges::copy: the libc++ of emscripten 3.1.6 has no
// ranges algorithms, and this layer builds for the browser too.
SaveImage ImageFromFile(std::span<const std::uint8_t> file, std::size_t imageOffset) {
  assert(file.size() >= imageOffset + kSlotAreaFileOffset + kSlotAreaSize);
  const auto from = [&](std::size_t at) { return file.begin() + static_cast<std::ptrdiff_t>(imageOffset + at); };
  SaveImage image;
  std::copy_n(from(kHeaderFileOffset), kHeaderSize, image.header.begin());
  std::copy_n(from(kCommonFileOffset), kCommonSize, image.common.begin());
  std::copy_n(from(kSlotAreaFileOffset), kSlotAreaSize, image.slots.begin());
  return image;
}

void PlaceImage(const SaveImage& image, std::span<std::uint8_t> file, std::size_t imageOffset) {
  assert(file.size() >= imageOffset + kSlotAreaFileOffset + kSlotAreaSize);
  const auto to = [&](std::size_t at) { return file.begin() + static_cast<std::ptrdiff_t>(imageOffset + at); };
  std::copy(image.header.begin(), image.header.end(), to(kHeaderFileOffset));
  std::copy(image.common.begin(), image.common.end(), to(kCommonFileOffset));
  std::copy(image.slots.begin(), image.slots.end(), to(kSlotAreaFileOffset));
}

}  // namespace kestrow
