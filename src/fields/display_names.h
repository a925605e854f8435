#pragma once
// Display names of the characters and of the equipment pieces and items, as
// listed in data/ (one name a line, UTF-8).

#include <array>
#include <cstddef>
#include <string>

namespace kestrow {

inline constexpr std::size_t kCharacterNameCount = 21;
inline constexpr std::size_t kEquipmentNameCount = 395;

// Groups of the equipment name table.
inline constexpr std::size_t kWeaponNamesFirst = 0;    // 0..99
inline constexpr std::size_t kHeadNamesFirst = 100;    // 100..153
inline constexpr std::size_t kBodyNamesFirst = 154;    // 154..223
inline constexpr std::size_t kWaistNamesFirst = 224;   // 224..267
inline constexpr std::size_t kLegNamesFirst = 268;     // 268..302
inline constexpr std::size_t kFootNamesFirst = 303;    // 303..344
inline constexpr std::size_t kItemNamesFirst = 345;    // 345..394

// Name of character 0..20; empty outside.
std::string CharacterName(int index);
// Entry 0..394; "（装備無し）" for any other index.
std::string EquipmentName(int index);

namespace detail {
extern const std::array<const char*, kCharacterNameCount> kCharacterNames;
extern const std::array<const char*, kEquipmentNameCount> kEquipmentNames;
}  // namespace detail

}  // namespace kestrow
