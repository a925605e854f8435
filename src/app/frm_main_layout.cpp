// TFrmMain's widgets: where each lies, its caption and its limits.
#include "app/frm_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/appearance.h"
#include "app/frm_main_internal.h"
#include "app/prompts.h"
#include "controls/entry_box_rule.h"
#include "controls/myedit.h"
#include "controls/numeric_text.h"
#include "controls/qt_text.h"
#include "controls/value_grid.h"
#include "fields/character_record.h"
#include "fields/display_names.h"
#include "fields/inventory.h"
#include "fields/list_entries.h"

namespace kestrow::gui {

namespace {

constexpr int kClientWidth = 392;
constexpr int kClientHeight = 381;

template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// Labels size themselves to their text, so none is ever cut.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

// The frame line runs through the middle of the title, which opens it, as the
// design expects: the skill box lies over such an opening.
QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, int left, int top, int width,
                     int height) {
  auto* group = Place(new QGroupBox(title, parent), name, left, top, width, height);
  group->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 2px groove palette(midlight); margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px; padding: 0 1px; }"));
  return group;
}

QComboBox* MakeList(QWidget* parent, const char* name, int left, int top, int width, int visibleItems) {
  auto* combo = Place(new QComboBox(parent), name, left, top, width, 20);
  combo->setMaxVisibleItems(visibleItems);
  return combo;
}

}  // namespace

int InventoryValueColumnWidth(int scrollBarExtent) { return 56 - scrollBarExtent; }

// --- Construction ---------------------------------------------------------------------

void TFrmMain::SetUpWindow() {
  prompts_.AttachTo(this);
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(Text(texts::kTitle));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(FormFont());

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);
  // The window is as large as the client area and the menu bar, and no larger.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  pgCtrl = Place(new QTabWidget(client), "pgCtrl", 1, 8, 391, 373);
  tab1 = new QWidget();
  tab1->setObjectName(QStringLiteral("tab1"));
  tab2 = new QWidget();
  tab2->setObjectName(QStringLiteral("tab2"));
  pgCtrl->addTab(tab1, Text(texts::kTabCharacter));
  pgCtrl->addTab(tab2, Text(texts::kTabItems));
}

void TFrmMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("Menu"));
  auto addMenu = [bar](const char* name, const QString& title) {
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
  };
  auto addItem = [](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    return action;
  };
  auto addBar = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

  QMenu* file = addMenu("menuFile", Text(texts::kMenuFile));
  menuOpen = addItem(file, "menuOpen", Text(texts::kMenuOpen), QKeySequence(Qt::CTRL | Qt::Key_O));
  menuSave = addItem(file, "menuSave", Text(texts::kMenuSave), QKeySequence(Qt::CTRL | Qt::Key_S));
  addBar(file, "barVersions");
  menuKeepVersions = addItem(file, "menuKeepVersions", Text(texts::kMenuKeepVersions));
  menuKeepVersions->setCheckable(true);
  menuKeepVersions->setChecked(EditorSettings().value(QLatin1String(kKeepVersionsKey), true).toBool());
  menuRestore = addItem(file, "menuRestore", Text(texts::kMenuRestore));
  addBar(file, "bar1");
  menuExit = addItem(file, "menuExit", Text(texts::kMenuExit));

  QMenu* edit = addMenu("menuEdit", Text(texts::kMenuEdit));
  menuUndo = addItem(edit, "menuUndo", Text(texts::kMenuUndo), QKeySequence(Qt::CTRL | Qt::Key_U));
  addBar(edit, "bar2");
  menuCopy = addItem(edit, "menuCopy", Text(texts::kMenuCopy), QKeySequence(Qt::CTRL | Qt::Key_R));
  menuPaste = addItem(edit, "menuPaste", Text(texts::kMenuPaste), QKeySequence(Qt::CTRL | Qt::Key_W));

  QMenu* slotMenu = addMenu("menuSelSav", Text(texts::kMenuSelSav));
  menuSelSav[0] = addItem(slotMenu, "menuSelSav1", Text(texts::kMenuSelSav1));
  menuSelSav[1] = addItem(slotMenu, "menuSelSav2", Text(texts::kMenuSelSav2));

  QMenu* other = addMenu("menuOther", Text(texts::kMenuOther));
  const char* eventNames[] = {"menuEvent1", "menuEvent2", "menuEvent3", "menuEvent4"};
  const QString eventCaptions[] = {Text(texts::kMenuEvent1), Text(texts::kMenuEvent2),
                                   Text(texts::kMenuEvent3), Text(texts::kMenuEvent4)};
  for (std::size_t i = 0; i < menuEvent.size(); ++i) menuEvent[i] = addItem(other, eventNames[i], eventCaptions[i]);

  for (QAction* a : menuSelSav) a->setCheckable(true);
  // A completion command is a check mark the save reads; clicking only flips it.
  for (QAction* a : menuEvent) a->setCheckable(true);
}

