#include "format/save_image.h"

#include <algorithm>
#include <utility>

#include "format/byte_order.h"
#include "format/crc32.h"

namespace kestrow {

namespace {
// The checksum covers its own four bytes, taken as zero.
template <std::size_t N>
std::uint32_t CrcWithZeroedField(std::span<const std::uint8_t, N> region, std::size_t crcOffset) {
  std::array<std::uint8_t, N> copy;
  std::copy(region.begin(), region.end(), copy.begin());
  std::fill_n(copy.begin() + crcOffset, 4, std::uint8_t{0});
  return Crc32(copy);
}
}  // namespace

bool HeaderValid(const SaveImage& image) {
  return std::all_of(std::begin(kHeaderLetters), std::end(kHeaderLetters),
                     [&](const HeaderLetter& l) { return image.header[l.index] == l.value; });
}

bool SlotPresent(ConstSlotSpan slot) { return slot[kPresentOffset] != 0; }

void CopySlot(SaveImage& image, std::size_t from, std::size_t to) {
  if (from == to) return;
  const ConstSlotSpan source = std::as_const(image).Slot(from);
  std::copy(source.begin(), source.end(), image.Slot(to).begin());
}

std::uint32_t ComputeSlotCrc(ConstSlotSpan slot) { return CrcWithZeroedField(slot, kSlotCrcOffset); }
std::uint32_t StoredSlotCrc(ConstSlotSpan slot) { return ReadLE(slot, kSlotCrcOffset, 4); }

std::uint32_t ComputeBlockCrc(std::span<const std::uint8_t, kCommonSize> common) {
  return CrcWithZeroedField(common, kCommonCrcOffset);
}
std::uint32_t StoredBlockCrc(std::span<const std::uint8_t, kCommonSize> common) {
  return ReadLE(common, kCommonCrcOffset, 4);
}

void UpdateSlotCrc(SlotSpan slot) { WriteLE(slot, kSlotCrcOffset, 4, ComputeSlotCrc(slot)); }
void UpdateBlockCrc(CommonSpan common) { WriteLE(common, kCommonCrcOffset, 4, ComputeBlockCrc(common)); }

}  // namespace kestrow
