#pragma once
// The 32-byte character record: sixteen bit-packed status values and six
// equipment codes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "format/slot_map.h"

namespace kestrow {

using RecordSpan = std::span<std::uint8_t, kCharacterRecordSize>;
using ConstRecordSpan = std::span<const std::uint8_t, kCharacterRecordSize>;

RecordSpan CharacterRecord(SlotSpan slot, std::size_t character);
ConstRecordSpan CharacterRecord(ConstSlotSpan slot, std::size_t character);

// --- Status ---------------------------------------------------------------------
enum class Status { Lv, Exp, MaxHp, MaxMp, Str, Vit, Int, Mem, Dex, Agi, Mov, Jmp, Sexy, Cute, Wicked, Health };
inline constexpr std::size_t kStatusCount = 16;

struct StatusField {
  Status status;
  const char* label;  // as the status grid shows it
  const char* key;    // as the command-line tool names it
  unsigned bit;       // first bit in the record, counted as in a little-endian bit stream
  unsigned width;

  constexpr std::uint32_t Max() const { return (1u << width) - 1; }
  // Digits needed for Max(): what a cell editor lets the user type.
  constexpr unsigned Digits() const {
    unsigned d = 1;
    for (std::uint32_t m = Max(); m >= 10; m /= 10) ++d;
    return d;
  }
};

// In grid row order. The record reads as four little-endian words W0..W3 and three bytes:
// W0 = LV 0-7, EXP 8-15, 最大HP 16-25; W1 = 最大MP 0-9, STR 10-19, VIT 20-29;
// W2 = INT 0-9, MEM 10-19, DEX 20-29; W3 = AGI 0-9, MOV 10-13, JMP 14-17, SEXY 18-25;
// then CUTE, WICKED and HEALTH in bytes 16, 17 and 18. The bits in between belong to
// the game and are never changed.
inline constexpr std::array<StatusField, kStatusCount> kStatusFields = {{
    {Status::Lv, "LV", "lv", 0, 8},
    {Status::Exp, "EXP", "exp", 8, 8},
    {Status::MaxHp, "最大HP", "max_hp", 16, 10},
    {Status::MaxMp, "最大MP", "max_mp", 32, 10},
    {Status::Str, "STR", "str", 42, 10},
    {Status::Vit, "VIT", "vit", 52, 10},
    {Status::Int, "INT", "int", 64, 10},
    {Status::Mem, "MEM", "mem", 74, 10},
    {Status::Dex, "DEX", "dex", 84, 10},
    {Status::Agi, "AGI", "agi", 96, 10},
    {Status::Mov, "MOV", "mov", 106, 4},
    {Status::Jmp, "JMP", "jmp", 110, 4},
    {Status::Sexy, "SEXY", "sexy", 114, 8},
    {Status::Cute, "CUTE", "cute", 128, 8},
    {Status::Wicked, "WICKED", "wicked", 136, 8},
    {Status::Health, "HEALTH", "health", 144, 8},
}};

constexpr const StatusField& FieldOf(Status s) { return kStatusFields[static_cast<std::size_t>(s)]; }
std::optional<Status> StatusFromKey(std::string_view key);

using StatusValues = std::array<std::uint32_t, kStatusCount>;

std::uint32_t ReadStatus(ConstRecordSpan record, Status s);
// Stores the low bits of value that fit the field; every other bit keeps its value.
void WriteStatus(RecordSpan record, Status s, std::uint32_t value);
StatusValues ReadStatuses(ConstRecordSpan record);
void WriteStatuses(RecordSpan record, const StatusValues& values);

// --- Equipment ------------------------------------------------------------------
enum class EquipPart { Weapon, Head, Body, Waist, Leg, Foot };
inline constexpr std::size_t kEquipPartCount = 6;

struct EquipPartInfo {
  EquipPart part;
  const char* label;        // as the window labels the list
  const char* key;          // as the command-line tool names it
  std::size_t recordByte;   // byte of the record holding the code
  std::uint8_t firstCode;   // codes firstCode..lastCode are pieces of this part
  std::uint8_t lastCode;
  std::uint8_t noneCode;    // the code for "nothing worn"
  std::size_t firstName;    // equipment name table entry of list index 1

  // Entries of the part's list: "nothing" plus one per piece.
  constexpr std::size_t ListSize() const { return static_cast<std::size_t>(lastCode - firstCode) + 2; }
};

// The five costume parts share the code space 1..250 (1..5 their none codes);
// the weapon has its own, 1..100 with 0 for none.
inline constexpr std::array<EquipPartInfo, kEquipPartCount> kEquipParts = {{
    {EquipPart::Weapon, "ウェポン : ", "weapon", 24, 1, 100, 0, 0},
    {EquipPart::Head, "ヘッド : ", "head", 19, 6, 59, 1, 100},
    {EquipPart::Body, "ボディー : ", "body", 20, 60, 129, 2, 154},
    {EquipPart::Waist, "ウエスト : ", "waist", 21, 130, 173, 3, 224},
    {EquipPart::Leg, "レッグ : ", "leg", 22, 174, 208, 4, 268},
    {EquipPart::Foot, "フット : ", "foot", 23, 209, 250, 5, 303},
}};

constexpr const EquipPartInfo& InfoOf(EquipPart p) { return kEquipParts[static_cast<std::size_t>(p)]; }
std::optional<EquipPart> EquipPartFromKey(std::string_view key);

std::uint8_t ReadEquipmentCode(ConstRecordSpan record, EquipPart part);
void WriteEquipmentCode(RecordSpan record, EquipPart part, std::uint8_t code);

// List index 1.. for a code of the part's range, 0 (nothing) for any other code.
std::size_t CodeToListIndex(EquipPart part, std::uint8_t code);
// The byte a list selection stores. Index 0 gives the none code only when the
// current code is one of the part's pieces: a code the list cannot show (a
// foreign none code, garbage) is kept as the game wrote it.
std::uint8_t CodeForListIndex(EquipPart part, std::size_t listIndex, std::uint8_t currentCode);
// Whether a code may be stored for the part: one of its pieces, or its none code.
bool CodeAllowed(EquipPart part, int code);

}  // namespace kestrow
