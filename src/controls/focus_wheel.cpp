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

}  // namespace

FocusWheelFilter::FocusWheelFilter(QWidget* window) : QObject(window), window_(window) {}

bool FocusWheelFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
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
