// Grabs both pages of the window in its no-file state, and a grid cell being
// edited, to PNG files for a person to look at; the test fails only when a
// picture cannot be written.
#include <QDir>
#include <QTabWidget>
#include <QTest>

#include "controls/value_grid.h"
#include "window_fixture.h"

namespace kestrow::gui::test {

class ScreenshotTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  void grabBothPages() {
    const QString dir = qEnvironmentVariable("KESTROW_SCREENSHOT_DIR", QStringLiteral(KESTROW_SCREENSHOT_DIR));
    QVERIFY(QDir().mkpath(dir));
    Window w;
    w.ShowActive();
    auto* pages = w.get<QTabWidget>("pgCtrl");
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QTest::qWait(20);
      const QString file = QDir(dir).filePath(QStringLiteral("screenshot-tab%1.png").arg(page + 1));
      QVERIFY2(w.frm->grab().save(file), qPrintable(file));
    }
    // And a cell being edited, to see the editor sit in its cell.
    pages->setCurrentIndex(0);
    auto* grid = w.get<ValueGrid>("sGrid1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 1)).center());
    for (char c : {'9', '9', '9'}) QTest::keyClick(QApplication::focusWidget(), c);
    QTest::qWait(20);
    const QString file = QDir(dir).filePath(QStringLiteral("screenshot-editing.png"));
    QVERIFY2(w.frm->grab().save(file), qPrintable(file));
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::ScreenshotTest)
#include "screenshot_test.moc"
