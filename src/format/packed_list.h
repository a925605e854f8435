#pragma once
// Lists of small counts packed into little-endian 32-bit words of a slot:
// six 5-bit fields to a word (top 2 bits foreign) or four 7-bit fields (top 4
// bits foreign). A list may start mid-word and share words with its neighbours.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/slot_map.h"

namespace kestrow {

enum class Packing { Bits5, Bits7 };

constexpr unsigned FieldWidth(Packing p) { return p == Packing::Bits5 ? 5 : 7; }
constexpr unsigned FieldsPerWord(Packing p) { return p == Packing::Bits5 ? 6 : 4; }
constexpr std::uint32_t FieldMax(Packing p) { return (1u << FieldWidth(p)) - 1; }

struct PackedList {
  std::size_t wordOffset;  // slot byte of the word holding the first value, a multiple of 4
  unsigned firstField;     // field of that word holding the first value
  Packing packing;
  std::size_t length;

  // Slot byte just past the last word the list touches.
  constexpr std::size_t EndWord() const {
    const std::size_t lastField = firstField + length - 1;
    return wordOffset + 4 * (lastField / FieldsPerWord(packing) + 1);
  }
};

// A list of `length` values packed as `list` is that starts in the field right
// after `list`'s last value, in the same word when a field is left there.
constexpr PackedList ContinuedAfter(const PackedList& list, std::size_t length) {
  const std::size_t next = list.firstField + list.length;
  return {list.wordOffset + 4 * (next / FieldsPerWord(list.packing)),
          static_cast<unsigned>(next % FieldsPerWord(list.packing)), list.packing, length};
}

// ... that starts in field 0 of the word after `list`'s last one.
constexpr PackedList InWordAfter(const PackedList& list, std::size_t length) {
  return {list.EndWord(), 0, list.packing, length};
}

std::vector<std::uint32_t> ReadPackedList(ConstSlotSpan slot, const PackedList& list);
// values.size() must equal list.length; each value is reduced to the field width.
void WritePackedList(SlotSpan slot, const PackedList& list, const std::vector<std::uint32_t>& values);

// Value j alone, for callers that touch one entry.
std::uint32_t ReadPackedValue(ConstSlotSpan slot, const PackedList& list, std::size_t j);
void WritePackedValue(SlotSpan slot, const PackedList& list, std::size_t j, std::uint32_t value);

}  // namespace kestrow
