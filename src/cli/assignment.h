#pragma once
// One KEY=VALUE edit of the command-line tool: parsed and checked first, applied
// to a slot of the image afterwards. Parsing knows every range, so a parsed
// assignment always applies; a command can check all of its assignments before
// it touches anything.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/hero_name.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "format/save_image.h"

namespace kestrow::cli {

struct SetScalar {
  Scalar field;
  std::uint32_t value;
};
struct SetHeroName {
  HeroName indices;
};
struct SetParty {
  PartyMembers members;
};
struct SetStatus {
  std::size_t character;
  Status status;
  std::uint32_t value;
};
struct SetEquipment {
  std::size_t character;
  EquipPart part;
  std::uint8_t code;
};
struct SetCount {
  std::size_t category;
  std::optional<std::size_t> entry;  // none: every entry of the category
  std::uint32_t count;
};
struct SetSkills {
  std::size_t character;
  SkillOperation operation;
};
struct SetCompletion {
  CompletionFlags flags;
};

using Assignment =
    std::variant<SetScalar, SetHeroName, SetParty, SetStatus, SetEquipment, SetCount, SetSkills, SetCompletion>;

struct ParsedAssignment {
  std::optional<Assignment> assignment;  // set exactly when error is empty
  std::string error;                     // why the text is not a valid assignment
};

// Accepts exactly the forms the tool documents; numbers are plain decimal
// digits. Any input, including invalid UTF-8, gives a result, never a crash.
ParsedAssignment ParseAssignment(std::string_view text);

// Edits slot `slot` of the image. Completion flags are only collected into
// `flags`: like the editor, the tool sets their bytes after every other edit,
// just before saving (ApplyCompletionFlags).
void ApplyAssignment(const Assignment& assignment, SaveImage& image, std::size_t slot, CompletionFlags& flags);

// Parse and apply in one; the error text, empty when the assignment was applied.
std::string ApplyAssignmentText(std::string_view text, SaveImage& image, std::size_t slot,
                                CompletionFlags& flags);

// The text as it can be shown in a message: control characters and bytes that
// are not UTF-8 are written as \xNN, the rest as it is.
std::string Printable(std::string_view text);

}  // namespace kestrow::cli
