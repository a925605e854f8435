#include "controls/value_grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "controls/digits_validator.h"
#include "controls/myedit.h"
#include "controls/numeric_text.h"

namespace kestrow::gui {

namespace {

constexpr int kTextFlags = Qt::TextSingleLine | Qt::AlignVCenter;

// Button face with a raised inner edge; the grid line positions (right and
// bottom pixel) stay button face too, so the fixed cells read as one flat bar.
void PaintFixedCell(QPainter* p, const QRect& rect, const QPalette& pal) {
  p->fillRect(rect, pal.button());
  const QRect inner = rect.adjusted(0, 0, -1, -1);
  p->setPen(pal.color(QPalette::Light));
  p->drawLine(inner.topLeft(), inner.topRight());
  p->drawLine(inner.topLeft(), inner.bottomLeft());
  p->setPen(pal.color(QPalette::Dark));
  p->drawLine(inner.bottomLeft(), inner.bottomRight());
  p->drawLine(inner.topRight(), inner.bottomRight());
}

bool IsNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
  }
}

// A value cell as a screen reader names it: the label of its row, then the
// value ("LV 99"). Qt names a table cell by its text alone, and a bare number
// does not tell which status or item it is.
class ValueCell : public QTableWidgetItem {
 public:
  QVariant data(int role) const override {
    if (role != Qt::AccessibleTextRole || !tableWidget()) return QTableWidgetItem::data(role);
    const QTableWidgetItem* label = tableWidget()->item(row(), 0);
    if (!label) return text();
    return text().isEmpty() ? label->text().trimmed() : label->text().trimmed() + QLatin1Char(' ') + text();
  }
  QTableWidgetItem* clone() const override { return new ValueCell(*this); }
};

}  // namespace

std::uint32_t ClampCellText(const QString& text, std::uint32_t maximum) {
  return ::kestrow::ClampCellText(text.toStdString(), maximum);
}

// --- FlatHeader ------------------------------------------------------------------

FlatHeader::FlatHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(false);
  setHighlightSections(false);
  setMinimumSectionSize(1);
  setSectionResizeMode(QHeaderView::Fixed);
  setFixedHeight(ValueGrid::kRowHeight + 1);
}

void FlatHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  PaintFixedCell(painter, rect, palette());
  painter->setPen(palette().color(QPalette::ButtonText));
  const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
  painter->drawText(rect.adjusted(0, 0, -1, -1), kTextFlags | Qt::AlignHCenter, text);
  painter->restore();
}

// --- ValueGridDelegate -------------------------------------------------------------

ValueGridDelegate::ValueGridDelegate(ValueGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void ValueGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The grid draws no lines of its own: each cell owns its right and bottom pixel.
  const QRect rect = option.rect;
  const QRect inner = rect.adjusted(0, 0, -1, -1);
  const QPalette& pal = grid_->palette();
  const QString text = index.data(Qt::DisplayRole).toString();
  p->save();
  if (index.column() == 0) {
    PaintFixedCell(p, rect, pal);
    p->setPen(pal.color(QPalette::ButtonText));
    p->drawText(inner, kTextFlags | Qt::AlignLeft, text);
  } else {
    // Normal colours even when selected or focused, and no focus frame: the
    // current cell looks like any other.
    p->fillRect(inner, pal.base());
    const QColor line = QColor::fromRgba(
        static_cast<QRgb>(grid_->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, grid_)));
    p->setPen(line);
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->setPen(pal.color(QPalette::Text));
    p->drawText(inner.adjusted(2, 1, -2, -1), kTextFlags | Qt::AlignRight, text);
  }
  p->restore();
}

QWidget* ValueGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
  // A numeric entry box: digits only, right-aligned, no input method, and the
  // window's keys as the boxes take them.
  auto* editor = new TMyEdit(parent);
  editor->setFrame(false);
  editor->setTextMargins(0, 0, 1, 0);
  editor->setTypingLimit(grid_->limitFor(index.row() + 1).length);
  return editor;
}

void ValueGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* edit = static_cast<QLineEdit*>(editor);
  const QString text = index.data(Qt::EditRole).toString();
  // A stored count longer than the row's limit shows whole; it may only shrink.
  // Allowed before the text is set: a line edit whose text its validator
  // refuses stops checking edits altogether (letters get in, Enter is lost).
  if (auto* v = qobject_cast<DigitsValidator*>(const_cast<QValidator*>(edit->validator())))
    v->allowCurrentLength(static_cast<int>(text.size()));
  edit->setText(text);
}

bool ValueGridDelegate::eventFilter(QObject* object, QEvent* event) {
  // The menu bar taking the keyboard (Alt) or a menu opening leaves the edit
  // open, as menu mode does on the home platform; Escape gives the keys back
  // to it. Closed here, the editor would be gone when the menu bar hands the
  // focus back, and the next keys would reach no control at all.
  if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::MenuBarFocusReason || reason == Qt::PopupFocusReason) return false;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

void ValueGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* edit = static_cast<QLineEdit*>(editor);
  // An editor closed with the text it opened with leaves the cell as it was,
  // so a stored value above the row's maximum survives a look, and keys the
  // rules refused do not count as an edit.
  if (!edit->isModified() || edit->text() == index.data(Qt::EditRole).toString()) return;
  const std::uint32_t value = ClampCellText(edit->text(), grid_->limitFor(index.row() + 1).maximum);
  model->setData(index, QString::number(value), Qt::EditRole);
}

void ValueGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
  editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

// --- ValueGrid -----------------------------------------------------------------------

ValueGrid::ValueGrid(QWidget* parent) : QTableWidget(0, 2, parent) {
  setHorizontalHeader(new FlatHeader(this));
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(kRowHeight + 1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setCornerButtonEnabled(false);
  setShowGrid(false);
  setWordWrap(false);
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectItems);
  setEditTriggers(NoEditTriggers);
  // Tab leaves the grid for the next control; the arrow keys move between cells.
  setTabKeyNavigation(false);
  setVerticalScrollMode(ScrollPerItem);
  setItemDelegate(new ValueGridDelegate(this));
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setMouseTracking(true);
  for (int c = 0; c < 2; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem());
  // An editor left open while the menu bar had the keys (see the delegate)
  // ends as soon as the focus goes on to another control.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // A menu or a context menu is a popup of its own: the edit goes on under it.
    if (now && !isAncestorOf(now) && !qobject_cast<QMenuBar*>(now) && now->window()->windowType() != Qt::Popup)
      FinishEdit();
  });
}

void ValueGrid::setLimits(std::function<GridLimit(int row)> limits) { limits_ = std::move(limits); }

GridLimit ValueGrid::limitFor(int row) const { return limits_ ? limits_(row) : GridLimit{10, 0x7fffffff}; }

void ValueGrid::SetRowCount(int rows) {
  const int old = rowCount();
  setRowCount(rows - 1);
  for (int r = old; r < rows - 1; ++r) {
    auto* label = new QTableWidgetItem();
    // Label cells can never become current, as fixed cells cannot.
    label->setFlags(Qt::NoItemFlags);
    setItem(r, 0, label);
    auto* value = new ValueCell();
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    setItem(r, 1, value);
  }
}

QString ValueGrid::Cell(int column, int row) const {
  const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
  return it ? it->text() : QString();
}

void ValueGrid::SetCell(int column, int row, const QString& text) {
  QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
  if (it) it->setText(text);
}

void ValueGrid::SetCurrentRow(int row) { setCurrentCell(row - 1, 1); }

void ValueGrid::SetTopRow(int row) {
  if (row >= 1 && row <= rowCount()) scrollTo(model()->index(row - 1, 1), PositionAtTop);
}

int ValueGrid::TopRow() const { return rowAt(0) + 1; }

void ValueGrid::FinishEdit() {
  if (state() != EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

// Making a cell current switches in-place editing on when it is a value cell;
// until then typing into the grid does nothing.
// (No SelectedClicked: Qt waits a double-click interval before it opens the
// editor for a click on the current cell and loses what is typed meanwhile.
// The click opens it at once instead, in mouseReleaseEvent.)
void ValueGrid::sGridClick() {
  setEditTriggers(currentColumn() == 1 ? AnyKeyPressed | EditKeyPressed | DoubleClicked : NoEditTriggers);
}

bool ValueGrid::OpenEditorOnCurrent() {
  const QModelIndex current = currentIndex();
  if (!editingEnabled() || state() == EditingState || !current.isValid() || current.column() != 1) return false;
  return edit(current, AllEditTriggers, nullptr);
}

void ValueGrid::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  const bool printable = !text.isEmpty() && text.at(0).isPrint() && plain;
  // A letter must not even open the editor.
  if (printable && !IsDigitsOnly(text)) {
    event->accept();
    return;
  }
  // Enter opens the editor on the current value cell, as F2 does.
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OpenEditorOnCurrent()) {
    event->accept();
    return;
  }
  const QModelIndex before = currentIndex();
  QTableWidget::keyPressEvent(event);
  // Only a key that moves the current cell makes a cell current.
  if (IsNavigationKey(event->key()) && currentIndex() != before) sGridClick();
}

// A typed character never moves the current cell to a row that starts with
// it: before the first click typing does nothing, afterwards it edits.
void ValueGrid::keyboardSearch(const QString&) {}

// Only the left button selects a cell; the others neither move the current
// cell nor start an edit.
void ValueGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  clickedCurrent_ = editingEnabled() && index.isValid() && index == currentIndex();
  QTableWidget::mousePressEvent(event);
}

void ValueGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  QTableWidget::mouseDoubleClickEvent(event);
}

void ValueGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  QTableWidget::mouseReleaseEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  const bool again = clickedCurrent_ && index == currentIndex();
  clickedCurrent_ = false;
  if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled)) return;
  sGridClick();
  // A click on the cell that was already current opens its editor at once,
  // so the keys typed right after it land in the cell.
  if (again) OpenEditorOnCurrent();
}

void ValueGrid::mouseMoveEvent(QMouseEvent* event) {
  sGridMouseMove(event->position().toPoint());
  QTableWidget::mouseMoveEvent(event);
}

// The I-beam over the value column says "type here"; the header is a widget of
// its own and keeps the arrow.
void ValueGrid::sGridMouseMove(const QPoint& viewportPos) {
  viewport()->setCursor(columnAt(viewportPos.x()) == 1 ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void ValueGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Tab in the editor leaves the grid, as Tab does outside an edit, instead of
  // opening the next cell.
  if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
    return;
  }
  QTableWidget::closeEditor(editor, hint);
}

}  // namespace kestrow::gui
