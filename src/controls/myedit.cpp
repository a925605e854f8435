#include "controls/myedit.h"

#include "controls/digits_validator.h"

namespace kestrow::gui {

TMyEdit::TMyEdit(QWidget* parent) : QLineEdit(parent), validator_(new DigitsValidator(32767, this)) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Keystrokes must arrive as plain digits, never as input-method compositions.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setValidator(validator_);
}

void TMyEdit::setTypingLimit(int characters) { validator_->setLimit(characters); }

int TMyEdit::typingLimit() const { return validator_->limit(); }

void TMyEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  Q_EMIT doubleClicked();
}

}  // namespace kestrow::gui
