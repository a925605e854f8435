#include "fields/progress.h"

#include "format/byte_order.h"

namespace kestrow {

std::uint32_t ReadMoney(ConstSlotSpan slot) { return ReadLE(slot, kMoneyOffset, 4); }
void WriteMoney(SlotSpan slot, std::uint32_t money) { WriteLE(slot, kMoneyOffset, 4, money); }
std::uint8_t ReadHours(ConstSlotSpan slot) { return slot[kHoursOffset]; }
void WriteHours(SlotSpan slot, std::uint32_t hours) { slot[kHoursOffset] = static_cast<std::uint8_t>(hours); }
std::uint8_t ReadMinutes(ConstSlotSpan slot) { return slot[kMinutesOffset]; }
void WriteMinutes(SlotSpan slot, std::uint32_t minutes) {
  slot[kMinutesOffset] = static_cast<std::uint8_t>(minutes);
}
std::uint8_t ReadActions(ConstSlotSpan slot) { return slot[kActionsOffset]; }
void WriteActions(SlotSpan slot, std::uint32_t actions) {
  slot[kActionsOffset] = static_cast<std::uint8_t>(actions);
}

std::vector<std::uint32_t> ReadPartyRaw(ConstSlotSpan slot) { return ReadPackedList(slot, kPartyList); }

PartyMembers ReadParty(ConstSlotSpan slot) {
  PartyMembers members{};
  for (const std::uint32_t v : ReadPartyRaw(slot))
    if (v < kCharacterCount) members[v] = true;
  return members;
}

void WriteParty(SlotSpan slot, const PartyMembers& members) {
  std::vector<std::uint32_t> places(kPartyList.length, kEmptyPartyPlace);
  std::size_t next = 0;
  for (std::size_t c = 0; c < kCharacterCount; ++c)
    if (members[c]) places[next++] = static_cast<std::uint32_t>(c);
  WritePackedList(slot, kPartyList, places);
}

}  // namespace kestrow
