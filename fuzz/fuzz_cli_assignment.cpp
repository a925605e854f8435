// Fuzz target: arbitrary text as a KEY=VALUE assignment of kestrow-save, and
// as name text. Input: byte 0 picks the slot (bit 0) and whether "name=" is
// put in front (bit 1); the rest is the text. Checks:
// - the parser answers every text with exactly one of an assignment and an
//   error, and the error is printable (valid UTF-8, no control characters);
// - a parsed assignment is within its field's range, changes only its slot,
//   and reads back as the parsed value;
// - the full-width mapping gives valid UTF-8, is idempotent, and every
//   character it yields that a name can hold maps to a code and back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/assignment.h"
#include "fields/inventory.h"
#include "fields/full_width.h"
#include "fields/name_table.h"

namespace kestrow::fuzz {
namespace {

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "fuzz_cli_assignment.cpp:%d: invariant does not hold: %s\n", line, what);
  std::abort();
}
#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) Fail(#cond, __LINE__); \
  } while (0)

bool Printable(std::string_view text) {
  if (!IsValidUtf8(text)) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

const SaveImage& StartImage() {
  static const SaveImage image = [] {
    SaveImage img;
    std::uint32_t x = 0x2545F491u;
    auto next = [&] {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      return static_cast<std::uint8_t>(x >> 7);
    };
    for (auto& b : img.header) b = next();
    for (auto& b : img.common) b = next();
    for (auto& b : img.slots) b = next();
    return img;
  }();
  return image;
}

void CheckApplied(const cli::Assignment& a, const SaveImage& image, std::size_t slot, const CompletionFlags& flags) {
  const ConstSlotSpan s = image.Slot(slot);
  if (const auto* m = std::get_if<cli::SetScalar>(&a)) {
    FUZZ_CHECK(m->value <= FieldOf(m->field).maxTyped && ReadScalar(s, m->field) == m->value);
  } else if (const auto* n = std::get_if<cli::SetHeroName>(&a)) {
    for (const int index : n->indices) FUZZ_CHECK(index >= 0 && index <= kNameCharCount);
    FUZZ_CHECK(ReadHeroName(s) == n->indices);
  } else if (const auto* p = std::get_if<cli::SetParty>(&a)) {
    FUZZ_CHECK(ReadParty(s) == p->members);
  } else if (const auto* st = std::get_if<cli::SetStatus>(&a)) {
    FUZZ_CHECK(st->character < kCharacterCount && st->value <= FieldOf(st->status).Max());
    FUZZ_CHECK(ReadStatus(CharacterRecord(s, st->character), st->status) == st->value);
  } else if (const auto* e = std::get_if<cli::SetEquipment>(&a)) {
    FUZZ_CHECK(e->character < kCharacterCount && CodeAllowed(e->part, e->code));
    FUZZ_CHECK(ReadEquipmentCode(CharacterRecord(s, e->character), e->part) == e->code);
  } else if (const auto* c = std::get_if<cli::SetCount>(&a)) {
    FUZZ_CHECK(c->category < kCategoryCount && c->count <= kCategories[c->category].maxTyped);
    const std::vector<std::uint32_t> counts = ReadCounts(s, c->category);
    if (c->entry) {
      FUZZ_CHECK(*c->entry < counts.size() && counts[*c->entry] == c->count);
    } else {
      FUZZ_CHECK(std::all_of(counts.begin(), counts.end(), [&](std::uint32_t v) { return v == c->count; }));
    }
  } else if (const auto* k = std::get_if<cli::SetSkills>(&a)) {
    FUZZ_CHECK(k->character < kCharacterCount);
  } else if (const auto* f = std::get_if<cli::SetCompletion>(&a)) {
    FUZZ_CHECK(f->flags.Any());
    FUZZ_CHECK((!f->flags.units || flags.units) && (!f->flags.costumes || flags.costumes) &&
               (!f->flags.events || flags.events) && (!f->flags.skills || flags.skills));
  }
}

void CheckAssignment(std::string_view text, std::size_t slot) {
  const cli::ParsedAssignment parsed = cli::ParseAssignment(text);
  FUZZ_CHECK(parsed.assignment.has_value() == parsed.error.empty());
  FUZZ_CHECK(Printable(parsed.error));
  const std::string shown = cli::Printable(text);
  FUZZ_CHECK(Printable(shown));
  if (Printable(text)) FUZZ_CHECK(shown == text);
  if (!parsed.assignment) return;

  SaveImage image = StartImage();
  CompletionFlags flags;
  cli::ApplyAssignment(*parsed.assignment, image, slot, flags);
  const SaveImage& start = StartImage();
  FUZZ_CHECK(image.header == start.header && image.common == start.common);  // flags are only collected
  const std::size_t other = 1 - slot;
  FUZZ_CHECK(std::equal(image.Slot(other).begin(), image.Slot(other).end(), start.Slot(other).begin()));
  CheckApplied(*parsed.assignment, image, slot, flags);
}

void CheckNameText(std::string_view text) {
  std::string joined;
  for (const std::string_view piece : SplitUtf8(text)) {
    FUZZ_CHECK(!piece.empty());
    joined += piece;
  }
  FUZZ_CHECK(joined == text);

  const std::string wide = ToFullWidth(text);
  FUZZ_CHECK(IsValidUtf8(wide));
  FUZZ_CHECK(ToFullWidth(wide) == wide);
  for (const std::string_view ch : SplitUtf8(wide)) {
    const int index = CharToIndex(ch);
    FUZZ_CHECK(index >= 0 && index <= kNameCharCount);
    if (index == 0) continue;
    FUZZ_CHECK(CharToIndex(IndexToChar(index)) == index);
    FUZZ_CHECK(CodeToIndex(IndexToCode(index)) == index);
  }
}

}  // namespace
}  // namespace kestrow::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t slot = data[0] & 1;
  std::string text = (data[0] & 2) ? "name=" : "";
  text.append(reinterpret_cast<const char*>(data + 1), size - 1);
  kestrow::fuzz::CheckAssignment(text, slot);
  kestrow::fuzz::CheckNameText(std::string_view(text).substr((data[0] & 2) ? 5 : 0));
  return 0;
}
