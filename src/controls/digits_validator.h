#pragma once
// Lets only decimal digits into a line edit, typed or pasted, and no more of
// them than the limit. QLineEdit keeps text the program puts in with setText()
// even when it is refused here, so a stored value longer than the limit can
// still be shown; the user may then shorten it but not lengthen it. (So the
// validator never shortens a text itself: it would cut the program's too.)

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
  // How many characters may join the `keptLength` that an edit leaves.
  int room(int keptLength) const;

  State validate(QString& input, int& pos) const override;

 private:
  int limit_;
  mutable int allowed_;
};

// True when text is empty or holds only the digits 0-9.
bool IsDigitsOnly(const QString& text);

}  // namespace kestrow::gui
