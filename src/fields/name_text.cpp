#include "fields/name_text.h"

#include <cstddef>
#include <string>

#include "fields/full_width.h"
#include "fields/name_table.h"

namespace kestrow {

namespace {

// The code point of one UTF-8 character as SplitUtf8 gives it; invalid bytes
// count as a character outside ASCII.
char32_t CodePoint(std::string_view c) {
  const auto b = static_cast<unsigned char>(c[0]);
  if (b < 0x80) return b;
  if (c.size() == 3 && (b & 0xF0) == 0xE0)
    return ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(c[1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(c[2]) & 0x3Fu);
  return 0xFFFD;
}

}  // namespace

int ShiftJisLength(std::string_view utf8) {
  int bytes = 0;
  for (const std::string_view c : SplitUtf8(utf8)) {
    const char32_t cp = CodePoint(c);
    bytes += (cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F)) ? 1 : 2;
  }
  return bytes;
}

HeroName HeroNameFromText(std::string_view utf8) {
  const std::string text = ToFullWidth(utf8);
  const auto chars = SplitUtf8(text);
  HeroName name{};
  for (std::size_t p = 0; p < name.size(); ++p) name[p] = p < chars.size() ? CharToIndex(chars[p]) : 0;
  return name;
}

}  // namespace kestrow
