// Grabs the window to PNG files for a person to look at: both pages without a
// file and a grid cell being edited, then both pages and the rename dialog
// with a copy of the demo save open and a few edits made as a user would.
// The test fails only when a picture cannot be made.
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "controls/myedit.h"
#include "controls/value_grid.h"
#include "editor_fixtures.h"
#include "window_fixture.h"

namespace kestrow::gui::test {

namespace {

QString ShotDir() {
  return qEnvironmentVariable("KESTROW_SCREENSHOT_DIR", QStringLiteral(KESTROW_SCREENSHOT_DIR));
}

bool Grab(QWidget* widget, const QString& name) {
  QTest::qWait(20);
  return widget->grab().save(QDir(ShotDir()).filePath(name));
}

}  // namespace

class ScreenshotTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    UseEditorAppearance();
    QVERIFY(QDir().mkpath(ShotDir()));
  }

  void grabWithoutAFile() {
    Window w;
    w.ShowActive();
    auto* pages = w.get<QTabWidget>("pgCtrl");
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QVERIFY(Grab(w.frm.get(), QStringLiteral("screenshot-empty-tab%1.png").arg(page + 1)));
    }
    // And a cell being edited, to see the editor sit in its cell.
    pages->setCurrentIndex(0);
    auto* grid = w.get<ValueGrid>("sGrid1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 1)).center());
    for (char c : {'9', '9', '9'}) QTest::keyClick(QApplication::focusWidget(), c);
    QVERIFY(Grab(w.frm.get(), QStringLiteral("screenshot-editing.png")));
  }

  // The pictures for the README: a loaded save, character 3 with another
  // head piece, a typed level and a skill operation chosen, the item list set
  // to 12 each, and the rename dialog with a new name typed.
  void grabTheDemoSave() {
    kestrow::test::TempDir dir;
    const auto copy = dir / "demo.sav";
    std::filesystem::copy_file(KESTROW_DEMO_SAVE, copy);
    Window w;
    w.ShowActive();
    w.prompts.files.push_back(PathText(copy));
    Trigger(w, "menuOpen");
    QVERIFY(w.prompts.reports.empty());

    Pick(w, "cmbChara", 3);
    Pick(w, "cmbSoubi2", 7);
    QTest::mouseClick(w.get<QCheckBox>("chkSkilSet"), Qt::LeftButton);
    QTest::mouseClick(w.get<QRadioButton>("optSkil2"), Qt::LeftButton);
    TypeIntoCell(w.get<ValueGrid>("sGrid1"), 1, QStringLiteral("42"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(Grab(w.frm.get(), QStringLiteral("screenshot-tab1.png")));

    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    Pick(w, "cmbItemSet", 6);
    TypeIntoBox(w.get<TMyEdit>("edtSt4"), QStringLiteral("12"));
    QTest::mouseClick(w.get<QPushButton>("btnSetItem"), Qt::LeftButton);
    w.get<QListWidget>("clstMember")->item(6)->setCheckState(Qt::Checked);
    QVERIFY(Grab(w.frm.get(), QStringLiteral("screenshot-tab2.png")));

    bool grabbed = false;
    TFrmName* dialog = w.nameDialog.get();
    QTimer::singleShot(0, dialog, [&] {
      if (QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; })) {
        Type(QStringLiteral("ケストロウ"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        grabbed = Grab(dialog, QStringLiteral("screenshot-rename.png"));
      }
      dialog->reject();
    });
    QTest::mouseClick(w.get<QPushButton>("btnRename"), Qt::LeftButton);
    QVERIFY(grabbed);
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::ScreenshotTest)
#include "screenshot_test.moc"
