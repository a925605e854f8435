#include "format/packed_list.h"

#include <cassert>

#include "format/bit_field.h"

namespace kestrow {

namespace {
std::size_t FieldBit(const PackedList& list, std::size_t j) {
  const std::size_t t = list.firstField + j;
  const std::size_t p = FieldsPerWord(list.packing);
  return 8 * (list.wordOffset + 4 * (t / p)) + FieldWidth(list.packing) * (t % p);
}
}  // namespace

std::uint32_t ReadPackedValue(ConstSlotSpan slot, const PackedList& list, std::size_t j) {
  assert(j < list.length);
  return ReadBits(slot, FieldBit(list, j), FieldWidth(list.packing));
}

void WritePackedValue(SlotSpan slot, const PackedList& list, std::size_t j, std::uint32_t value) {
  assert(j < list.length);
  WriteBits(slot, FieldBit(list, j), FieldWidth(list.packing), value);
}

std::vector<std::uint32_t> ReadPackedList(ConstSlotSpan slot, const PackedList& list) {
  std::vector<std::uint32_t> values(list.length);
  for (std::size_t j = 0; j < list.length; ++j) values[j] = ReadPackedValue(slot, list, j);
  return values;
}

void WritePackedList(SlotSpan slot, const PackedList& list, const std::vector<std::uint32_t>& values) {
  assert(values.size() == list.length);
  for (std::size_t j = 0; j < list.length; ++j) WritePackedValue(slot, list, j, values[j]);
}

}  // namespace kestrow
