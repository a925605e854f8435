#pragma once
// The hero name field of a slot: six positions of two bytes, each the
// Shift_JIS form of a table character or 00 00 for an empty position.

#include <array>
#include <string>

#include "fields/name_table.h"
#include "format/slot_map.h"

namespace kestrow {

using HeroName = std::array<int, kHeroNameLength>;  // name indices, 0..245 each

HeroName ReadHeroName(ConstSlotSpan slot);
// Writes the six positions; an index outside 1..245 other than 0 is written as
// the full-width space, as IndexToCode maps it.
void WriteHeroName(SlotSpan slot, const HeroName& name);
// The characters of the non-empty positions, in order.
std::string HeroNameText(const HeroName& name);

}  // namespace kestrow
