#include "fields/display_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fields/name_table.h"

namespace kestrow {
namespace {

// Width in full-width characters; ASCII and half-width katakana count half.
double DisplayWidth(const std::string& name) {
  double width = 0;
  for (const std::string_view piece : SplitUtf8(name)) {
    const bool ascii = piece.size() == 1;
    const bool halfWidthKana = piece >= "\uFF61" && piece <= "\uFF9F";
    width += (ascii || halfWidthKana) ? 0.5 : 1.0;
  }
  return width;
}

struct Group {
  const char* name;
  std::size_t first;
  std::size_t end;
};

TEST(DisplayNames, Characters) {
  std::set<std::string> seen;
  for (int i = 0; i < static_cast<int>(kCharacterNameCount); ++i) {
    const std::string name = CharacterName(i);
    SCOPED_TRACE("character " + std::to_string(i) + " " + name);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(IsValidUtf8(name));
    // Must fit the character drop-down and the party list.
    EXPECT_LE(DisplayWidth(name), 6.0);
    EXPECT_TRUE(seen.insert(name).second) << "duplicate";
  }
  EXPECT_EQ(CharacterName(-1), "");
  EXPECT_EQ(CharacterName(static_cast<int>(kCharacterNameCount)), "");
}

TEST(DisplayNames, EquipmentGroups) {
  const std::vector<Group> groups = {
      {"weapons", kWeaponNamesFirst, kHeadNamesFirst}, {"head", kHeadNamesFirst, kBodyNamesFirst},
      {"body", kBodyNamesFirst, kWaistNamesFirst},     {"waist", kWaistNamesFirst, kLegNamesFirst},
      {"legs", kLegNamesFirst, kFootNamesFirst},       {"feet", kFootNamesFirst, kItemNamesFirst},
      {"items", kItemNamesFirst, kEquipmentNameCount},
  };
  for (const Group& group : groups) {
    std::set<std::string> seen;
    for (std::size_t i = group.first; i < group.end; ++i) {
      const std::string name = EquipmentName(static_cast<int>(i));
      SCOPED_TRACE(std::string(group.name) + " entry " + std::to_string(i) + " " + name);
      EXPECT_FALSE(name.empty());
      EXPECT_TRUE(IsValidUtf8(name));
      // "NNN : " plus the name must fit a 162-pixel drop-down at 12 pixels.
      EXPECT_LE(DisplayWidth(name), 7.0);
      EXPECT_NE(name, "（装備無し）");
      EXPECT_TRUE(seen.insert(name).second) << "duplicate";
    }
  }
}

TEST(DisplayNames, EquipmentOutsideTheTableIsNoEquipment) {
  for (const int index : {-1, static_cast<int>(kEquipmentNameCount), 1000, -1000})
    EXPECT_EQ(EquipmentName(index), "（装備無し）") << "index " << index;
  EXPECT_EQ(EquipmentName(0), detail::kEquipmentNames.front());
  EXPECT_EQ(EquipmentName(static_cast<int>(kEquipmentNameCount) - 1), detail::kEquipmentNames.back());
}

}  // namespace
}  // namespace kestrow
