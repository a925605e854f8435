#include "fields/skills.h"

#include <algorithm>

namespace kestrow {

SkillSpan SkillRecord(SlotSpan slot, std::size_t character) {
  return RecordAt<kSkillRecordSize>(slot, kSkillRecordsOffset, character);
}
ConstSkillSpan SkillRecord(ConstSlotSpan slot, std::size_t character) {
  return RecordAt<kSkillRecordSize>(slot, kSkillRecordsOffset, character);
}

std::optional<SkillOperation> SkillOperationFromKey(std::string_view key) {
  if (key == "master") return SkillOperation::MasterAcquired;
  if (key == "learn-all") return SkillOperation::LearnAll;
  if (key == "forget") return SkillOperation::ForgetAll;
  return std::nullopt;
}

// Byte 15 lies between the two runs and is never written.
void ApplySkillOperation(SkillSpan record, SkillOperation op) {
  auto acquired = record.subspan<kAcquiredOffset, kAcquiredSize>();
  auto mastery = record.subspan<kMasteryOffset, kMasterySize>();
  if (op == SkillOperation::LearnAll) std::fill(acquired.begin(), acquired.end(), std::uint8_t{0xFF});
  if (op == SkillOperation::ForgetAll) std::fill(acquired.begin(), acquired.end(), std::uint8_t{0});
  std::fill(mastery.begin(), mastery.end(), std::uint8_t{0});
}

}  // namespace kestrow
