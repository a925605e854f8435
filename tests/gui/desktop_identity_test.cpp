// What assistive tools and the desktop learn of the window: each control's
// accessible name as Qt's accessibility interface reports it (what AT-SPI
// hands a screen reader), the value cells named by their rows, the desktop
// file name and the window icon, from the icon theme or compiled in.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTest>

#include "app/accessible_names.h"
#include "app/desktop_identity.h"
#include "controls/value_grid.h"
#include "editor_fixtures.h"
#include "window_fixture.h"

namespace kestrow::gui::test {

namespace {

QString AccessibleName(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face ? face->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

// What a label relation says of a control: on Linux Qt names a drop-down
// list by its current entry, as a screen reader expects, and gives its label
// through the "labelled by" relation.
QString LabelledBy(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  if (!face) return QStringLiteral("(no interface)");
  for (const auto& [label, relation] : face->relations(QAccessible::Label))
    if (label->object() && label->object()->inherits("QLabel")) return LabelWords(label->text(QAccessible::Name));
  return QStringLiteral("(no label)");
}

QString CellName(QObject* grid, int row, int column) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(grid);
  QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
  QAccessibleInterface* cell = table ? table->cellAt(row, column) : nullptr;
  return cell ? cell->text(QAccessible::Name) : QStringLiteral("(no cell)");
}

}  // namespace

class DesktopIdentityTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  void controlNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");  // its name, or for a drop-down list its label's
    // The boxes of 行動ステータス, each by its own label, not by the group.
    QTest::newRow("money") << "edtSt0" << "所持金額";
    QTest::newRow("hours") << "edtSt1" << "時間";
    QTest::newRow("minutes, which has no label") << "edtSt2" << "分";
    QTest::newRow("actions") << "edtSt3" << "行動回数";
    QTest::newRow("bulk count") << "edtSt4" << "一括設定の個数";
    QTest::newRow("hero name") << "editCharaName" << "主人公名";
    QTest::newRow("rename, captioned ...") << "btnRename" << "主人公名の変更";
    // Lists by their labels, not by the entry they show.
    QTest::newRow("character") << "cmbChara" << "キャラクター名";
    QTest::newRow("weapon") << "cmbSoubi1" << "ウェポン";
    QTest::newRow("foot") << "cmbSoubi6" << "フット";
    QTest::newRow("category") << "cmbItemSet" << "表示変更";
    QTest::newRow("party") << "clstMember" << "加入メンバー";
    QTest::newRow("status grid") << "sGrid1" << "ステータス";
    QTest::newRow("item grid") << "sGrid2" << "所持品";
    // Captioned controls keep their captions.
    QTest::newRow("preset") << "btnSetStatus1" << "推奨";
    QTest::newRow("set all") << "btnSetItem" << "設定する";
    QTest::newRow("skills") << "chkSkilSet" << "スキル取得設定";
  }
  void controlNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    Window w;
    QWidget* widget = w.get<QWidget>(control.toLatin1().constData());
    QCOMPARE(qobject_cast<QComboBox*>(widget) ? LabelledBy(widget) : AccessibleName(widget), name);
  }

  void renameDialogNames() {
    Window w;
    const std::pair<const char*, const char*> names[] = {
        {"editSetName", "名前"}, {"editNmCode1", "Code 1"}, {"editNmCode6", "Code 6"}};
    for (const auto& [control, name] : names) {
      auto* widget = w.nameDialog->findChild<QWidget*>(QString::fromLatin1(control));
      QVERIFY2(widget, control);
      QCOMPARE(AccessibleName(widget), QString::fromUtf8(name));
    }
  }

  // Every control the keyboard reaches has a name, and no two the same.
  void everyFocusableControlNamed() {
    Window w;
    QSet<QString> seen;
    for (QWidget* widget : w.frm->findChildren<QWidget*>()) {
      if (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() || !widget->isEnabledTo(w.frm.get()))
        continue;
      if (widget->objectName() == "pgCtrl") continue;  // its tabs carry the names
      const QString name = AccessibleName(widget);
      QVERIFY2(!name.trimmed().isEmpty(), qPrintable(widget->objectName() + " has no name"));
      QVERIFY2(!seen.contains(name), qPrintable(widget->objectName() + " has the name of another: " + name));
      seen.insert(name);
    }
  }

  // Labels point at what they label, so the relation is there too.
  void labelBuddies() {
    Window w;
    const std::pair<const char*, const char*> pairs[] = {{"lblStatus1", "edtSt0"}, {"lblStatus2", "edtSt1"},
                                                         {"lblStatus4", "editCharaName"}, {"lblStatus5", "edtSt3"},
                                                         {"lblChara", "cmbChara"}, {"lblSoubi3", "cmbSoubi3"},
                                                         {"lblItemSet", "cmbItemSet"}};
    for (const auto& [label, control] : pairs)
      QCOMPARE(w.get<QLabel>(label)->buddy(), w.get<QWidget>(control));
  }

  // A value cell is its row's label and its value; the label cell its label.
  void gridCellsNamedByTheirRows() {
    SaveImage image = kestrow::test::MakeImage(31);
    OpenWindow o(image);
    auto* grid = o.w.get<ValueGrid>("sGrid1");
    QCOMPARE(CellName(grid, 0, 1), "LV " + grid->Cell(1, 1));
    QCOMPARE(CellName(grid, 2, 1), "最大HP " + grid->Cell(1, 3));
    QCOMPARE(CellName(grid, 0, 0), grid->Cell(0, 1));
    grid->SetCell(1, 1, QStringLiteral("77"));
    QCOMPARE(CellName(grid, 0, 1), QStringLiteral("LV 77"));

    o.w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    auto* items = o.w.get<ValueGrid>("sGrid2");
    QVERIFY(items->RowCount() > 1);
    QCOMPARE(CellName(items, 0, 1), items->Cell(0, 1).trimmed() + " " + items->Cell(1, 1));
  }

  void desktopFileName() {
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.kestrowmanda.SaveEditor"));
  }

  // The icon theme's icon when the theme has one, the compiled-in one
  // otherwise; either has pixels at a window manager's sizes. The theme's
  // icon here is a red square, to tell the two apart.
  void windowIcon() {
    const QStringList systemPaths = QIcon::themeSearchPaths();
    const QString systemTheme = QIcon::themeName();
    kestrow::test::TempDir themes;
    const QString hicolor = QString::fromStdString((themes / "hicolor").string());
    QVERIFY(QDir().mkpath(hicolor + "/scalable/apps"));
    QFile svg(hicolor + "/scalable/apps/org.kestrowmanda.SaveEditor.svg");
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
              "<rect width='64' height='64' fill='#ff0000'/></svg>");
    svg.close();
    QFile index(hicolor + "/index.theme");
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    const QSize sizes[] = {{16, 16}, {32, 32}, {48, 48}, {128, 128}};

    // Whatever the desktop's theme, it falls back on hicolor, where the
    // package installs the icon.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.path().string())});
    const QIcon themed = ApplicationIcon();
    for (const QSize& size : sizes) QVERIFY(themed.availableSizes().contains(size));
    QCOMPARE(themed.pixmap(32).toImage().pixelColor(16, 16), QColor(Qt::red));

    QIcon::setThemeSearchPaths({QString::fromStdString((themes / "none").string())});
    const QIcon builtIn = ApplicationIcon();
    for (const QSize& size : sizes) QVERIFY(builtIn.availableSizes().contains(size));
    const QImage picture = builtIn.pixmap(64).toImage();
    QVERIFY(picture.pixelColor(32, 32).alpha() > 0);  // drawn, not an empty square
    QVERIFY(picture.pixelColor(32, 32) != QColor(Qt::red));

    QIcon::setThemeSearchPaths(systemPaths);
    QIcon::setThemeName(systemTheme);
    QVERIFY(!QApplication::windowIcon().isNull());
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::DesktopIdentityTest)
#include "desktop_identity_test.moc"
