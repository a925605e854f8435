// TMyEdit, the numeric entry box.
#include "controls/myedit.h"

#include "controls/digits_validator.h"
#include "controls/edit_keys.h"

namespace kestrow::gui {

TMyEdit::TMyEdit(QWidget* parent) : QLineEdit(parent), validator_(new DigitsValidator(32767, this)) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Keystrokes must arrive as plain digits, never as input-method compositions.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setValidator(validator_);
  UseHomeEditKeys(this, [this] { pasteFitting(); });
}

// As an edit control with a length limit takes a paste: as many of the
// clipboard's first characters as fit. A paste holding anything but digits
// is refused whole by the validator; the home platform's control would let it
// in and the box would then show 0, which loses the value for a slip.
void TMyEdit::pasteFitting() {
  QString text = ClipboardLine();
  // No text on the clipboard: nothing to paste, and the value stays.
  if (text.isEmpty()) return;
  if (IsDigitsOnly(text)) {
    const int kept = static_cast<int>(this->text().size() - selectedText().size());
    text.truncate(validator_->room(kept));
  }
  insert(text);
}

void TMyEdit::setTypingLimit(int characters) { validator_->setLimit(characters); }

int TMyEdit::typingLimit() const { return validator_->limit(); }

void TMyEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  Q_EMIT doubleClicked();
}

}  // namespace kestrow::gui
