// The numeric entry box, its change rule, and the value grid on its own.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "controls/entry_box_rule.h"
#include "controls/myedit.h"
#include "controls/value_grid.h"
#include "window_fixture.h"

namespace kestrow::gui::test {

class ControlsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  void entryBoxRule_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("shown");
    auto row = [](const char* name, int tag, const char* text, int category, const char* shown) {
      QTest::newRow(name) << tag << QString::fromLatin1(text) << category << QString::fromLatin1(shown);
    };
    row("empty money", kMoneyBox, "", 0, "0");
    row("empty bulk", kBulkCountBox, "", 0, "0");
    row("leading zero", kHoursBox, "05", 0, "5");
    row("action 007", kActionsBox, "007", 0, "7");
    row("hours 99 stays", kHoursBox, "99", 0, "99");
    row("hours 150 from the save", kHoursBox, "150", 0, "99");
    row("minutes 59 stays", kMinutesBox, "59", 0, "59");
    row("minutes 60", kMinutesBox, "60", 0, "59");
    row("minutes 99", kMinutesBox, "99", 0, "59");
    row("minutes 300 set by the program", kMinutesBox, "300", 0, "59");
    row("action 255 stays", kActionsBox, "255", 0, "255");
    row("action 256", kActionsBox, "256", 0, "255");
    row("action 999", kActionsBox, "999", 0, "255");
    row("bulk 45 weapons", kBulkCountBox, "45", 0, "31");
    row("bulk 45 feet", kBulkCountBox, "45", 5, "31");
    row("bulk 45 items", kBulkCountBox, "45", 6, "45");
    row("bulk 99 items", kBulkCountBox, "99", 6, "99");
    row("bulk 31 weapons", kBulkCountBox, "31", 0, "31");
    row("money nine digits", kMoneyBox, "999999999", 0, "999999999");
    row("money nine digits, leading zeros", kMoneyBox, "000012345", 0, "12345");
    row("money 2100000000", kMoneyBox, "2100000000", 0, "2100000000");
    row("money 2100000001", kMoneyBox, "2100000001", 0, "2100000000");
    row("money int max", kMoneyBox, "2147483647", 0, "2100000000");
    row("money above int max", kMoneyBox, "2147483648", 0, "2100000000");
    row("money 4294967295 from the save", kMoneyBox, "4294967295", 0, "2100000000");
    row("money ten zeros", kMoneyBox, "0000000000", 0, "2100000000");
    row("money eleven digits is no number", kMoneyBox, "99999999999", 0, "0");
    row("hours ten digits is no number", kHoursBox, "9999999999", 0, "0");
  }
  void entryBoxRule() {
    QFETCH(int, tag);
    QFETCH(QString, text);
    QFETCH(int, category);
    QFETCH(QString, shown);
    QCOMPARE(EntryBoxText(tag, text, static_cast<std::size_t>(category)), shown);
  }

  void myEditSettings() {
    TMyEdit edit;
    QVERIFY(edit.alignment() & Qt::AlignRight);
    QVERIFY(!edit.testAttribute(Qt::WA_InputMethodEnabled));
  }

  // Typed and pasted text both go through the digit filter; the program's does
  // not. Pasted digits that do not fit are cut to the limit.
  void myEditInput_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("result");
    QTest::newRow("digits typed") << "" << "123" << "" << "123";
    QTest::newRow("letters and signs typed") << "" << "1a-2 +3." << "" << "123";
    QTest::newRow("typing stops at the limit") << "" << "12345" << "" << "123";
    QTest::newRow("negative pasted") << "5" << "" << "-1" << "5";
    QTest::newRow("letters pasted") << "5" << "" << "1x" << "5";
    QTest::newRow("digits pasted") << "5" << "" << "12" << "512";
    QTest::newRow("too many pasted") << "5" << "" << "123" << "512";
  }
  void myEditInput() {
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, result);
    TMyEdit edit;
    edit.setTypingLimit(3);
    edit.setText(start);
    edit.setCursorPosition(static_cast<int>(start.size()));
    QTest::keyClicks(&edit, typed);
    if (!pasted.isEmpty()) {
      QGuiApplication::clipboard()->setText(pasted);
      QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(edit.text(), result);
  }

  void myEditProgramTextIsNotCut() {
    TMyEdit edit;
    edit.setTypingLimit(2);
    edit.setText(QStringLiteral("150"));
    QCOMPARE(edit.text(), QStringLiteral("150"));
    edit.setText(QStringLiteral("-7x"));
    QCOMPARE(edit.text(), QStringLiteral("-7x"));
  }

  void myEditDoubleClickSignal() {
    TMyEdit edit;
    QSignalSpy spy(&edit, &TMyEdit::doubleClicked);
    QTest::mouseDClick(&edit, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
  }

  void clampCellText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("maximum");
    QTest::addColumn<uint>("stored");
    QTest::newRow("in range") << "12" << 31u << 12u;
    QTest::newRow("at maximum") << "31" << 31u << 31u;
    QTest::newRow("above maximum") << "45" << 31u << 31u;
    QTest::newRow("empty") << "" << 255u << 0u;
    QTest::newRow("negative") << "-12" << 255u << 0u;
    QTest::newRow("letters") << "1a" << 255u << 0u;
    QTest::newRow("no 32-bit number") << "99999999999" << 255u << 0u;
  }
  void clampCellText() {
    QFETCH(QString, text);
    QFETCH(uint, maximum);
    QFETCH(uint, stored);
    QCOMPARE(ClampCellText(text, maximum), stored);
  }

  void gridCursor_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("shape");
    QTest::newRow("label column") << 30 << 20 << int(Qt::ArrowCursor);
    QTest::newRow("value column") << 80 << 20 << int(Qt::IBeamCursor);
    QTest::newRow("value column, last pixel") << 104 << 40 << int(Qt::IBeamCursor);
    QTest::newRow("back to the labels") << 10 << 40 << int(Qt::ArrowCursor);
  }
  void gridCursor() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, shape);
    ValueGrid grid;
    grid.setGeometry(0, 0, 109, 293);
    grid.SetRowCount(17);
    grid.SetColWidth(0, 64);
    grid.SetColWidth(1, 39);
    grid.show();
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), grid.viewport()->mapToGlobal(QPointF(x, y)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    QCOMPARE(int(grid.viewport()->cursor().shape()), shape);
    // The header is a widget of its own and never shows the I-beam.
    QCOMPARE(grid.horizontalHeader()->cursor().shape(), Qt::ArrowCursor);
  }

  // Headers centred, labels left, values right with a 2-pixel margin; the
  // current (selected) value cell keeps the normal background.
  void gridDrawing() {
    ValueGrid grid;
    grid.setGeometry(0, 0, 109, 293);
    grid.SetRowCount(17);
    grid.SetColWidth(0, 64);
    grid.SetColWidth(1, 39);
    grid.SetCell(1, 0, QStringLiteral("値"));
    grid.SetCell(0, 1, QStringLiteral(" LV"));
    grid.SetCell(1, 1, QStringLiteral("7"));
    grid.SetCurrentRow(1);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.grab().toImage();
    const QColor base = grid.palette().color(QPalette::Base);
    const int frame = grid.frameWidth();
    const int headerBottom = frame + grid.horizontalHeader()->height();
    const QRect header1(frame + grid.columnWidth(0), frame, grid.columnWidth(1), grid.horizontalHeader()->height());
    const QRect label1(frame, headerBottom, grid.columnWidth(0), grid.rowHeight(0));
    const QRect value1(frame + grid.columnWidth(0), headerBottom, grid.columnWidth(1), grid.rowHeight(0));

    auto inkColumns = [&image](const QRect& r) {
      int first = -1, last = -1;
      for (int x = r.left() + 1; x < r.right() - 1; ++x)
        for (int y = r.top() + 1; y < r.bottom() - 1; ++y)
          if (qGray(image.pixel(x, y)) < 100) {
            if (first < 0) first = x;
            last = x;
            break;
          }
      return std::pair{first - r.left(), r.right() - last};  // space left of and right of the text
    };
    const auto [headerLeft, headerRight] = inkColumns(header1);
    QVERIFY2(headerLeft >= 0 && std::abs(headerLeft - headerRight) <= 2, "header text is not centred");
    const auto [labelLeft, labelRight] = inkColumns(label1);
    QVERIFY2(labelLeft >= 0 && labelLeft < 12 && labelRight > labelLeft, "label text is not at the left");
    const auto [valueLeft, valueRight] = inkColumns(value1);
    QVERIFY2(valueLeft >= 0 && valueRight <= 5 && valueRight >= 2, "value text is not right-aligned with its margin");
    // A pixel left of the digit, inside the current cell: the normal background.
    QCOMPARE(QColor(image.pixel(value1.left() + 3, value1.center().y())), base);
  }

  // The current cell of a focused grid, reached with the keyboard (when the
  // style draws its focus frame), looks exactly like another cell showing the
  // same text: no tint, no frame.
  void gridFocusedCellLooksLikeAnyOther() {
    ValueGrid grid;
    grid.setGeometry(0, 0, 109, 293);
    grid.SetRowCount(17);
    grid.SetColWidth(0, 64);
    grid.SetColWidth(1, 39);
    for (int row = 1; row <= 2; ++row) grid.SetCell(1, row, QStringLiteral("7"));
    grid.show();
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus(Qt::TabFocusReason);
    grid.setAttribute(Qt::WA_KeyboardFocusChange);
    grid.SetCurrentRow(1);
    QVERIFY(grid.hasFocus());
    const QImage image = grid.grab().toImage();
    const QRect current = grid.visualRect(grid.model()->index(0, 1)).translated(grid.viewport()->pos());
    const QRect other = grid.visualRect(grid.model()->index(1, 1)).translated(grid.viewport()->pos());
    QCOMPARE(image.copy(current), image.copy(other));
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::ControlsTest)
#include "controls_test.moc"
