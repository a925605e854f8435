#pragma once
// Money, play time, action count and party membership of a slot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "format/packed_list.h"
#include "format/slot_map.h"

namespace kestrow {

// --- Money, play time, action count -----------------------------------------------
enum class Scalar { Money, Hours, Minutes, Actions };
inline constexpr std::size_t kScalarCount = 4;

struct ScalarField {
  Scalar scalar;
  const char* key;         // as the command-line tool and its JSON name it
  std::size_t offset;      // first byte in the slot
  unsigned bytes;          // little-endian
  std::uint32_t maxTyped;  // the highest value the editor lets a user enter; the bytes hold more
};

// In the order of the item page's boxes, whose tags they are.
inline constexpr std::array<ScalarField, kScalarCount> kScalarFields = {{
    {Scalar::Money, "money", kMoneyOffset, 4, 2'100'000'000},
    {Scalar::Hours, "hours", kHoursOffset, 1, 99},
    {Scalar::Minutes, "minutes", kMinutesOffset, 1, 59},
    {Scalar::Actions, "actions", kActionsOffset, 1, 255},
}};

constexpr const ScalarField& FieldOf(Scalar s) { return kScalarFields[static_cast<std::size_t>(s)]; }
std::optional<Scalar> ScalarFromKey(std::string_view key);

std::uint32_t ReadScalar(ConstSlotSpan slot, Scalar s);
// Stores the low bytes of value that fit the field.
void WriteScalar(SlotSpan slot, Scalar s, std::uint32_t value);

inline std::uint32_t ReadMoney(ConstSlotSpan slot) { return ReadScalar(slot, Scalar::Money); }
inline void WriteMoney(SlotSpan slot, std::uint32_t v) { WriteScalar(slot, Scalar::Money, v); }
inline std::uint8_t ReadHours(ConstSlotSpan slot) { return static_cast<std::uint8_t>(ReadScalar(slot, Scalar::Hours)); }
inline void WriteHours(SlotSpan slot, std::uint32_t v) { WriteScalar(slot, Scalar::Hours, v); }
inline std::uint8_t ReadMinutes(ConstSlotSpan slot) {
  return static_cast<std::uint8_t>(ReadScalar(slot, Scalar::Minutes));
}
inline void WriteMinutes(SlotSpan slot, std::uint32_t v) { WriteScalar(slot, Scalar::Minutes, v); }
inline std::uint8_t ReadActions(ConstSlotSpan slot) {
  return static_cast<std::uint8_t>(ReadScalar(slot, Scalar::Actions));
}
inline void WriteActions(SlotSpan slot, std::uint32_t v) { WriteScalar(slot, Scalar::Actions, v); }

// --- Party ------------------------------------------------------------------------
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
