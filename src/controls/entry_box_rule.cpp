#include "controls/entry_box_rule.h"

#include "controls/numeric_text.h"
#include "fields/inventory.h"
#include "fields/progress.h"

namespace kestrow::gui {

std::uint32_t EntryBoxMaximum(int tag, std::size_t category) {
  switch (tag) {
    case kMoneyBox: return kMaxMoney;
    case kHoursBox: return kMaxHours;
    case kMinutesBox: return kMaxMinutes;
    case kBulkCountBox:
      return category < kCategoryCount ? kCategories[category].maxTyped : kCategories[0].maxTyped;
    default: return kMaxActions;
  }
}

QString EntryBoxText(int tag, const QString& text, std::size_t category) {
  std::int64_t value = TextToInt(text);
  // Ten digits are more than a 32-bit number may hold, or very nearly: the
  // user (or the save) meant a large amount, so give the most allowed.
  if (tag == kMoneyBox && value == 0 && text.size() == kEntryBoxTypingLimit[kMoneyBox]) value = kMaxMoney;
  const std::int64_t maximum = EntryBoxMaximum(tag, category);
  if (value > maximum) value = maximum;
  return QString::number(value);
}

}  // namespace kestrow::gui
