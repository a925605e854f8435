#include "fields/display_names.h"

namespace kestrow {

std::string CharacterName(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kCharacterNameCount) return {};
  return detail::kCharacterNames[static_cast<std::size_t>(index)];
}

std::string EquipmentName(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kEquipmentNameCount) return "（装備無し）";
  return detail::kEquipmentNames[static_cast<std::size_t>(index)];
}

}  // namespace kestrow
