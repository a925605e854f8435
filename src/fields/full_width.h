#pragma once
// Our own counterpart of the Windows full-width mapping (LCMapString with
// LCMAP_FULLWIDTH under code page 932), so that a typed name maps alike on
// every platform before its characters are looked up in the name table.

#include <string>
#include <string_view>

namespace kestrow {

// Half-width forms to full-width: ASCII 0x20..0x7E (space to U+3000) and
// half-width katakana (with a following sound mark combined where a combined
// form exists). Everything else passes unchanged. Invalid UTF-8 bytes become
// U+FFFD. Afterwards every character of a name counts as one two-byte position.
std::string ToFullWidth(std::string_view utf8);

}  // namespace kestrow
