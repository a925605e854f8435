#pragma once
// Lets only decimal digits into a line edit, typed or pasted, and no more of
// them than the limit. Text the program puts in with setText() is never
// validated by QLineEdit, so a stored value longer than the limit can still be
// shown; the user may then shorten it but not lengthen it.

#include <QValidator>

namespace kestrow::gui {

class DigitsValidator : public QValidator {
  Q_OBJECT
 public:
  explicit DigitsValidator(int limit, QObject* parent = nullptr);

  int limit() const { return limit_; }
  void setLimit(int limit);
  // The text now in the edit box is `length` characters long: edits may keep it
  // that long (but no longer) until it has been shortened below the limit.
  void allowCurrentLength(int length);

  State validate(QString& input, int& pos) const override;

 private:
  int limit_;
  mutable int allowed_;
};

// True when text is empty or holds only the digits 0-9.
bool IsDigitsOnly(const QString& text);

}  // namespace kestrow::gui
