// The main window without a file: controls, texts, places, fonts, tab order,
// and the behaviour of the numeric entry boxes and the value grids in it.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "controls/myedit.h"
#include "controls/value_grid.h"
#include "fields/character_record.h"
#include "fields/display_names.h"
#include "fields/inventory.h"
#include "fixtures.h"
#include "window_fixture.h"

namespace kestrow::gui::test {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Type(const QString& keys) {
  for (QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void ClickValueCell(ValueGrid* grid, int row) {
  const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  void windowSettings() {
    Window w;
    QCOMPARE(w.frm->windowTitle(), QStringLiteral("ケストロウマンダ セーブ変更ツール"));
    w.frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frm.get()));
    const QWidget* client = w.frm->centralWidget();
    QCOMPARE(client->size(), QSize(392, 381));
    QCOMPARE(client->y(), w.frm->menuBar()->height());
    QCOMPARE(w.frm->minimumSize(), w.frm->maximumSize());
    QCOMPARE(w.frm->height(), 381 + w.frm->menuBar()->height());
    QVERIFY(!(w.frm->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.frm->windowFlags() & Qt::WindowMinimizeButtonHint);
    const QFontInfo font(w.frm->font());
    QCOMPARE(font.pixelSize(), 12);
    QVERIFY2(QStringList({"ＭＳ Ｐゴシック", "IPAPGothic", "Noto Sans CJK JP"}).contains(font.family()),
             qPrintable(font.family()));
    QCOMPARE(w.get<QTabWidget>("pgCtrl")->currentWidget(), w.get<QWidget>("tab1"));
    QCOMPARE(w.get<QTabWidget>("pgCtrl")->tabText(0), QStringLiteral(" キャラクター設定 "));
    QCOMPARE(w.get<QTabWidget>("pgCtrl")->tabText(1), QStringLiteral("アイテム・その他設定 "));
  }

  void exitClosesWithoutAQuestion() {
    Window w;
    w.frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frm.get()));
    w.get<QAction>("menuExit")->trigger();
    QVERIFY(!w.frm->isVisible());
    QVERIFY(w.prompts.questions.empty() && w.prompts.reports.empty());
  }

