#pragma once
// What each editor of a slot shows and how it commits what the user left in
// its controls, for the window and the browser edition alike. A front end
// keeps the shown values in its controls, as texts; a commit reads them as
// numbers (TextToInt: a text that is no number is 0), stores the low bits
// each field holds, and changes no byte outside the editor's fields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fields/character_record.h"
#include "fields/hero_name.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "format/slot_map.h"

namespace kestrow {

// --- Character: status, equipment, skills ------------------------------------------
struct CharacterShown {
  StatusValues statuses;                               // as stored
  std::array<std::size_t, kEquipPartCount> equipment;  // list index of each part
};
CharacterShown ShowCharacter(ConstSlotSpan slot, std::size_t character);

struct CharacterEntries {
  std::array<std::string, kStatusCount> statuses;  // the grid's cell texts
  std::array<int, kEquipPartCount> equipment;      // selected list indices; none selected (-1) counts as 0
  std::optional<SkillOperation> skills;            // applied after the status and equipment
};
void CommitCharacter(SlotSpan slot, std::size_t character, const CharacterEntries& entries);

// The skill operation a choice names: 1..3 as SkillOperation numbers them, anything else none.
std::optional<SkillOperation> SkillOperationChoice(int choice);

// --- Inventory: the owned counts of one category --------------------------------------
// As stored: a count above what a user may type is shown whole.
std::vector<std::uint32_t> ShowCounts(ConstSlotSpan slot, std::size_t category);
// cells: the grid's texts, one per entry; entries without a text keep their count.
void CommitCounts(SlotSpan slot, std::size_t category, std::span<const std::string> cells);

// --- Money, play time, action count, hero name, party -------------------------------
struct ProgressShown {
  // In kScalarFields' order, each brought down to the most a user may enter,
  // as its box would bring it: a stored 120 hours is shown, and so saved, as 99.
  std::array<std::uint32_t, kScalarCount> scalars;
  HeroName heroName;
  std::string heroNameText;
  PartyMembers party;
};
ProgressShown ShowProgress(ConstSlotSpan slot);

struct ProgressEntries {
  std::array<std::string, kScalarCount> scalars;  // the boxes' texts, in kScalarFields' order
  HeroName heroName;                              // the indices; never the name box's text
  PartyMembers party;
};
void CommitProgress(SlotSpan slot, const ProgressEntries& entries);

}  // namespace kestrow
