#include "cli/assignment.h"

#include <cstdio>
#include <vector>

#include "fields/inventory.h"
#include "fields/full_width.h"
#include "fields/name_table.h"

namespace kestrow::cli {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Appending instead of `"\"" + s` sidesteps a false -Wrestrict of GCC 12.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(Printable(text)).push_back('"');
  return quoted;
}

// A plain decimal number 0..max: digits only, so no sign, blank, hex prefix
// or exponent, and never wrapped around on overflow.
bool ParseNumber(std::string_view digits, std::uint32_t max, std::string_view what, std::uint32_t& value,
                 std::string& error) {
  if (digits.empty()) {
    error = std::string(what) + ": a number is missing";
    return false;
  }
  std::uint64_t v = 0;
  bool tooLarge = false;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      error = std::string(what) + ": " + Quoted(digits) + " is not a plain decimal number";
      return false;
    }
    if (!tooLarge) {
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
      tooLarge = v > max;
    }
  }
  if (tooLarge) {
    error = std::string(what) + ": " + std::string(digits) + " is out of range 0.." + std::to_string(max);
    return false;
  }
  value = static_cast<std::uint32_t>(v);
  return true;
}

std::string CodePointText(std::string_view utf8Char) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(CodePointOf(utf8Char)));
  return buf;
}

std::string StatusKeyList() {
  std::string keys;
  for (const StatusField& f : kStatusFields) keys += (keys.empty() ? "" : ", ") + std::string(f.key);
  for (const EquipPartInfo& p : kEquipParts) keys += ", " + std::string(p.key);
  return keys;
}

bool ParseCharacter(std::string_view digits, std::size_t& character, std::string& error) {
  std::uint32_t c = 0;
  if (!ParseNumber(digits, kCharacterCount - 1, "character", c, error)) return false;
  character = c;
  return true;
}

ParsedAssignment Fail(std::string error) { return ParsedAssignment{std::nullopt, std::move(error)}; }
ParsedAssignment Ok(Assignment a) { return ParsedAssignment{std::move(a), {}}; }

ParsedAssignment ParseName(std::string_view value) {
  if (!IsValidUtf8(value)) return Fail("name: the text is not valid UTF-8");
  const std::string wide = ToFullWidth(value);
  const std::vector<std::string_view> chars = SplitUtf8(wide);
  for (const std::string_view ch : chars)
    if (CharToIndex(ch) == 0)
      return Fail("name: " + Quoted(ch) + " (" + CodePointText(ch) + ") is not a character a name can hold");
  if (chars.size() > static_cast<std::size_t>(kHeroNameLength))
    return Fail("name: " + std::to_string(chars.size()) + " characters, at most " +
                std::to_string(kHeroNameLength) + " fit");
  SetHeroName set{};
  for (std::size_t p = 0; p < chars.size(); ++p) set.indices[p] = CharToIndex(chars[p]);
  return Ok(set);
}

ParsedAssignment ParseNameCodes(std::string_view value) {
  const std::vector<std::string_view> parts = Split(value, ',');
  if (parts.size() != static_cast<std::size_t>(kHeroNameLength))
    return Fail("name.codes: exactly " + std::to_string(kHeroNameLength) + " name indices are needed, got " +
                std::to_string(parts.size()));
  SetHeroName set{};
  std::string error;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    std::uint32_t index = 0;
    if (!ParseNumber(parts[p], kNameCharCount, "name.codes", index, error)) return Fail(error);
    set.indices[p] = static_cast<int>(index);
  }
  return Ok(set);
}

ParsedAssignment ParseParty(std::string_view value) {
  SetParty set{};
  if (value.empty()) return Ok(set);  // nobody
  std::string error;
  for (const std::string_view part : Split(value, ',')) {
    std::uint32_t c = 0;
    if (!ParseNumber(part, kCharacterCount - 1, "party", c, error)) return Fail(error);
    set.members[c] = true;
  }
  return Ok(set);
}

ParsedAssignment ParseCompletion(std::string_view value) {
  if (value.empty()) return Fail("complete: name at least one of units, costumes, events, skills");
  SetCompletion set{};
  for (const std::string_view part : Split(value, ',')) {
    if (part == "units")
      set.flags.units = true;
    else if (part == "costumes")
      set.flags.costumes = true;
    else if (part == "events")
      set.flags.events = true;
    else if (part == "skills")
      set.flags.skills = true;
    else
      return Fail("complete: " + Quoted(part) + " is not one of units, costumes, events, skills");
  }
  return Ok(set);
}

ParsedAssignment ParseCharacterField(std::string_view key, std::string_view value) {
  const std::vector<std::string_view> parts = Split(key, '.');
  if (parts.size() != 3) return Fail(Quoted(key) + ": expected char.C.FIELD");
  std::size_t c = 0;
  std::string error;
  if (!ParseCharacter(parts[1], c, error)) return Fail(error);
  const std::string what = "char." + std::to_string(c) + "." + std::string(parts[2]);
  if (const auto status = StatusFromKey(parts[2])) {
    std::uint32_t v = 0;
    if (!ParseNumber(value, FieldOf(*status).Max(), what, v, error)) return Fail(error);
    return Ok(SetStatus{c, *status, v});
  }
  if (const auto part = EquipPartFromKey(parts[2])) {
    const EquipPartInfo& info = InfoOf(*part);
    std::uint32_t code = 0;
    if (!ParseNumber(value, 255, what, code, error)) return Fail(error);
    if (!CodeAllowed(*part, static_cast<int>(code)))
      return Fail(what + ": code " + std::to_string(code) + " is neither a " + info.key + " (" +
                  std::to_string(info.firstCode) + ".." + std::to_string(info.lastCode) + ") nor its none code " +
                  std::to_string(info.noneCode));
    return Ok(SetEquipment{c, *part, static_cast<std::uint8_t>(code)});
  }
  return Fail(Quoted(parts[2]) + " is not a character field (use " + StatusKeyList() + ")");
}

