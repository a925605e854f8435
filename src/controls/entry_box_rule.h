#pragma once
// The change rule shared by the window's five numeric entry boxes: every text
// becomes a plain number no larger than the box's maximum.

#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "fields/inventory.h"
#include "fields/progress.h"

namespace kestrow::gui {

// The boxes, by the Tag that tells the shared handlers apart.
enum EntryBox : int { kMoneyBox = 0, kHoursBox = 1, kMinutesBox = 2, kActionsBox = 3, kBulkCountBox = 4 };
inline constexpr std::size_t kEntryBoxCount = 5;

constexpr int DigitCount(std::uint32_t value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// The largest count the bulk box may set, over every category.
constexpr std::uint32_t MaxBulkCount() {
  std::uint32_t most = 0;
  for (const InventoryCategory& c : kCategories) most = std::max(most, c.maxTyped);
  return most;
}

// Characters the user may type into each box: the digits of its largest value.
inline constexpr std::array<int, kEntryBoxCount> kEntryBoxTypingLimit = {
    DigitCount(kMaxMoney), DigitCount(kMaxHours), DigitCount(kMaxMinutes), DigitCount(kMaxActions),
    DigitCount(MaxBulkCount())};

// The largest value of a box; the bulk count follows the shown inventory category.
std::uint32_t EntryBoxMaximum(int tag, std::size_t category);

// The text the box shows after its change rule has run on `text`.
QString EntryBoxText(int tag, const QString& text, std::size_t category);

}  // namespace kestrow::gui
