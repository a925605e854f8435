#pragma once
// How fuzz_open_edit_save reads its input, shared with the seed generator:
//
//   byte 0      file name (kNames, modulo)
//   byte 1      size rule (SizeRule, modulo)
//   bytes 2..3  size parameter, little-endian
//   byte 4      flags (kStamp*, kReadOnly)
//   byte 5      number of edits (modulo kMaxEdits + 1)
//   then        the edits, kEditSize bytes each: kind (EditKind, modulo), five parameter bytes
//   then        the file's bytes from offset 0; the rest of the file is filled by FillByte
//
// Missing bytes read as zero, so every input means something.

#include <cstddef>
#include <cstdint>

namespace kestrow::fuzz {

// Names that pick the image offset: only a ".sav" of 8346 bytes has it at 154.
inline constexpr const char* kNames[] = {"x.sav", "X.SAV", "x.Sav", "x.dsv", "x", "x.sav.bak", "xnsd", ".sav"};
inline constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

enum SizeRule : std::uint8_t {
  kSize8346,        // the prefixed size
  kSize8192,        // the smallest accepted
  kSizeNear,        // 8192 + parameter modulo 8192: sizes in between behave alike, only slower
  kSizeLimits,      // parameter picks one of kLimitSizes
  kSizeDirectory,   // a directory of that name
  kSizeRuleCount
};
inline constexpr std::size_t kLimitSizes[] = {0, 8191, 524288, 524289, 8345, 8347};

inline constexpr std::uint8_t kStampHeader = 1;    // put "KES" / "MA" at the image offset
inline constexpr std::uint8_t kStampPresent1 = 2;  // make slot 1 present
inline constexpr std::uint8_t kStampPresent2 = 4;  // make slot 2 present
inline constexpr std::uint8_t kReadOnly = 8;       // the file starts without write permission

enum EditKind : std::uint8_t {
  kEditStatus,      // character, status, 24-bit value
  kEditPreset,      // character, preset 1..3
  kEditEquipment,   // character, part, 16-bit list index
  kEditSkills,      // character, operation 1..3
  kEditCount,       // category, entry, count
  kEditAllCounts,   // category, count (the bulk setting)
  kEditMoney,       // 32-bit value
  kEditHours,       // 16-bit value
  kEditMinutes,     // 16-bit value
  kEditActions,     // 16-bit value
  kEditHeroName,    // position, signed 16-bit name index
  kEditParty,       // character to add or remove
  kEditCompletion,  // command 0..3 to switch on or off
  kEditSwitchSlot,  // to the other slot, when it holds a game
  kEditKindCount
};

inline constexpr std::size_t kControlSize = 6;
inline constexpr std::size_t kEditSize = 6;
inline constexpr std::size_t kMaxEdits = 64;

inline std::uint8_t FillByte(std::size_t offset) { return static_cast<std::uint8_t>(offset * 167 + 13); }

}  // namespace kestrow::fuzz
