#pragma once
// One line's worth of each slot of a whole save file's bytes (hero name, play
// time, money), for choosing among kept versions.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "format/slot_map.h"

namespace kestrow {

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
