#include "controls/digits_validator.h"

#include <algorithm>

namespace kestrow::gui {

bool IsDigitsOnly(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

DigitsValidator::DigitsValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit), allowed_(limit) {}

void DigitsValidator::setLimit(int limit) {
  limit_ = limit;
  allowed_ = limit;
}

void DigitsValidator::allowCurrentLength(int length) { allowed_ = std::max(limit_, length); }

// Text that replaces everything is new text and gets the limit only; text
// joining what is kept may make it as long as it was allowed to be.
int DigitsValidator::room(int keptLength) const {
  return std::max(0, (keptLength == 0 ? limit_ : allowed_) - keptLength);
}

QValidator::State DigitsValidator::validate(QString& input, int&) const {
  if (!IsDigitsOnly(input) || input.size() > allowed_) return Invalid;
  allowed_ = std::max(limit_, std::min(allowed_, static_cast<int>(input.size())));
  return Acceptable;
}

}  // namespace kestrow::gui
