#pragma once
// Where everything lies in a save file, in the image kept in memory, and in a slot.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrow {

// --- The file ---------------------------------------------------------------
inline constexpr std::uint64_t kMinFileSize = 0x2000;   // 8192, inclusive
inline constexpr std::uint64_t kMaxFileSize = 0x80000;  // 524288, inclusive
// Some dumpers put a 154-byte prefix in front of the 8192-byte save; only such
// .sav files of exactly this size carry it.
inline constexpr std::uint64_t kPrefixedSavSize = 8346;
inline constexpr std::size_t kSavPrefixSize = 154;

// Offsets from the image offset B.
inline constexpr std::size_t kHeaderFileOffset = 0;      // 12 bytes: game title
inline constexpr std::size_t kCommonFileOffset = 32;     // 48 bytes: common block
inline constexpr std::size_t kSlotAreaFileOffset = 80;   // 2 x 2272 bytes: the slots

// --- The image ----------------------------------------------------------------
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kCommonSize = 48;
inline constexpr std::size_t kSlotSize = 2272;
inline constexpr std::size_t kSlotCount = 2;
inline constexpr std::size_t kSlotAreaSize = kSlotSize * kSlotCount;
static_assert(kSlotAreaSize == 4544);
static_assert(kSlotAreaFileOffset + kSlotAreaSize == 4624);

// Header bytes that identify the game ("KES....MA...."); the others are not compared.
struct HeaderLetter {
  std::size_t index;
  std::uint8_t value;
};
inline constexpr HeaderLetter kHeaderLetters[] = {
    {0, 'K'}, {1, 'E'}, {2, 'S'}, {7, 'M'}, {8, 'A'}};

// --- The common block ---------------------------------------------------------
inline constexpr std::size_t kCommonCrcOffset = 8;        // 4 bytes: CRC-32 of the block, LE
inline constexpr std::size_t kUnitFlagsOffset = 12;       // 6 bytes: unit data complete
inline constexpr std::size_t kUnitFlagsSize = 6;
inline constexpr std::size_t kCostumeFlagsOffset = 18;    // 9 bytes: costume data complete
inline constexpr std::size_t kCostumeFlagsSize = 9;
inline constexpr std::size_t kEventFlagsOffset = 27;      // 4 bytes: event data complete
inline constexpr std::size_t kEventFlagsSize = 4;
static_assert(kEventFlagsOffset + kEventFlagsSize == 31);

// --- A slot -------------------------------------------------------------------
inline constexpr std::size_t kHeroNameOffset = 0;         // 12 bytes: six 2-byte name codes
inline constexpr std::size_t kHeroNameSize = 12;
inline constexpr std::size_t kMoneyOffset = 32;           // 4 bytes: money, LE
inline constexpr std::size_t kHoursOffset = 36;           // 1 byte: play time, hours
inline constexpr std::size_t kMinutesOffset = 37;         // 1 byte: play time, minutes
inline constexpr std::size_t kPresentOffset = 39;         // 1 byte: 0 = empty slot
inline constexpr std::size_t kActionsOffset = 157;        // 1 byte: action count
inline constexpr std::size_t kEquipmentCountsOffset = 296;  // 5-bit counts, categories 0..5
inline constexpr std::size_t kItemCountsOffset = 516;     // 7-bit counts, category 6
inline constexpr std::size_t kPartyOffset = 568;          // 21 five-bit party entries
inline constexpr std::size_t kCharacterCount = 21;
inline constexpr std::size_t kCharacterRecordsOffset = 584;  // 21 records of 32 bytes
inline constexpr std::size_t kCharacterRecordSize = 32;
inline constexpr std::size_t kSkillRecordsOffset = 1256;  // 21 records of 48 bytes
inline constexpr std::size_t kSkillRecordSize = 48;
inline constexpr std::size_t kSkillDisplayOffset = 2232;  // 32 bytes: all skill data shown
inline constexpr std::size_t kSkillDisplaySize = 32;
inline constexpr std::size_t kSlotCrcOffset = 2268;       // 4 bytes: CRC-32 of the slot, LE

static_assert(kCharacterRecordsOffset + kCharacterCount * kCharacterRecordSize == kSkillRecordsOffset);
static_assert(kSkillRecordsOffset + kCharacterCount * kSkillRecordSize == 2264);
// The skill display flags are the mastery bytes of the last character's skill record.
static_assert(kSkillDisplayOffset == kSkillRecordsOffset + 20 * kSkillRecordSize + 16);
static_assert(kSlotCrcOffset + 4 == kSlotSize);

using SlotSpan = std::span<std::uint8_t, kSlotSize>;
using ConstSlotSpan = std::span<const std::uint8_t, kSlotSize>;
using CommonSpan = std::span<std::uint8_t, kCommonSize>;

// Record `index` of a table of fixed-size records starting at slot byte `base`.
template <std::size_t Size, typename Slot>
auto RecordAt(Slot slot, std::size_t base, std::size_t index) {
  return slot.subspan(base + index * Size).template first<Size>();
}

}  // namespace kestrow
