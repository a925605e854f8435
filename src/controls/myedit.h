#pragma once
// TMyEdit, the numeric entry box: a one-line edit that takes digits only, whether typed
// or pasted, and shows its text right-aligned. Text set by the program is not
// filtered; the window's change handler brings it into range. Keys are taken
// as the home platform's edit control takes them (controls/edit_keys.h). The
// value grids edit their cells in one too.

#include <QLineEdit>

namespace kestrow::gui {

class DigitsValidator;

class TMyEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TMyEdit(QWidget* parent = nullptr);

  // How many characters the user may type. Unlike QLineEdit::maxLength it
  // does not cut text set by the program: a stored 150 must reach the change
  // handler whole to be shown as 99, not as 15.
  void setTypingLimit(int characters);
  int typingLimit() const;

  // Pastes the clipboard's digits, cut to what the typing limit leaves room
  // for; the paste keys and the context menu's Paste come here.
  void pasteFitting();

 Q_SIGNALS:
  void doubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  DigitsValidator* validator_;
};

}  // namespace kestrow::gui
