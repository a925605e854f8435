#pragma once
// The in-memory copy of the parts of a save file the editor reads: header,
// common block and both slots.

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/slot_map.h"

namespace kestrow {

struct SaveImage {
  std::array<std::uint8_t, kHeaderSize> header{};
  std::array<std::uint8_t, kCommonSize> common{};
  std::array<std::uint8_t, kSlotAreaSize> slots{};

  // slot 0 is the first slot of the file, slot 1 the second.
  SlotSpan Slot(std::size_t slot) { return SlotSpan(slots.data() + slot * kSlotSize, kSlotSize); }
  ConstSlotSpan Slot(std::size_t slot) const {
    return ConstSlotSpan(slots.data() + slot * kSlotSize, kSlotSize);
  }
  CommonSpan Common() { return CommonSpan(common); }

  bool operator==(const SaveImage&) const = default;
};

bool HeaderValid(const SaveImage& image);
bool SlotPresent(ConstSlotSpan slot);

// Every byte of slot `from` over slot `to`, its stored checksum included; the
// caller saves `to` (which recomputes the checksum) to make the copy last.
void CopySlot(SaveImage& image, std::size_t from, std::size_t to);

// Zero the stored checksum, checksum the whole region, store it little-endian.
void UpdateSlotCrc(SlotSpan slot);
void UpdateBlockCrc(CommonSpan common);

// What UpdateSlotCrc/UpdateBlockCrc would store, and what is stored now.
std::uint32_t ComputeSlotCrc(ConstSlotSpan slot);
std::uint32_t StoredSlotCrc(ConstSlotSpan slot);
std::uint32_t ComputeBlockCrc(std::span<const std::uint8_t, kCommonSize> common);
std::uint32_t StoredBlockCrc(std::span<const std::uint8_t, kCommonSize> common);

}  // namespace kestrow
