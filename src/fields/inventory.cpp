#include "fields/inventory.h"

namespace kestrow {

std::vector<std::uint32_t> ReadCounts(ConstSlotSpan slot, std::size_t category) {
  return ReadPackedList(slot, kCategories[category].list);
}

void WriteCounts(SlotSpan slot, std::size_t category, const std::vector<std::uint32_t>& counts) {
  WritePackedList(slot, kCategories[category].list, counts);
}

}  // namespace kestrow
