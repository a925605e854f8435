#include "fields/entry_rules.h"

#include <algorithm>
#include <charconv>

#include "fields/inventory.h"
#include "fields/name_table.h"

namespace kestrow {

std::int32_t TextToInt(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty() ? value : 0;
}

int DecimalDigits(std::uint32_t value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

std::uint32_t EntryBoxMaximum(int tag, std::size_t category) {
  if (tag >= 0 && tag < static_cast<int>(kScalarCount)) return kScalarFields[static_cast<std::size_t>(tag)].maxTyped;
  if (tag == kBulkCountBox) return category < kCategoryCount ? kCategories[category].maxTyped : kCategories[0].maxTyped;
  return FieldOf(Scalar::Actions).maxTyped;
}

int EntryBoxTypingLimit(int tag) {
  std::uint32_t widest = 0;
  for (std::size_t c = 0; c < kCategoryCount; ++c) widest = std::max(widest, EntryBoxMaximum(tag, c));
  return DecimalDigits(widest);
}

std::int64_t EntryBoxValue(int tag, std::string_view text, std::size_t category) {
  std::int64_t value = TextToInt(text);
  // As many digits as the money box takes are more than a 32-bit number may
  // hold, or very nearly: the user (or the save) meant a large amount, so
  // give the most allowed.
  if (tag == kMoneyBox && value == 0 && static_cast<int>(text.size()) == EntryBoxTypingLimit(kMoneyBox))
    value = FieldOf(Scalar::Money).maxTyped;
  const std::int64_t maximum = EntryBoxMaximum(tag, category);
  if (value > maximum) value = maximum;
  // The boxes have no lower limit; a sign cannot be typed into them.
  return value;
}

std::uint32_t ClampCellText(std::string_view text, std::uint32_t maximum) {
  const std::int32_t value = TextToInt(text);
  if (value < 0) return 0;
  return std::min(static_cast<std::uint32_t>(value), maximum);
}

std::optional<std::string> TypedDigits(std::string_view utf8) {
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r')) utf8.remove_suffix(1);
  std::string digits;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= '0' && c <= '9') {
      digits += static_cast<char>(c);
      ++i;
      continue;
    }
    // U+FF10..U+FF19, FULLWIDTH DIGIT ZERO..NINE: EF BC 90..99.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
    if (i + 2 < utf8.size() && c == 0xEF && byte(1) == 0xBC && byte(2) >= 0x90 && byte(2) <= 0x99) {
      digits += static_cast<char>('0' + (byte(2) - 0x90));
      i += 3;
      continue;
    }
    return std::nullopt;
  }
  return digits;
}

int NameCodeValue(std::string_view text) { return std::min<int>(TextToInt(text), kNameCharCount); }

}  // namespace kestrow
