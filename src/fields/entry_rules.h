#pragma once
// How the editors read numbers from the texts of their boxes and cells, and
// bring what the user typed into range: the rules behind the window's numeric
// entry boxes, its value grids and the rename dialog's code boxes, for every
// front end alike.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fields/progress.h"

namespace kestrow {

// A signed 32-bit decimal (blanks around it and a sign allowed), or 0 when the
// text is empty or no such number.
std::int32_t TextToInt(std::string_view text);

// Digits of the decimal form of value: how many a user needs to type it.
int DecimalDigits(std::uint32_t value);

// The five numeric entry boxes, by the Tag that tells the shared handlers apart:
// one per scalar field, in its table's order, then the bulk count.
enum EntryBox : int {
  kMoneyBox = static_cast<int>(Scalar::Money),
  kHoursBox = static_cast<int>(Scalar::Hours),
  kMinutesBox = static_cast<int>(Scalar::Minutes),
  kActionsBox = static_cast<int>(Scalar::Actions),
  kBulkCountBox = static_cast<int>(kScalarCount),
};
inline constexpr std::size_t kEntryBoxCount = kScalarCount + 1;

// The largest value of a box; the bulk count follows the shown inventory category.
std::uint32_t EntryBoxMaximum(int tag, std::size_t category);
// Characters the user may type into a box: enough for its largest maximum.
int EntryBoxTypingLimit(int tag);
// The number a box shows after its change rule has run on `text`.
std::int64_t EntryBoxValue(int tag, std::string_view text, std::size_t category);

// A finished grid cell: negative numbers and text that is no number become 0,
// numbers above the row's maximum the maximum.
std::uint32_t ClampCellText(std::string_view text, std::uint32_t maximum);

// What a numeric box or cell takes of typed or pasted text: its digits, with
// full-width digits (what a Japanese input method commits, which a page
// cannot switch off as the window does) read as digits and the line ends a
// copied cell carries dropped. Anything else refuses the whole text.
std::optional<std::string> TypedDigits(std::string_view utf8);

// A rename dialog code box: a name index, at most the last of the table.
int NameCodeValue(std::string_view text);

}  // namespace kestrow
