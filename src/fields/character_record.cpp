#include "fields/character_record.h"

#include "fields/keyed_table.h"
#include "format/bit_field.h"

namespace kestrow {

RecordSpan CharacterRecord(SlotSpan slot, std::size_t character) {
  return RecordAt<kCharacterRecordSize>(slot, kCharacterRecordsOffset, character);
}
ConstRecordSpan CharacterRecord(ConstSlotSpan slot, std::size_t character) {
  return RecordAt<kCharacterRecordSize>(slot, kCharacterRecordsOffset, character);
}

std::optional<Status> StatusFromKey(std::string_view key) { return IdOfKey(kStatusFields, key, &StatusField::status); }

std::uint32_t ReadStatus(ConstRecordSpan record, Status s) {
  const StatusField& f = FieldOf(s);
  return ReadBits(record, f.bit, f.width);
}

void WriteStatus(RecordSpan record, Status s, std::uint32_t value) {
  const StatusField& f = FieldOf(s);
  WriteBits(record, f.bit, f.width, value);
}

StatusValues ReadStatuses(ConstRecordSpan record) {
  StatusValues values{};
  for (std::size_t i = 0; i < kStatusCount; ++i) values[i] = ReadStatus(record, kStatusFields[i].status);
  return values;
}

void WriteStatuses(RecordSpan record, const StatusValues& values) {
  for (std::size_t i = 0; i < kStatusCount; ++i) WriteStatus(record, kStatusFields[i].status, values[i]);
}

std::optional<EquipPart> EquipPartFromKey(std::string_view key) {
  return IdOfKey(kEquipParts, key, &EquipPartInfo::part);
}

std::uint8_t ReadEquipmentCode(ConstRecordSpan record, EquipPart part) { return record[InfoOf(part).recordByte]; }

void WriteEquipmentCode(RecordSpan record, EquipPart part, std::uint8_t code) {
  record[InfoOf(part).recordByte] = code;
}

namespace {
bool InRange(const EquipPartInfo& info, int code) { return code >= info.firstCode && code <= info.lastCode; }
}  // namespace

std::size_t CodeToListIndex(EquipPart part, std::uint8_t code) {
  const EquipPartInfo& info = InfoOf(part);
  return InRange(info, code) ? static_cast<std::size_t>(code - info.firstCode) + 1 : 0;
}

std::uint8_t CodeForListIndex(EquipPart part, std::size_t listIndex, std::uint8_t currentCode) {
  const EquipPartInfo& info = InfoOf(part);
  if (listIndex != 0) return static_cast<std::uint8_t>(listIndex + info.firstCode - 1);
  return InRange(info, currentCode) ? info.noneCode : currentCode;
}

bool CodeAllowed(EquipPart part, int code) {
  const EquipPartInfo& info = InfoOf(part);
  return InRange(info, code) || code == info.noneCode;
}

}  // namespace kestrow
