#include "controls/focus_wheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QTabBar>
#include <QWidget>

namespace kestrow::gui {

namespace {

// Controls whose value or view the wheel changes. A scroll bar is not one of
// them: it belongs to its scroll area, which decides.
bool TurnsWithWheel(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w);
}

bool HasFocusWithin(const QWidget* w) {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == w || w->isAncestorOf(focus));
}

// Qt lets a drop-down list or a spin box take the focus from the wheel, before
// any filter sees the event; the home platform's controls take it only from
// a click or the keyboard.
void NoWheelFocus(QWidget* w) {
  if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
}

}  // namespace

FocusWheelFilter::FocusWheelFilter(QWidget* window) : QObject(window), window_(window) {
  for (QWidget* w : window->findChildren<QWidget*>()) NoWheelFocus(w);
}

bool FocusWheelFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // Controls made later, such as the grids' cell editors, before they show.
  if (event->type() == QEvent::Polish && widget->window() == window_) NoWheelFocus(widget);
  if (event->type() != QEvent::Wheel) return false;
  // An open drop-down is a window of its own and scrolls as it likes.
  if (widget->window() != window_) return false;
  for (QWidget* w = widget; w && w != window_; w = w->parentWidget()) {
    if (!TurnsWithWheel(w)) continue;
    if (HasFocusWithin(w)) return false;
    event->accept();
    return true;
  }
  return false;
}

}  // namespace kestrow::gui
