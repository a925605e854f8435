#pragma once
// Money, play time, action count and party membership of a slot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/packed_list.h"
#include "format/slot_map.h"

namespace kestrow {

// The highest values the editor lets a user enter; the fields themselves hold more.
inline constexpr std::uint32_t kMaxMoney = 2'100'000'000;
inline constexpr std::uint32_t kMaxHours = 99;
inline constexpr std::uint32_t kMaxMinutes = 59;
inline constexpr std::uint32_t kMaxActions = 255;

std::uint32_t ReadMoney(ConstSlotSpan slot);
void WriteMoney(SlotSpan slot, std::uint32_t money);
std::uint8_t ReadHours(ConstSlotSpan slot);
void WriteHours(SlotSpan slot, std::uint32_t hours);  // low 8 bits
std::uint8_t ReadMinutes(ConstSlotSpan slot);
void WriteMinutes(SlotSpan slot, std::uint32_t minutes);
std::uint8_t ReadActions(ConstSlotSpan slot);
void WriteActions(SlotSpan slot, std::uint32_t actions);

// The party list: 21 five-bit places, each a character index 0..20 or 31 for
// an empty place (21..30 name nobody).
inline constexpr PackedList kPartyList{kPartyOffset, 0, Packing::Bits5, kCharacterCount};
inline constexpr std::uint32_t kEmptyPartyPlace = 31;

using PartyMembers = std::array<bool, kCharacterCount>;
// Who appears anywhere in the list; order and duplicates are not kept.
PartyMembers ReadParty(ConstSlotSpan slot);
// Members in ascending index order, then 31 in every remaining place.
void WriteParty(SlotSpan slot, const PartyMembers& members);
std::vector<std::uint32_t> ReadPartyRaw(ConstSlotSpan slot);

}  // namespace kestrow
