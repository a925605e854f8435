#pragma once
// The mouse wheel turns only the control that has the keyboard focus. Qt sends
// the wheel to whatever lies under the pointer, so resting the mouse over an
// equipment list and scrolling would change a choice nobody made, and the
// next save would keep it.

#include <QObject>

class QWidget;

namespace kestrow::gui {

// Watches every wheel event of `window`'s controls (install it on the
// application: the grids make their cell editors as they go). A drop-down
// list, a list, a grid, a spin box or a tab bar that does not have the focus
// gets none, nor does the wheel give any of them the focus; everything else,
// and the open drop-down of a list, is untouched.
class FocusWheelFilter : public QObject {
  Q_OBJECT
 public:
  explicit FocusWheelFilter(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

}  // namespace kestrow::gui
