#pragma once
// Owned counts of the seven inventory categories: one packed list each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/packed_list.h"

namespace kestrow {

inline constexpr std::size_t kCategoryCount = 7;
inline constexpr std::size_t kItemCategory = 6;

struct InventoryCategory {
  const char* label;      // as the category list shows it
  std::size_t firstName;  // equipment name table entry of value 0
  PackedList list;
  std::uint32_t maxTyped;  // highest count a user may enter
};

// Categories 2 and 3 share the word at 432, categories 4 and 5 the word at 484;
// field 0 of the word at 516 and fields 2..3 of the word at 564 belong to
// none of them.
inline constexpr std::array<InventoryCategory, kCategoryCount> kCategories = {{
    {"ウェポンパーツ", 0, {296, 0, Packing::Bits5, 81}, 31},
    {"ヘッドパーツ", 100, {352, 0, Packing::Bits5, 54}, 31},
    {"ボディーパーツ", 154, {388, 0, Packing::Bits5, 70}, 31},
    {"ウエストパーツ", 224, {432, 4, Packing::Bits5, 44}, 31},
    {"レッグパーツ", 268, {464, 0, Packing::Bits5, 35}, 31},
    {"フットパーツ", 303, {484, 5, Packing::Bits5, 42}, 31},
    {"アイテムリスト", 345, {516, 1, Packing::Bits7, 49}, 99},
}};
static_assert(kCategories[0].list.EndWord() <= kCategories[1].list.wordOffset);
static_assert(kCategories[6].list.EndWord() <= 568);

std::vector<std::uint32_t> ReadCounts(ConstSlotSpan slot, std::size_t category);
void WriteCounts(SlotSpan slot, std::size_t category, const std::vector<std::uint32_t>& counts);

}  // namespace kestrow
