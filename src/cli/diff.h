#pragma once
// What differs between two slots, two common blocks or two headers: every
// decoded field as "key: old -> new", then the runs of bytes whose undecoded
// bits differ. Keys are those of `set` where `set` has one (money, char.3.lv,
// inv.6.48, name) and the names of `dump` otherwise (crc_stored, party_raw,
// skills.3.acquired).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/save_image.h"

namespace kestrow::cli {

struct Difference {
  std::string key;     // "money", or "bytes 40..43" for a run of undecoded bytes
  std::string before;
  std::string after;
  bool bytes = false;  // a run of undecoded bytes, offsets from the region's start

  // "key: before -> after", the key prefixed with "region." (or "region " for
  // a byte run) when a region is given.
  std::string Line(const std::string& region = {}) const;
};

using ConstCommonSpan = std::span<const std::uint8_t, kCommonSize>;

std::vector<Difference> DiffSlots(ConstSlotSpan a, ConstSlotSpan b);
std::vector<Difference> DiffCommonBlocks(ConstCommonSpan a, ConstCommonSpan b);
// The whole header is shown as text, so it has no undecoded bytes.
std::vector<Difference> DiffHeaders(const SaveImage& a, const SaveImage& b);

// The 12 header bytes, printable ASCII as it is and every other byte as \xNN.
std::string HeaderText(const SaveImage& image);

}  // namespace kestrow::cli