ParsedAssignment ParseCount(std::string_view key, std::string_view value) {
  const std::vector<std::string_view> parts = Split(key, '.');
  if (parts.size() != 3) return Fail(Quoted(key) + ": expected inv.CAT.J or inv.CAT.*");
  std::uint32_t category = 0;
  std::string error;
  if (!ParseNumber(parts[1], kCategoryCount - 1, "inventory category", category, error)) return Fail(error);
  const InventoryCategory& cat = kCategories[category];
  SetCount set{category, std::nullopt, 0};
  const std::string what = "inv." + std::to_string(category) + "." + std::string(parts[2]);
  if (parts[2] != "*") {
    std::uint32_t entry = 0;
    if (!ParseNumber(parts[2], static_cast<std::uint32_t>(cat.list.length - 1),
                     "entry of inventory category " + std::to_string(category), entry, error))
      return Fail(error);
    set.entry = entry;
  }
  if (!ParseNumber(value, cat.maxTyped, what, set.count, error)) return Fail(error);
  return Ok(set);
}

ParsedAssignment ParseSkills(std::string_view key, std::string_view value) {
  const std::vector<std::string_view> parts = Split(key, '.');
  if (parts.size() != 2) return Fail(Quoted(key) + ": expected skills.C");
  std::size_t c = 0;
  std::string error;
  if (!ParseCharacter(parts[1], c, error)) return Fail(error);
  const auto op = SkillOperationFromKey(value);
  if (!op) return Fail("skills." + std::to_string(c) + ": " + Quoted(value) + " is not master, learn-all or forget");
  return Ok(SetSkills{c, *op});
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  for (const std::string_view piece : SplitUtf8(text)) {
    const auto first = static_cast<unsigned char>(piece[0]);
    if ((piece.size() == 1 && (first < 0x20 || first == 0x7F)) || !IsValidUtf8(piece)) {
      for (const char c : piece) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += buf;
      }
    } else {
      out += piece;
    }
  }
  return out;
}

ParsedAssignment ParseAssignment(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) return Fail("not of the form KEY=VALUE");
  const std::string_view key = text.substr(0, eq);
  const std::string_view value = text.substr(eq + 1);
  std::string error;
  std::uint32_t v = 0;

  if (const auto scalar = ScalarFromKey(key)) {
    if (!ParseNumber(value, FieldOf(*scalar).maxTyped, key, v, error)) return Fail(error);
    return Ok(SetScalar{*scalar, v});
  }
  if (key == "name") return ParseName(value);
  if (key == "name.codes") return ParseNameCodes(value);
  if (key == "party") return ParseParty(value);
  if (key == "complete") return ParseCompletion(value);
  if (key.starts_with("char.")) return ParseCharacterField(key, value);
  if (key.starts_with("inv.")) return ParseCount(key, value);
  if (key.starts_with("skills.")) return ParseSkills(key, value);
  if (key.empty()) return Fail("the key before \"=\" is missing");
  return Fail(Quoted(key) + " is not a key kestrow-save knows");
}

void ApplyAssignment(const Assignment& assignment, SaveImage& image, std::size_t slot, CompletionFlags& flags) {
  const SlotSpan s = image.Slot(slot);
  std::visit(Overloaded{
                 [&](const SetScalar& a) { WriteScalar(s, a.field, a.value); },
                 [&](const SetHeroName& a) { WriteHeroName(s, a.indices); },
                 [&](const SetParty& a) { WriteParty(s, a.members); },
                 [&](const SetStatus& a) { WriteStatus(CharacterRecord(s, a.character), a.status, a.value); },
                 [&](const SetEquipment& a) { WriteEquipmentCode(CharacterRecord(s, a.character), a.part, a.code); },
                 [&](const SetCount& a) {
                   std::vector<std::uint32_t> counts = ReadCounts(s, a.category);
                   if (a.entry)
                     counts[*a.entry] = a.count;
                   else
                     counts.assign(counts.size(), a.count);
                   WriteCounts(s, a.category, counts);
                 },
                 [&](const SetSkills& a) { ApplySkillOperation(SkillRecord(s, a.character), a.operation); },
                 [&](const SetCompletion& a) {
                   flags.units = flags.units || a.flags.units;
                   flags.costumes = flags.costumes || a.flags.costumes;
                   flags.events = flags.events || a.flags.events;
                   flags.skills = flags.skills || a.flags.skills;
                 },
             },
             assignment);
}

std::string ApplyAssignmentText(std::string_view text, SaveImage& image, std::size_t slot, CompletionFlags& flags) {
  const ParsedAssignment parsed = ParseAssignment(text);
  if (!parsed.assignment) return parsed.error;
  ApplyAssignment(*parsed.assignment, image, slot, flags);
  return {};
}

}  // namespace kestrow::cli
