#pragma once
// The hero name as the user types it: how much text fits, and which name
// indices a typed text gives. The rename dialogs of both front ends use these.

#include <string_view>

#include "fields/hero_name.h"

namespace kestrow {

// The name text holds what six two-byte characters take in Shift_JIS.
inline constexpr int kNameTextByteLimit = 2 * kHeroNameLength;

// Shift_JIS bytes of a UTF-8 text: ASCII and half-width katakana take one,
// everything else two. A character Shift_JIS cannot hold also counts as two:
// it is dropped on conversion anyway, and two keeps six of anything within
// the limit.
int ShiftJisLength(std::string_view utf8);

// After the full-width mapping every character is one name position; only the
// first six count, and one outside the table is an empty position.
HeroName HeroNameFromText(std::string_view utf8);

}  // namespace kestrow