void TFrmMain::CreateCharacterTab() {
  sGrid1 = Place(new ValueGrid(tab1), "sGrid1", 10, 12, 109, 293);
  sGrid1->SetRowCount(kStatusGridRows);
  sGrid1->SetColWidth(0, 64);
  sGrid1->SetColWidth(1, 39);
  sGrid1->setLimits([](int row) {
    const StatusField& field = kStatusFields[static_cast<std::size_t>(row - 1)];
    return GridLimit{static_cast<int>(field.Digits()), field.Max()};
  });
  // A grid always has a current cell, the first value cell to begin with.
  sGrid1->SetCurrentRow(1);

  grp1 = MakeGroup(tab1, "grp1", Text(texts::kGrp1), 128, 7, 244, 55);
  lblChara = MakeLabel(grp1, "lblChara", Text(texts::kLblChara), 12, 22);
  QFont charaFont;
  charaFont.setFamilies(QStringList{QStringLiteral("Tahoma")} + JapaneseFamilies());
  charaFont.setPixelSize(11);
  charaFont.setBold(true);
  lblChara->setFont(charaFont);
  lblChara->adjustSize();
  cmbChara = MakeList(grp1, "cmbChara", 98, 20, 133, static_cast<int>(kCharacterNameCount));
  for (int c = 0; c < static_cast<int>(kCharacterNameCount); ++c) cmbChara->addItem(Utf8(CharacterListEntry(c)));

  grp2 = MakeGroup(tab1, "grp2", Text(texts::kGrp2), 128, 69, 244, 166);
  for (std::size_t p = 0; p < kEquipPartCount; ++p) {
    const EquipPartInfo& part = kEquipParts[p];
    const int top = 20 + 22 * static_cast<int>(p);
    const QByteArray n = QByteArray::number(static_cast<int>(p) + 1);
    lblSoubi[p] = MakeLabel(grp2, ("lblSoubi" + n).constData(), QString::fromUtf8(part.label), 12, top + 4);
    cmbSoubi[p] = MakeList(grp2, ("cmbSoubi" + n).constData(), 69, top, 162, 20);
    cmbSoubi[p]->addItem(Text(texts::kNoEquipment));
    for (std::size_t i = 1; i < part.ListSize(); ++i)
      cmbSoubi[p]->addItem(Utf8(EquipmentListEntry(part.part, i)));
  }

  const QString presetCaptions[] = {Text(texts::kBtnSetStatus1), Text(texts::kBtnSetStatus2), Text(texts::kBtnSetStatus3)};
  for (std::size_t i = 0; i < btnSetStatus.size(); ++i) {
    const QByteArray name = "btnSetStatus" + QByteArray::number(static_cast<int>(i) + 1);
    btnSetStatus[i] = Place(new QPushButton(presetCaptions[i], tab1), name.constData(),
                            11 + 36 * static_cast<int>(i), 308, 36, 25);
  }

  // The check box stands in for the group's title: the caption is blanks the
  // width of the box, so the frame line is open where the box lies over it.
  grp3 = MakeGroup(tab1, "grp3", QString(14, QChar(0x3000)), 128, 242, 244, 91);
  const QString skillCaptions[] = {Text(texts::kOptSkil1),
                                   Text(texts::kOptSkil2), Text(texts::kOptSkil3)};
  for (std::size_t i = 0; i < optSkil.size(); ++i) {
    const QByteArray name = "optSkil" + QByteArray::number(static_cast<int>(i) + 1);
    optSkil[i] = new QRadioButton(skillCaptions[i], grp3);
    optSkil[i]->setObjectName(QString::fromLatin1(name));
    optSkil[i]->move(12, 22 + 20 * static_cast<int>(i));
    optSkil[i]->adjustSize();
  }
  chkSkilSet = new QCheckBox(Text(texts::kChkSkilSet), tab1);
  chkSkilSet->setObjectName(QStringLiteral("chkSkilSet"));
  chkSkilSet->setGeometry(140, 240, 101, 17);
  chkSkilSet->raise();
}