  void menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    auto row = [](const char* name, const char* caption, QKeySequence key = {}) {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << key;
    };
    row("menuFile", "ファイル(&F)");
    row("menuOpen", "ファイルを開く(&O)...", QKeySequence(Qt::CTRL | Qt::Key_O));
    row("menuKeepVersions", "保存前のデータを保管する(&K)");
    row("menuRestore", "保存前のデータに戻す(&B)...");
    row("menuSave", "データ保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S));
    row("menuExit", "終了(&X)");
    row("menuEdit", "編集(&E)");
    row("menuUndo", "取り消し(&U)", QKeySequence(Qt::CTRL | Qt::Key_U));
    row("menuCopy", "キャラデータコピー(&R)", QKeySequence(Qt::CTRL | Qt::Key_R));
    row("menuPaste", "キャラデータ貼り付け(&W)", QKeySequence(Qt::CTRL | Qt::Key_W));
    row("menuSelSav", "セーブ選択(&V)");
    row("menuSelSav1", "セーブ1(&1)");
    row("menuSelSav2", "セーブ2(&2)");
    row("menuOther", "その他(&O)");
    row("menuEvent1", "ユニットデータ100%");
    row("menuEvent2", "コスチュームデータ100%");
    row("menuEvent3", "イベントデータ100%");
    row("menuEvent4", "スキルデータ全表示");
  }
  void menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    Window w;
    const QAction* action = w.get<QAction>(name.toLatin1().constData());
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
  }

  void menuOrder() {
    Window w;
    QStringList top;
    for (QAction* a : w.frm->menuBar()->actions()) top << a->objectName();
    QCOMPARE(top, QStringList({"menuFile", "menuEdit", "menuSelSav", "menuOther"}));
    QStringList file;
    for (QAction* a : w.get<QMenu>("menuFile")->actions()) file << (a->isSeparator() ? "-" : a->objectName());
    QCOMPARE(file, QStringList({"menuOpen", "menuSave", "-", "menuKeepVersions", "menuRestore", "-", "menuExit"}));
    QStringList edit;
    for (QAction* a : w.get<QMenu>("menuEdit")->actions()) edit << (a->isSeparator() ? "-" : a->objectName());
    QCOMPARE(edit, QStringList({"menuUndo", "-", "menuCopy", "menuPaste"}));
  }

  // Which commands and controls a user can reach before a file is open.
  void noFileEnabledStates_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    for (const char* on : {"menuOpen", "menuKeepVersions", "menuRestore", "menuExit", "sGrid1", "sGrid2", "clstMember", "edtSt0", "edtSt1", "edtSt2",
                           "edtSt3", "edtSt4"})
      QTest::newRow(on) << QString::fromLatin1(on) << true;
    for (const char* off : {"menuSave", "menuCopy", "menuUndo", "menuPaste", "menuSelSav1", "menuSelSav2",
                            "menuEvent1", "menuEvent2", "menuEvent3", "menuEvent4", "btnSetStatus1",
                            "btnSetStatus2", "btnSetStatus3", "btnRename", "btnSetItem", "cmbChara", "cmbSoubi1",
                            "cmbSoubi2", "cmbSoubi3", "cmbSoubi4", "cmbSoubi5", "cmbSoubi6", "cmbItemSet",
                            "chkSkilSet", "optSkil1", "optSkil2", "optSkil3", "editCharaName"})
      QTest::newRow(off) << QString::fromLatin1(off) << false;
  }
  void noFileEnabledStates() {
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    Window w;
    const QByteArray n = name.toLatin1();
    if (name.startsWith("menu"))
      QCOMPARE(w.get<QAction>(n.constData())->isEnabled(), enabled);
    else
      QCOMPARE(w.get<QWidget>(n.constData())->isEnabled(), enabled);
  }

  void noFileChecksAndTexts() {
    Window w;
    for (const char* name : {"menuSelSav1", "menuSelSav2", "menuEvent1", "menuEvent2", "menuEvent3", "menuEvent4"})
      QVERIFY2(!w.get<QAction>(name)->isChecked(), name);
    QVERIFY(w.get<QRadioButton>("optSkil1")->isChecked());
    QVERIFY(!w.get<QCheckBox>("chkSkilSet")->isChecked());
    for (int tag = 0; tag < 5; ++tag)
      QCOMPARE(w.get<TMyEdit>(QStringLiteral("edtSt%1").arg(tag).toLatin1().constData())->text(), QStringLiteral("0"));
    auto* name = w.get<QLineEdit>("editCharaName");
    QCOMPARE(name->text(), QString());
    QVERIFY(name->isReadOnly());

    auto* members = w.get<QListWidget>("clstMember");
    QCOMPARE(members->count(), 21);
    QCOMPARE(members->currentRow(), 0);
    for (int i = 0; i < members->count(); ++i) {
      QCOMPARE(members->item(i)->text(), Q(CharacterName(i)));
      QCOMPARE(members->item(i)->checkState(), Qt::Unchecked);
    }
    QCOMPARE(QFontInfo(members->font()).pixelSize(), 13);

    auto* chara = w.get<QComboBox>("cmbChara");
    QCOMPARE(chara->count(), 21);
    QCOMPARE(chara->currentIndex(), 0);
    QCOMPARE(chara->itemText(0), QStringLiteral("00 : ") + Q(CharacterName(0)));
    QCOMPARE(chara->itemText(20), QStringLiteral("20 : ") + Q(CharacterName(20)));
    QCOMPARE(chara->maxVisibleItems(), 21);

    auto* items = w.get<QComboBox>("cmbItemSet");
    QCOMPARE(items->count(), 7);
    const char* categories[] = {"ウェポンパーツ", "ヘッドパーツ", "ボディーパーツ", "ウエストパーツ",
                                "レッグパーツ",   "フットパーツ", "アイテムリスト"};
    for (int c = 0; c < 7; ++c) QCOMPARE(items->itemText(c), QString::fromUtf8(categories[c]));
    QCOMPARE(items->currentIndex(), 0);
  }

  void equipmentLists_data() {
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("firstName");
    QTest::newRow("weapon") << 0 << 101 << 0;
    QTest::newRow("head") << 1 << 55 << 100;
    QTest::newRow("body") << 2 << 71 << 154;
    QTest::newRow("waist") << 3 << 45 << 224;
    QTest::newRow("leg") << 4 << 36 << 268;
    QTest::newRow("foot") << 5 << 43 << 303;
  }
  void equipmentLists() {
    QFETCH(int, part);
    QFETCH(int, entries);
    QFETCH(int, firstName);
    Window w;
    auto* list = w.get<QComboBox>(QStringLiteral("cmbSoubi%1").arg(part + 1).toLatin1().constData());
    QCOMPARE(list->count(), entries);
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->maxVisibleItems(), 20);
    QCOMPARE(list->itemText(0), QStringLiteral("000 : （装備なし）"));
    QCOMPARE(list->itemText(1), QStringLiteral("001 : ") + Q(EquipmentName(firstName)));
    QCOMPARE(list->itemText(entries - 1),
             QStringLiteral("%1 : ").arg(entries - 1, 3, 10, QLatin1Char('0')) + Q(EquipmentName(firstName + entries - 2)));
    QCOMPARE(w.get<QLabel>(QStringLiteral("lblSoubi%1").arg(part + 1).toLatin1().constData())->text(),
             QString::fromUtf8(kEquipParts[static_cast<std::size_t>(part)].label));
  }

  void noFileGrids() {
    Window w;
    auto* status = w.get<ValueGrid>("sGrid1");
    QCOMPARE(status->RowCount(), 17);
    QCOMPARE(status->Cell(0, 0), QString());
    QCOMPARE(status->Cell(1, 0), QStringLiteral("値"));
    const char* labels[] = {"LV",  "EXP", "最大HP", "最大MP", "STR", "VIT",  "INT",    "MEM",
                            "DEX", "AGI", "MOV",    "JMP",    "SEXY", "CUTE", "WICKED", "HEALTH"};
    for (int row = 1; row <= 16; ++row) {
      QCOMPARE(status->Cell(0, row), QStringLiteral(" ") + QString::fromUtf8(labels[row - 1]));
      QCOMPARE(status->Cell(1, row), QStringLiteral("0"));
    }
    QCOMPARE(status->ColWidth(0), 64);
    QCOMPARE(status->ColWidth(1), 39);

    auto* inventory = w.get<ValueGrid>("sGrid2");
    QCOMPARE(inventory->RowCount(), 82);
    QCOMPARE(inventory->Cell(0, 0), QStringLiteral("所持品名"));
    QCOMPARE(inventory->Cell(1, 0), QStringLiteral("個数"));
    for (int row = 1; row <= 81; ++row) {
      QCOMPARE(inventory->Cell(0, row), QStringLiteral(" ") + Q(EquipmentName(row - 1)));
      QCOMPARE(inventory->Cell(1, row), QStringLiteral("0"));
    }
    QCOMPARE(inventory->ColWidth(0), 110);
    QCOMPARE(inventory->CurrentRow(), 1);
    QCOMPARE(inventory->TopRow(), 1);
  }

  void inventoryValueColumn_data() {
    QTest::addColumn<int>("scrollBar");
    QTest::addColumn<int>("width");
    QTest::newRow("17 pixels") << 17 << 39;
    QTest::newRow("16 pixels") << 16 << 40;
    QTest::newRow("14 pixels (Fusion)") << 14 << 42;
  }
  void inventoryValueColumn() {
    QFETCH(int, scrollBar);
    QFETCH(int, width);
    QCOMPARE(InventoryValueColumnWidth(scrollBar), width);
  }

  // Columns, grid lines, frame and scroll bar fill each grid exactly: nothing
  // hidden behind the scroll bar and no horizontal scroll bar.
  void gridsFillTheirWidth() {
    Window w;
    w.frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frm.get()));
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    auto* inventory = w.get<ValueGrid>("sGrid2");
    const int extent = inventory->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, inventory->verticalScrollBar());
    QCOMPARE(inventory->ColWidth(1), 56 - extent);
    QVERIFY(inventory->verticalScrollBar()->isVisible());
    for (auto* grid : {w.get<ValueGrid>("sGrid1"), inventory}) {
      w.get<QTabWidget>("pgCtrl")->setCurrentWidget(grid->parentWidget());
      QVERIFY(!grid->horizontalScrollBar()->isVisible());
      const int bar = grid->verticalScrollBar()->isVisible() ? extent : 0;
      QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1) + bar + 2 * grid->frameWidth(), grid->width());
    }
    // sGrid1 shows all 17 rows without scrolling.
    QVERIFY(!w.get<ValueGrid>("sGrid1")->verticalScrollBar()->isVisible());
  }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");  // width 0: sized to its text
    auto row = [](const char* name, const char* parent, int l, int t, int wd = 0, int h = 0) {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << QRect(l, t, wd, h);
    };
    row("pgCtrl", "client", 1, 8, 391, 373);
    row("sGrid1", "tab1", 10, 12, 109, 293);
    row("grp1", "tab1", 128, 7, 244, 55);
    row("lblChara", "grp1", 12, 22);
    row("cmbChara", "grp1", 98, 20, 133, 20);
    row("grp2", "tab1", 128, 69, 244, 166);
    for (int i = 0; i < 6; ++i) {
      const QByteArray label = "lblSoubi" + QByteArray::number(i + 1);
      const QByteArray list = "cmbSoubi" + QByteArray::number(i + 1);
      QTest::newRow(label.constData()) << QString(label) << "grp2" << QRect(12, 24 + 22 * i, 0, 0);
      QTest::newRow(list.constData()) << QString(list) << "grp2" << QRect(69, 20 + 22 * i, 162, 20);
    }
    row("btnSetStatus1", "tab1", 11, 308, 36, 25);
    row("btnSetStatus2", "tab1", 47, 308, 36, 25);
    row("btnSetStatus3", "tab1", 83, 308, 36, 25);
    row("grp3", "tab1", 128, 242, 244, 91);
    row("optSkil1", "grp3", 12, 22);
    row("optSkil2", "grp3", 12, 42);
    row("optSkil3", "grp3", 12, 62);
    row("grp4", "tab2", 10, 7, 179, 121);
    row("lblStatus1", "grp4", 16, 24);
    row("lblStatus2", "grp4", 16, 46);
    row("lblStatus3", "grp4", 118, 45);
    row("lblStatus4", "grp4", 16, 68);
    row("lblStatus5", "grp4", 16, 90);
    row("editCharaName", "grp4", 76, 64, 89, 20);
    row("btnRename", "grp4", 144, 86, 21, 21);
    row("grp5", "tab2", 10, 135, 179, 139);
    row("clstMember", "grp5", 16, 18, 149, 108);
    row("grp6", "tab2", 10, 281, 179, 52);
    row("lblStatus6", "grp6", 61, 23);
    row("btnSetItem", "grp6", 88, 17, 77, 23);
    row("lblItemSet", "tab2", 204, 17);
    row("cmbItemSet", "tab2", 264, 13, 107, 20);
    row("sGrid2", "tab2", 199, 40, 172, 293);
    row("edtSt0", "grp4", 76, 20, 89, 20);
    row("edtSt1", "grp4", 76, 42, 40, 20);
    row("edtSt2", "grp4", 125, 42, 40, 20);
    row("edtSt3", "grp4", 76, 86, 40, 20);
    row("edtSt4", "grp6", 16, 19, 40, 20);
  }
  void layout() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    Window w;
    const QWidget* widget = w.get<QWidget>(name.toLatin1().constData());
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    if (place.width() == 0)
      QCOMPARE(widget->pos(), place.topLeft());
    else
      QCOMPARE(widget->geometry(), place);
  }

  void skillBoxLiesOverItsGroupsEdge() {
    Window w;
    const QWidget* box = w.get<QCheckBox>("chkSkilSet");
    const QGroupBox* group = w.get<QGroupBox>("grp3");
    QCOMPARE(box->parentWidget(), group->parentWidget());
    QCOMPARE(box->geometry(), QRect(140, 240, 101, 17));
    QCOMPARE(group->title(), QString(14, QChar(0x3000)));
    // Drawn above the group, which comes first among the page's children.
    const QObjectList& siblings = box->parentWidget()->children();
    QVERIFY(siblings.indexOf(const_cast<QWidget*>(box)) > siblings.indexOf(const_cast<QGroupBox*>(group)));
  }

  // Every caption must fit its control in the fonts actually used.
  void noTextIsClipped() {
    Window w;
    w.frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frm.get()));
    QStringList clipped;
    auto check = [&clipped](const QWidget* widget, const QString& text, int room) {
      const int need = QFontMetrics(widget->font()).horizontalAdvance(text);
      if (need > room) clipped << QStringLiteral("%1 \"%2\": %3 > %4").arg(widget->objectName(), text).arg(need).arg(room);
    };
    for (const QLabel* label : w.frm->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      check(label, label->text(), label->contentsRect().width());
      if (QFontMetrics(label->font()).height() > label->height()) clipped << label->objectName() + " height";
    }
    for (const QPushButton* button : w.frm->findChildren<QPushButton*>()) {
      if (button->text().isEmpty() || !button->objectName().startsWith("btn")) continue;
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      check(button, button->text(), button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width());
    }
    for (const QCheckBox* box : w.frm->findChildren<QCheckBox*>()) {
      QStyleOptionButton option;
      option.initFrom(box);
      option.text = box->text();
      check(box, box->text(), box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width());
    }
    for (const QRadioButton* radio : w.frm->findChildren<QRadioButton*>()) {
      QStyleOptionButton option;
      option.initFrom(radio);
      option.text = radio->text();
      check(radio, radio->text(), radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width());
    }
    for (const QGroupBox* group : w.frm->findChildren<QGroupBox*>()) {
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = group->title();
      option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
      const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
      check(group, group->title(), std::min(label.width(), group->width() - label.left()));
    }
    for (const QComboBox* combo : w.frm->findChildren<QComboBox*>()) {
      QStyleOptionComboBox option;
      option.initFrom(combo);
      option.editable = false;
      const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
      for (int i = 0; i < combo->count(); ++i) check(combo, combo->itemText(i), field.width());
    }
    auto* pages = w.get<QTabWidget>("pgCtrl");
    for (int i = 0; i < pages->count(); ++i) check(pages->tabBar(), pages->tabText(i), pages->tabBar()->tabRect(i).width() - 8);
    // Grid labels: the status labels and the names of every inventory category.
    auto* status = w.get<ValueGrid>("sGrid1");
    for (int row = 0; row < status->RowCount(); ++row) {
      check(status, status->Cell(0, row), status->ColWidth(0));
      check(status, status->Cell(1, row), status->ColWidth(1) - 4);
    }
    auto* inventory = w.get<ValueGrid>("sGrid2");
    for (const InventoryCategory& category : kCategories)
      for (std::size_t i = 0; i < category.list.length; ++i)
        check(inventory, QStringLiteral(" ") + Q(EquipmentName(static_cast<int>(category.firstName + i))), inventory->ColWidth(0));
    check(inventory, inventory->Cell(0, 0), inventory->ColWidth(0));
    check(inventory, inventory->Cell(1, 0), inventory->ColWidth(1));
    check(inventory, QStringLiteral("99"), inventory->ColWidth(1) - 4);
    // The widest value each numeric box can hold.
    const char* widest[] = {"2100000000", "99", "59", "255", "99"};
    for (int tag = 0; tag < 5; ++tag) {
      auto* box = w.get<TMyEdit>(QStringLiteral("edtSt%1").arg(tag).toLatin1().constData());
      QStyleOptionFrame option;
      option.initFrom(box);
      option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
      const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
      check(box, QString::fromLatin1(widest[tag]), text.width() - 4);  // QLineEdit's own 2-pixel margins
    }
    auto* members = w.get<QListWidget>("clstMember");
    for (int i = 0; i < members->count(); ++i) {
      const QRect item = members->visualItemRect(members->item(i));
      check(members, members->item(i)->text(), members->viewport()->width() - 11 - 12);  // box and spacing
      if (item.height() < QFontMetrics(members->font()).ascent()) clipped << "clstMember row height";
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("\n")));
  }

  // Design order, disabled controls skipped: in the no-file state the name box
  // and btnRename are passed over.
  void tabOrderWithoutFile() {
    Window w;
    w.ShowActive();
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    w.get<TMyEdit>("edtSt0")->setFocus();
    QStringList visited;
    for (int i = 0; i < 7; ++i) {
      visited << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, QStringList({"edtSt0", "edtSt1", "edtSt2", "edtSt3", "clstMember", "edtSt4", "sGrid2"}));
  }

  void tabOrderCharacterPage() {
    Window w;
    w.ShowActive();
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(0);
    w.get<ValueGrid>("sGrid1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Everything else on the page waits for a file.
    QVERIFY(QApplication::focusWidget() != w.get<ValueGrid>("sGrid1"));
    QVERIFY(!w.get<QWidget>("tab1")->isAncestorOf(QApplication::focusWidget()));
  }

  // --- The numeric entry boxes in the window ---------------------------------------------------

  void entryBoxTyping_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("05") << 1 << "05" << "5";
    QTest::newRow("007 action count") << 3 << "007" << "7";
    QTest::newRow("hours 99") << 1 << "99" << "99";
    QTest::newRow("minutes 60") << 2 << "60" << "59";
    QTest::newRow("action count 256") << 3 << "256" << "255";
    QTest::newRow("bulk 45 weapons") << 4 << "45" << "31";
    QTest::newRow("money nine digits") << 0 << "123456789" << "123456789";
    QTest::newRow("money int max") << 0 << "2147483647" << "2100000000";
    QTest::newRow("money ten nines") << 0 << "9999999999" << "2100000000";
    QTest::newRow("money eleventh digit refused") << 0 << "12345678901" << "1234567890";
    // Each box takes as many digits as its largest value has.
    QTest::newRow("hours third digit refused") << 1 << "123" << "12";
    QTest::newRow("minutes third digit refused") << 2 << "100" << "10";
    QTest::newRow("action count fourth digit refused") << 3 << "1234" << "123";
    QTest::newRow("bulk third digit refused") << 4 << "100" << "10";
    QTest::newRow("letters refused") << 3 << "1a2b" << "12";
  }
  void entryBoxTyping() {
    QFETCH(int, tag);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    Window w;
    w.ShowActive();
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    auto* box = w.get<TMyEdit>(QStringLiteral("edtSt%1").arg(tag).toLatin1().constData());
    box->setFocus();
    box->selectAll();
    Type(keys);
    QCOMPARE(box->text(), shown);
  }

  void entryBoxEmptiedShowsSelectedZero() {
    Window w;
    w.ShowActive();
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    auto* box = w.get<TMyEdit>("edtSt0");
    box->setFocus();
    Type(QStringLiteral("123"));
    QCOMPARE(box->text(), QStringLiteral("123"));
    for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("0"));
    QCOMPARE(box->selectedText(), QStringLiteral("0"));
    Type(QStringLiteral("7"));
    QCOMPARE(box->text(), QStringLiteral("7"));
  }

  void entryBoxProgramTextIsClamped() {
    Window w;
    auto* minutes = w.get<TMyEdit>("edtSt2");
    minutes->setText(QStringLiteral("300"));
    QCOMPARE(minutes->text(), QStringLiteral("59"));
    auto* hours = w.get<TMyEdit>("edtSt1");
    hours->setText(QStringLiteral("150"));
    QCOMPARE(hours->text(), QStringLiteral("99"));
  }

  void entryBoxPasteNegative() {
    Window w;
    auto* money = w.get<TMyEdit>("edtSt0");
    money->setText(QStringLiteral("42"));
    money->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("-1"));
    money->paste();
    QCOMPARE(money->text(), QStringLiteral("42"));
  }

  void entryBoxDoubleClickSelectsAll() {
    Window w;
    w.ShowActive();
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    auto* money = w.get<TMyEdit>("edtSt0");
    money->setText(QStringLiteral("123456"));
    money->deselect();
    QTest::mouseDClick(money, Qt::LeftButton, {}, QPoint(5, 10));
    QCOMPARE(money->selectedText(), QStringLiteral("123456"));
  }

  // --- The value grids in the window ------------------------------------------------------------

  void gridEditing_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed");   // what the editor holds
    QTest::addColumn<QString>("stored");  // what the cell holds once the editor closed
    QTest::addColumn<QString>("close");
    auto row = [](const char* name, const char* grid, int r, const char* keys, const char* typed, const char* stored,
                  const char* close) {
      QTest::newRow(name) << QString::fromLatin1(grid) << r << QString::fromLatin1(keys) << QString::fromLatin1(typed)
                          << QString::fromLatin1(stored) << QString::fromLatin1(close);
    };
    row("LV 256", "sGrid1", 1, "256", "256", "255", "enter");
    row("EXP 200", "sGrid1", 2, "200", "200", "200", "enter");
    row("最大HP 5000, fifth digit cut", "sGrid1", 3, "50000", "5000", "1023", "focus");
    row("AGI 1023", "sGrid1", 10, "1023", "1023", "1023", "enter");
    row("MOV 99, third digit cut", "sGrid1", 11, "999", "99", "15", "enter");
    row("JMP 7", "sGrid1", 12, "7", "7", "7", "down");
    row("SEXY 300", "sGrid1", 13, "300", "300", "255", "focus");
    row("HEALTH 255", "sGrid1", 16, "255", "255", "255", "enter");
    row("letters discarded", "sGrid1", 1, "1a2.b", "12", "12", "enter");
    row("blank discarded", "sGrid1", 3, "1 0", "10", "10", "enter");
    row("weapon parts 45", "sGrid2", 1, "45", "45", "31", "enter");
    row("weapon parts 99", "sGrid2", 5, "99", "99", "31", "focus");
    row("weapon parts third digit cut", "sGrid2", 2, "123", "12", "12", "down");
    row("weapon parts 7", "sGrid2", 81, "7", "7", "7", "enter");
  }
  void gridEditing() {
    QFETCH(QString, grid);
    QFETCH(int, row);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, close);
    Window w;
    w.ShowActive();
    auto* g = w.get<ValueGrid>(grid.toLatin1().constData());
    w.get<QTabWidget>("pgCtrl")->setCurrentWidget(g->parentWidget());
    g->scrollTo(g->model()->index(row - 1, 1));
    ClickValueCell(g, row);
    QCOMPARE(g->CurrentRow(), row);
    Type(keys);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor && g->isAncestorOf(editor));
    QCOMPARE(editor->text(), typed);
    // Until the editor closes the cell keeps what it had.
    QCOMPARE(g->Cell(1, row), QStringLiteral("0"));
    if (close == "enter") QTest::keyClick(editor, Qt::Key_Return);
    if (close == "down") QTest::keyClick(editor, Qt::Key_Down);
    if (close == "focus") w.get<QTabWidget>("pgCtrl")->setFocus();
    // Enter commits through a queued call.
    QTRY_COMPARE(g->Cell(1, row), stored);
  }

  void gridBackspace() {
    Window w;
    w.ShowActive();
    auto* g = w.get<ValueGrid>("sGrid1");
    ClickValueCell(g, 3);
    Type(QStringLiteral("123"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(g->Cell(1, 3), QStringLiteral("12"));
  }

  // Pasted text: digits go in and are clamped like typed ones; anything else is refused.
  void gridPaste_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored");
    QTest::newRow("digits, clamped") << "99" << "15";
    QTest::newRow("negative refused") << "-12" << "3";
    QTest::newRow("letters refused") << "1x" << "3";
  }
  void gridPaste() {
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    Window w;
    w.ShowActive();
    auto* g = w.get<ValueGrid>("sGrid1");
    g->SetCell(1, 11, QStringLiteral("3"));  // MOV
    ClickValueCell(g, 11);
    QTest::keyClick(g, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    editor->paste();
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QCOMPARE(g->Cell(1, 11), stored);
  }

  // Until the user first makes a cell current, the grid cannot be edited.
  void gridEditingStartsWithTheFirstClick() {
    Window w;
    w.ShowActive();
    auto* g = w.get<ValueGrid>("sGrid1");
    g->setFocus();
    Type(QStringLiteral("5"));
    QVERIFY(!g->editingEnabled());
    QCOMPARE(QApplication::focusWidget(), g);
    QCOMPARE(g->Cell(1, 1), QStringLiteral("0"));
    QTest::keyClick(g, Qt::Key_Down);  // a move with the navigation keys counts as a click
    QVERIFY(g->editingEnabled());
    Type(QStringLiteral("5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(g->Cell(1, g->CurrentRow()), QStringLiteral("5"));
  }

  // A stored count above the row's limit is shown whole and survives an edit
  // that changes nothing.
  void gridLongStoredValueSurvivesALook() {
    Window w;
    w.ShowActive();
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    auto* g = w.get<ValueGrid>("sGrid2");
    g->SetCell(1, 2, QStringLiteral("120"));
    ClickValueCell(g, 2);
    QTest::keyClick(g, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("120"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QCOMPARE(g->Cell(1, 2), QStringLiteral("120"));
  }

  // Tab inside the editor leaves the grid, storing the clamped value.
  void gridTabLeavesTheGrid() {
    Window w;
    w.ShowActive();
    auto* g = w.get<ValueGrid>("sGrid1");
    ClickValueCell(g, 11);
    Type(QStringLiteral("20"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(g->Cell(1, 11), QStringLiteral("15"));
    QVERIFY(!g->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != g);
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::MainWindowTest)
#include "main_window_test.moc"
