#include "fields/progress.h"

#include "fields/keyed_table.h"
#include "format/byte_order.h"

namespace kestrow {

std::optional<Scalar> ScalarFromKey(std::string_view key) { return IdOfKey(kScalarFields, key, &ScalarField::scalar); }

std::uint32_t ReadScalar(ConstSlotSpan slot, Scalar s) {
  const ScalarField& f = FieldOf(s);
  return ReadLE(slot, f.offset, f.bytes);
}

void WriteScalar(SlotSpan slot, Scalar s, std::uint32_t value) {
  const ScalarField& f = FieldOf(s);
  WriteLE(slot, f.offset, f.bytes, value);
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
