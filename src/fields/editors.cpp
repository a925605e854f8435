#include "fields/editors.h"

#include <algorithm>

#include "fields/entry_rules.h"
#include "fields/inventory.h"

namespace kestrow {

namespace {
std::uint32_t NumberIn(const std::string& text) { return static_cast<std::uint32_t>(TextToInt(text)); }
}  // namespace

CharacterShown ShowCharacter(ConstSlotSpan slot, std::size_t character) {
  const ConstRecordSpan record = CharacterRecord(slot, character);
  CharacterShown shown{ReadStatuses(record), {}};
  for (std::size_t p = 0; p < kEquipPartCount; ++p) {
    const EquipPart part = kEquipParts[p].part;
    shown.equipment[p] = CodeToListIndex(part, ReadEquipmentCode(record, part));
  }
  return shown;
}

void CommitCharacter(SlotSpan slot, std::size_t character, const CharacterEntries& entries) {
  const RecordSpan record = CharacterRecord(slot, character);
  StatusValues values{};
  for (std::size_t i = 0; i < kStatusCount; ++i) values[i] = NumberIn(entries.statuses[i]);
  WriteStatuses(record, values);
  for (std::size_t p = 0; p < kEquipPartCount; ++p) {
    const EquipPart part = kEquipParts[p].part;
    const auto index = static_cast<std::size_t>(std::max(0, entries.equipment[p]));
    WriteEquipmentCode(record, part, CodeForListIndex(part, index, ReadEquipmentCode(record, part)));
  }
  if (entries.skills) ApplySkillOperation(SkillRecord(slot, character), *entries.skills);
}

std::optional<SkillOperation> SkillOperationChoice(int choice) {
  if (choice < static_cast<int>(SkillOperation::MasterAcquired) || choice > static_cast<int>(SkillOperation::ForgetAll))
    return std::nullopt;
  return static_cast<SkillOperation>(choice);
}

std::vector<std::uint32_t> ShowCounts(ConstSlotSpan slot, std::size_t category) { return ReadCounts(slot, category); }

void CommitCounts(SlotSpan slot, std::size_t category, std::span<const std::string> cells) {
  std::vector<std::uint32_t> counts = ReadCounts(slot, category);
  for (std::size_t j = 0; j < counts.size() && j < cells.size(); ++j) counts[j] = NumberIn(cells[j]);
  WriteCounts(slot, category, counts);
}

ProgressShown ShowProgress(ConstSlotSpan slot) {
  ProgressShown shown{};
  for (std::size_t i = 0; i < kScalarCount; ++i) {
    const ScalarField& f = kScalarFields[i];
    shown.scalars[i] = std::min(ReadScalar(slot, f.scalar), f.maxTyped);
  }
  shown.heroName = ReadHeroName(slot);
  shown.heroNameText = HeroNameText(shown.heroName);
  shown.party = ReadParty(slot);
  return shown;
}

void CommitProgress(SlotSpan slot, const ProgressEntries& entries) {
  for (std::size_t i = 0; i < kScalarCount; ++i)
    WriteScalar(slot, kScalarFields[i].scalar, NumberIn(entries.scalars[i]));
  WriteHeroName(slot, entries.heroName);
  WriteParty(slot, entries.party);
}

}  // namespace kestrow
