#pragma once
// The entries of the window's drop-down lists, as both front ends show them:
// a character as "07 : name", an equipment piece as "012 : name".

#include <cstddef>
#include <string>

#include "fields/character_record.h"

namespace kestrow {

// Character 0..20 as the character selector lists it.
std::string CharacterListEntry(int character);
// Entry listIndex (1..ListSize()-1) of a part's list; entry 0, "nothing
// worn", is the front end's own words.
std::string EquipmentListEntry(EquipPart part, std::size_t listIndex);

}  // namespace kestrow
