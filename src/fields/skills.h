#pragma once
// The 48-byte skill record (15 acquired-skill bytes, one byte the editor never
// touches, 32 mastery bytes) and its three bulk operations.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fields/character_record.h"
#include "format/slot_map.h"

namespace kestrow {

inline constexpr std::size_t kAcquiredOffset = 0;  // 15 bytes
inline constexpr std::size_t kAcquiredSize = 15;
inline constexpr std::size_t kMasteryOffset = 16;  // 32 bytes; byte 15 lies between
inline constexpr std::size_t kMasterySize = 32;
static_assert(kMasteryOffset + kMasterySize == kSkillRecordSize);

using SkillSpan = std::span<std::uint8_t, kSkillRecordSize>;
using ConstSkillSpan = std::span<const std::uint8_t, kSkillRecordSize>;
SkillSpan SkillRecord(SlotSpan slot, std::size_t character);
ConstSkillSpan SkillRecord(ConstSlotSpan slot, std::size_t character);

enum class SkillOperation {
  MasterAcquired = 1,  // "取得済みのスキルのみ全てマスター": mastery bytes 0
  LearnAll = 2,        // "全スキル取得＆全てマスター": acquired 0xFF, mastery 0
  ForgetAll = 3,       // "スキルを全て忘れる": acquired 0, mastery 0
};
std::optional<SkillOperation> SkillOperationFromKey(std::string_view key);  // master, learn-all, forget

void ApplySkillOperation(SkillSpan record, SkillOperation op);

}  // namespace kestrow
