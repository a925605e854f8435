#pragma once
// The 245 characters a hero name can hold, their Shift_JIS bytes and UTF-8
// forms, and the 11-bit character codes the save stores for them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

inline constexpr int kNameCharCount = 245;  // name indices 1..245; 0 is an empty position
inline constexpr int kHeroNameLength = 6;

struct NameChar {
  std::uint8_t lead;   // Shift_JIS lead byte
  std::uint8_t trail;  // Shift_JIS trail byte
  const char* utf8;    // the same character as UTF-8 (code page 932 mapping)
};

// Entry i-1 is name index i.
extern const std::array<NameChar, kNameCharCount> kNameChars;

// Code of a position: (lead & 7) * 256 + trail; 0 marks an empty position.
int CodeToIndex(int code);   // 0 -> 0; a code outside the table -> 1 (the full-width space)
int IndexToCode(int index);  // 0 -> 0; an index outside 1..245 -> 320 (the full-width space)
// The character of index 1..245 as UTF-8; empty for every other value.
std::string_view IndexToChar(int index);
// Index 1..245 of a two-byte Shift_JIS piece, 0 when it is not in the table.
int CharToIndex(std::uint8_t lead, std::uint8_t trail);
// Index 1..245 of one character given as UTF-8, 0 when it is not in the table.
// U+301C WAVE DASH and U+2212 MINUS SIGN, which input methods type for the
// table's ～ and －, are taken as those characters.
int CharToIndex(std::string_view utf8Char);

// Splits UTF-8 text into characters (code point sequences); invalid bytes are
// returned one at a time.
std::vector<std::string_view> SplitUtf8(std::string_view utf8);
bool IsValidUtf8(std::string_view utf8);
// The code point of one character as SplitUtf8 gives it; U+FFFD when the
// piece is not one well-formed character.
char32_t CodePointOf(std::string_view utf8Char);

}  // namespace kestrow
