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

// The equipment counts lie one list after the other from the slot map's
// offset: each starts in a word of its own, except that waist parts go on in
// the word of the last body part (at 432) and foot parts in that of the last
// leg part (at 484). The fields after the last weapon and the last foot part,
// field 0 of the first item word and fields 2..3 of the word at 564 belong to
// none of the lists.
inline constexpr PackedList kWeaponPartCounts{kEquipmentCountsOffset, 0, Packing::Bits5, 81};
inline constexpr PackedList kHeadPartCounts = InWordAfter(kWeaponPartCounts, 54);
inline constexpr PackedList kBodyPartCounts = InWordAfter(kHeadPartCounts, 70);
inline constexpr PackedList kWaistPartCounts = ContinuedAfter(kBodyPartCounts, 44);
inline constexpr PackedList kLegPartCounts = InWordAfter(kWaistPartCounts, 35);
inline constexpr PackedList kFootPartCounts = ContinuedAfter(kLegPartCounts, 42);
inline constexpr PackedList kItemCounts{kItemCountsOffset, 1, Packing::Bits7, 49};
static_assert(kFootPartCounts.EndWord() <= kItemCountsOffset);
static_assert(kItemCounts.EndWord() <= kPartyOffset);

// An equipment count may be anything its field holds; an item count stops at 99.
inline constexpr std::uint32_t kMaxEquipmentCount = FieldMax(Packing::Bits5);
inline constexpr std::uint32_t kMaxItemCount = 99;

inline constexpr std::array<InventoryCategory, kCategoryCount> kCategories = {{
    {"ウェポンパーツ", 0, kWeaponPartCounts, kMaxEquipmentCount},
    {"ヘッドパーツ", 100, kHeadPartCounts, kMaxEquipmentCount},
    {"ボディーパーツ", 154, kBodyPartCounts, kMaxEquipmentCount},
    {"ウエストパーツ", 224, kWaistPartCounts, kMaxEquipmentCount},
    {"レッグパーツ", 268, kLegPartCounts, kMaxEquipmentCount},
    {"フットパーツ", 303, kFootPartCounts, kMaxEquipmentCount},
    {"アイテムリスト", 345, kItemCounts, kMaxItemCount},
}};

std::vector<std::uint32_t> ReadCounts(ConstSlotSpan slot, std::size_t category);
void WriteCounts(SlotSpan slot, std::size_t category, const std::vector<std::uint32_t>& counts);

}  // namespace kestrow
