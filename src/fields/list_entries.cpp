#include "fields/list_entries.h"

#include "fields/display_names.h"

namespace kestrow {

namespace {

std::string Numbered(std::size_t number, std::size_t width, const std::string& name) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits + " : " + name;
}

}  // namespace

std::string CharacterListEntry(int character) {
  return Numbered(static_cast<std::size_t>(character), 2, CharacterName(character));
}

std::string EquipmentListEntry(EquipPart part, std::size_t listIndex) {
  const EquipPartInfo& info = InfoOf(part);
  return Numbered(listIndex, 3, EquipmentName(static_cast<int>(info.firstName + listIndex - 1)));
}

}  // namespace kestrow
