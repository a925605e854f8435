#pragma once
// Kept versions as the user chooses among them: how many of each save are
// kept, and one line's worth of each slot of a version's bytes (hero name,
// play time, money). Here rather than in storage because the browser
// edition keeps versions of its own, by the same rule, and links no storage.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "format/slot_map.h"

namespace kestrow {

// The newest this many versions of each save are kept.
inline constexpr std::size_t kVersionsKept = 20;

struct SlotSummary {
  bool present = false;
  std::string heroName;  // UTF-8
  unsigned hours = 0;
  unsigned minutes = 0;
  std::uint32_t money = 0;
};

// The summaries of the slots of a whole save file's bytes; savePath gives the
// extension that decides the image offset, as at opening. *isSave tells
// whether the bytes hold a save the editor can read.
std::array<SlotSummary, kSlotCount> SummarizeSave(std::string_view savePath, std::span<const std::uint8_t> bytes,
                                                  bool* isSave = nullptr);

}  // namespace kestrow