void TFrmMain::CreateItemTab() {
  grp4 = MakeGroup(tab2, "grp4", Text(texts::kGrp4), 10, 7, 179, 121);
  lblStatus[0] = MakeLabel(grp4, "lblStatus1", Text(texts::kLblStatus1), 16, 24);
  lblStatus[1] = MakeLabel(grp4, "lblStatus2", Text(texts::kLblStatus2), 16, 46);
  lblStatus[2] = MakeLabel(grp4, "lblStatus3", Text(texts::kLblStatus3), 118, 45);
  lblStatus[3] = MakeLabel(grp4, "lblStatus4", Text(texts::kLblStatus4), 16, 68);
  lblStatus[4] = MakeLabel(grp4, "lblStatus5", Text(texts::kLblStatus5), 16, 90);
  editCharaName = Place(new QLineEdit(grp4), "editCharaName", 76, 64, 89, 20);
  editCharaName->setReadOnly(true);
  editCharaName->setEnabled(false);
  QPalette namePalette = editCharaName->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    namePalette.setColor(group, QPalette::Base, namePalette.color(group, QPalette::Button));
  editCharaName->setPalette(namePalette);
  btnRename = Place(new QPushButton(QStringLiteral("..."), grp4), "btnRename", 144, 86, 21, 21);

  grp5 = MakeGroup(tab2, "grp5", Text(texts::kGrp5), 10, 135, 179, 139);
  clstMember = Place(new QListWidget(grp5), "clstMember", 16, 18, 149, 108);
  clstMember->setFont(JapaneseFont(13));
  clstMember->setUniformItemSizes(true);
  // Rows 13 pixels high, as designed; the check box is drawn to fit them.
  clstMember->setStyleSheet(QStringLiteral("QListWidget::indicator { width: 11px; height: 11px; }"));
  clstMember->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int c = 0; c < static_cast<int>(kCharacterNameCount); ++c) {
    auto* item = new QListWidgetItem(Utf8(CharacterName(c)), clstMember);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, 13));
  }

  grp6 = MakeGroup(tab2, "grp6", Text(texts::kGrp6), 10, 281, 179, 52);
  lblStatus[5] = MakeLabel(grp6, "lblStatus6", Text(texts::kLblStatus6), 61, 23);
  btnSetItem = Place(new QPushButton(Text(texts::kBtnSetItem), grp6), "btnSetItem", 88, 17, 77, 23);

  lblItemSet = MakeLabel(tab2, "lblItemSet", Text(texts::kLblItemSet), 204, 17);
  cmbItemSet = MakeList(tab2, "cmbItemSet", 264, 13, 107, static_cast<int>(kCategoryCount));
  for (const InventoryCategory& category : kCategories) cmbItemSet->addItem(QString::fromUtf8(category.label));

  sGrid2 = Place(new ValueGrid(tab2), "sGrid2", 199, 40, 172, 293);
  sGrid2->SetColWidth(0, 110);
  sGrid2->setLimits([this](int) {
    const std::uint32_t maximum = kCategories[currentCategory_].maxTyped;
    return GridLimit{DecimalDigits(maximum), maximum};
  });
}

void TFrmMain::CreateEntryBoxes() {
  struct BoxPlace {
    QWidget* parent;
    int left, top, width;
  };
  const std::array<BoxPlace, kEntryBoxCount> places = {{
      {grp4, 76, 20, 89},  // money
      {grp4, 76, 42, 40},  // hours
      {grp4, 125, 42, 40},  // minutes
      {grp4, 76, 86, 40},  // action count
      {grp6, 16, 19, 40},  // bulk count
  }};
  for (std::size_t tag = 0; tag < kEntryBoxCount; ++tag) {
    auto* box = new TMyEdit(places[tag].parent);
    box->setObjectName(QStringLiteral("edtSt%1").arg(tag));
    box->setText(QStringLiteral("0"));
    box->setTypingLimit(EntryBoxTypingLimit(tag));
    box->setGeometry(places[tag].left, places[tag].top, places[tag].width, 20);
    edtSt[tag] = box;
  }
}

void TFrmMain::SetTabOrders() {
  // Tab walks the page tabs, then the shown page's controls in their design
  // order; disabled controls are skipped.
  const QList<QWidget*> order = {
      pgCtrl,
      cmbChara, sGrid1, btnSetStatus[0], btnSetStatus[1], btnSetStatus[2],
      cmbSoubi[0], cmbSoubi[1], cmbSoubi[2], cmbSoubi[3], cmbSoubi[4], cmbSoubi[5],
      chkSkilSet, optSkil[0], optSkil[1], optSkil[2],
      edtSt[kMoneyBox], edtSt[kHoursBox], edtSt[kMinutesBox], editCharaName, btnRename, edtSt[kActionsBox],
      clstMember, edtSt[kBulkCountBox], btnSetItem, cmbItemSet, sGrid2,
  };
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace kestrow::gui
