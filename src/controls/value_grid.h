#pragma once
// The two-column value grids: a fixed header row, a fixed label column and one
// column of numbers the user edits in place. Cells are addressed as the rest of
// the window thinks of them, (column, row) with row 0 the header: the header is
// the table's horizontal header, grid row r is table row r - 1.

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cstdint>
#include <functional>

namespace kestrow::gui {

// What a value row accepts: how many digits may be typed, and the largest
// value a finished edit keeps.
struct GridLimit {
  int length;
  std::uint32_t maximum;
};

// The value a finished edit stores: text that is no integer gives 0, a negative
// number 0, and a number above maximum the maximum.
std::uint32_t ClampCellText(const QString& text, std::uint32_t maximum);

// The header row drawn like the label column: flat button face, raised inner
// edge, text centred.
class FlatHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit FlatHeader(QWidget* parent = nullptr);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class ValueGrid;

// Paints every cell and owns the cell editor: digits only, cut at the row's
// length, clamped to the row's maximum when the editor closes.
class ValueGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ValueGridDelegate(ValueGrid* grid);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  ValueGrid* grid_;
};

class ValueGrid : public QTableWidget {
  Q_OBJECT
 public:
  // Rows are 16 pixels plus the grid line, as are the header's.
  static constexpr int kRowHeight = 16;

  explicit ValueGrid(QWidget* parent = nullptr);

  // The limit of grid row `row` (1..), asked each time an edit starts or ends.
  void setLimits(std::function<GridLimit(int row)> limits);
  GridLimit limitFor(int row) const;

  int RowCount() const { return rowCount() + 1; }
  void SetRowCount(int rows);
  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString& text);
  // Widths without the grid line; the table's sections are one pixel wider.
  int ColWidth(int column) const { return columnWidth(column) - 1; }
  void SetColWidth(int column, int width) { setColumnWidth(column, width + 1); }
  // The row of the current cell (1.., 0 when there is none).
  int CurrentRow() const { return currentRow() + 1; }
  void SetCurrentRow(int row);
  void SetTopRow(int row);
  int TopRow() const;

  // Whether the value cells can be edited. Off until the user first makes a
  // cell current with the mouse or the navigation keys.
  bool editingEnabled() const { return editTriggers() != NoEditTriggers; }

  // Ends an edit in progress, keeping its clamped value in the cell.
  void FinishEdit();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyboardSearch(const QString& search) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  void sGridClick();
  void sGridMouseMove(const QPoint& viewportPos);
  // Opens the editor on the current value cell when editing is on and none
  // is open; true when it opened.
  bool OpenEditorOnCurrent();

  std::function<GridLimit(int row)> limits_;
  // The left button went down on the current cell while editing was on.
  bool clickedCurrent_ = false;
};

}  // namespace kestrow::gui
