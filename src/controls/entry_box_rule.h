#pragma once
// The change rule shared by the window's five numeric entry boxes: every text
// becomes a plain number no larger than the box's maximum.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrow::gui {

// The boxes, by the Tag that tells the shared handlers apart.
enum EntryBox : int { kMoneyBox = 0, kHoursBox = 1, kMinutesBox = 2, kActionsBox = 3, kBulkCountBox = 4 };
inline constexpr std::size_t kEntryBoxCount = 5;

// Characters the user may type into each box.
inline constexpr std::array<int, kEntryBoxCount> kEntryBoxTypingLimit = {10, 2, 2, 3, 2};

// The largest value of a box; the bulk count follows the shown inventory category.
std::uint32_t EntryBoxMaximum(int tag, std::size_t category);

// The text the box shows after its change rule has run on `text`.
QString EntryBoxText(int tag, const QString& text, std::size_t category);

}  // namespace kestrow::gui
