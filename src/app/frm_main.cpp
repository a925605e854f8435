#include "app/frm_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <functional>
#include <optional>

#include "app/appearance.h"
#include "app/path_resolve.h"
#include "app/prompts.h"
#include "controls/entry_box_rule.h"
#include "controls/focus_wheel.h"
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

// Rows of the status grid: the header and one per status field.
constexpr int kStatusGridRows = static_cast<int>(kStatusCount) + 1;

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

QString Utf8(const std::string& s) { return QString::fromStdString(s); }


std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

constexpr const char* kKeepVersionsKey = "keepVersions";

QSettings EditorSettings() { return QSettings(QStringLiteral("kestrowmanda"), QStringLiteral("kestrowmanda-editor")); }

QString ChangedRegionsText(const ChangeCheck& check) {
  QStringList regions;
  if (check.regions & kRegionHeader) regions << Text(texts::kRegionHeader);
  if (check.regions & kRegionCommon) regions << Text(texts::kRegionCommon);
  if (check.regions & kRegionSlot1) regions << Text(texts::kRegionSlot1);
  if (check.regions & kRegionSlot2) regions << Text(texts::kRegionSlot2);
  return regions.join(Text(texts::kRegionSeparator));
}

// What a failed save leaves the user to know: the problem, the system's
// reason, and in what state the file is now.
QString SaveFailureText(const SaveOutcome& outcome) {
  QString text = Utf8(outcome.problem.FullText());
  if (outcome.problem.error == FileError::VersionNotKept)
    text += QLatin1Char('\n') + Text(texts::kTurnOffVersionsHint);
  return text;
}

// The problems the user is told of in the editor's fixed words get exactly
// those; for the others the system's reason is worth showing too.
QString ProblemText(const FileProblem& problem) {
  switch (problem.error) {
    case FileError::ReadFailed:
    case FileError::CannotOpenForWrite:
    case FileError::WriteFailed:
    case FileError::Locked:
    case FileError::FileChanged: return Utf8(problem.FullText());
    default: return Utf8(problem.message);
  }
}

// The one local file a drag carries, when that is all it carries. Several
// files, a web address or a folder are refused, and so is a drop while a
// dialog is open: the dialog's answer belongs to the file it was asked about.
std::optional<QString> DraggedSaveFile(const QDropEvent& event) {
  if (QApplication::activeModalWidget()) return std::nullopt;
  const QList<QUrl> urls = event.mimeData()->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
  const QString path = urls.first().toLocalFile();
  if (!IsExistingFile(path)) return std::nullopt;
  return path;
}

// The action the window takes a file with. Never a move: a file manager
// deletes the source of a move once the drop is accepted.
Qt::DropAction FileDropAction(Qt::DropActions offered) {
  if (offered & Qt::CopyAction) return Qt::CopyAction;
  if (offered & Qt::LinkAction) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

// Hands the window every drag that carries addresses, whichever of its
// controls is under the pointer: an edit box would take a file's name as text.
class FileDragFilter : public QObject {
 public:
  FileDragFilter(QWidget* window, std::function<bool(QDropEvent*)> answer)
      : QObject(window), window_(window), answer_(std::move(answer)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: break;
      default: return false;
    }
    if (watched == window_ || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_)
      return false;
    auto* drag = static_cast<QDropEvent*>(event);
    if (!drag->mimeData()->hasUrls()) return false;  // text for an edit box goes on to it
    answer_(drag);
    return true;
  }

 private:
  QWidget* window_;
  std::function<bool(QDropEvent*)> answer_;
};

}  // namespace

int InventoryValueColumnWidth(int scrollBarExtent) { return 56 - scrollBarExtent; }

TFrmMain::TFrmMain(Prompts& prompts, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), versions_(VersionStore::DefaultRoot()) {
  SetUpWindow();
  CreateMenus();
  CreateCharacterTab();
  CreateItemTab();
  CreateEntryBoxes();
  SetTabOrders();
  ConnectWidgets();
  FormCreate(arguments);
}

TFrmMain::~TFrmMain() {
  // A cell editor still open would be committed while QWidget's destructor
  // takes the window apart, and its limits and end-of-edit handlers belong to
  // this window: end the edits while the window is whole.
  sGrid1->FinishEdit();
  sGrid2->FinishEdit();
}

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

void TFrmMain::ConnectWidgets() {
  connect(menuOpen, &QAction::triggered, this, &TFrmMain::menuOpenClick);
  connect(menuSave, &QAction::triggered, this, &TFrmMain::menuSaveClick);
  connect(menuKeepVersions, &QAction::toggled, this, &TFrmMain::menuKeepVersionsClick);
  connect(menuRestore, &QAction::triggered, this, &TFrmMain::menuRestoreClick);
  connect(menuExit, &QAction::triggered, this, &TFrmMain::menuExitClick);
  connect(menuUndo, &QAction::triggered, this, &TFrmMain::menuUndoClick);
  connect(menuCopy, &QAction::triggered, this, &TFrmMain::menuCopyClick);
  connect(menuPaste, &QAction::triggered, this, &TFrmMain::menuPasteClick);
  for (std::size_t i = 0; i < menuSelSav.size(); ++i)
    connect(menuSelSav[i], &QAction::triggered, this, [this, i] { menuSelSavClick(static_cast<int>(i) + 1); });
  for (QAction* a : menuEvent) connect(a, &QAction::triggered, this, &TFrmMain::menuEventClick);

  for (std::size_t tag = 0; tag < kEntryBoxCount; ++tag) {
    connect(edtSt[tag], &QLineEdit::textChanged, this, [this, tag] { edtStChange(static_cast<int>(tag)); });
    connect(edtSt[tag], &TMyEdit::doubleClicked, this, [this, tag] { edtStDblClick(static_cast<int>(tag)); });
  }

  // activated: only the user's choices, never the program's selections.
  connect(cmbChara, &QComboBox::activated, this, &TFrmMain::cmbCharaClick);
  connect(cmbItemSet, &QComboBox::activated, this, &TFrmMain::cmbItemSetClick);
  for (std::size_t i = 0; i < btnSetStatus.size(); ++i)
    connect(btnSetStatus[i], &QPushButton::clicked, this, [this, i] { btnSetStatusClick(static_cast<int>(i) + 1); });
  // Every change of the tick, the program's too, as the radio buttons follow it.
  connect(chkSkilSet, &QCheckBox::toggled, this, &TFrmMain::chkSkilSetClick);
  connect(btnRename, &QPushButton::clicked, this, &TFrmMain::btnRenameClick);
  connect(btnSetItem, &QPushButton::clicked, this, &TFrmMain::btnSetItemClick);
  clstMember->installEventFilter(this);

  setAcceptDrops(true);
  // On the application, as the grids make their cell editors as they go.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->installEventFilter(new FileDragFilter(this, [this](QDropEvent* event) { return AnswerFileDrag(event); }));
    app->installEventFilter(new FocusWheelFilter(this));
  }
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == clstMember && event->type() == QEvent::KeyPress)
    clstMemberKeyDown(static_cast<QKeyEvent*>(event)->key());
  return QMainWindow::eventFilter(watched, event);  // the list handles the key as well
}

void TFrmMain::FormCreate(const QStringList& arguments) {
  pgCtrl->setCurrentWidget(tab1);
  ResetToNoFile();
  startedWithArguments_ = !arguments.isEmpty();
  if (!startedWithArguments_) return;
  const QString path = ResolveLongPath(arguments.first());
  if (!IsExistingFile(path)) return;
  filePath_ = path;
  OpenSaveFile();
}

// --- States ------------------------------------------------------------------------------

void TFrmMain::ResetToNoFile() {
  slot_ = 0;
  currentCharacter_ = 0;
  currentCategory_ = 0;
  filePath_.clear();
  present_ = {};
  pasteAvailable_ = false;
  undoAvailable_ = false;

  for (QAction* a : menuEvent) a->setChecked(false);
  {
    const QSignalBlocker blockItems(cmbItemSet);
    const QSignalBlocker blockChara(cmbChara);
    cmbItemSet->setCurrentIndex(0);
    cmbChara->setCurrentIndex(0);
  }
  chkSkilSet->setChecked(false);
  optSkil[0]->setChecked(true);
  clstMember->setCurrentRow(0);
  editCharaName->setText(QString());
  sGrid2->SetColWidth(1, InventoryValueColumnWidth(
                             sGrid2->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sGrid2->verticalScrollBar())));
  for (int i = 0; i < clstMember->count(); ++i) clstMember->item(i)->setCheckState(Qt::Unchecked);
  for (QComboBox* combo : cmbSoubi) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(0);
  }
  // Through the change handler, as every text of these boxes goes.
  for (TMyEdit* box : edtSt) box->setText(QStringLiteral("0"));

  sGrid1->SetCell(1, 0, Text(texts::kStatusValueHeader));
  sGrid2->SetCell(0, 0, Text(texts::kItemNameHeader));
  sGrid2->SetCell(1, 0, Text(texts::kItemCountHeader));
  for (int row = 1; row < kStatusGridRows; ++row) {
    sGrid1->SetCell(0, row, QStringLiteral(" ") + QString::fromUtf8(kStatusFields[static_cast<std::size_t>(row - 1)].label));
    sGrid1->SetCell(1, row, QStringLiteral("0"));
  }
  const InventoryCategory& weapons = kCategories[0];
  sGrid2->SetRowCount(static_cast<int>(weapons.list.length) + 1);
  for (int row = 1; row < sGrid2->RowCount(); ++row) {
    sGrid2->SetCell(0, row, QStringLiteral(" ") + Utf8(EquipmentName(static_cast<int>(weapons.firstName) + row - 1)));
    sGrid2->SetCell(1, row, QStringLiteral("0"));
  }
  sGrid2->SetCurrentRow(1);
  sGrid2->SetTopRow(1);

  UpdateEnabledStates();
}

// Every enabled state and the slot check marks follow from a few facts: is a
// file open, which slots does it hold, which slot is current, can the user
// paste or undo, is the skill box ticked.
void TFrmMain::UpdateEnabledStates() {
  const bool open = !filePath_.isEmpty();
  menuSave->setEnabled(open);
  menuCopy->setEnabled(open);
  menuPaste->setEnabled(open && pasteAvailable_);
  menuUndo->setEnabled(open && undoAvailable_);
  for (std::size_t s = 0; s < menuSelSav.size(); ++s) {
    menuSelSav[s]->setEnabled(open && present_[s]);
    menuSelSav[s]->setChecked(open && s == slot_);
  }
  for (QAction* a : menuEvent) a->setEnabled(open);
  for (QPushButton* b : btnSetStatus) b->setEnabled(open);
  btnRename->setEnabled(open);
  btnSetItem->setEnabled(open);
  cmbItemSet->setEnabled(open);
  cmbChara->setEnabled(open);
  for (QComboBox* combo : cmbSoubi) combo->setEnabled(open);
  chkSkilSet->setEnabled(open);
  for (QRadioButton* option : optSkil) option->setEnabled(open && chkSkilSet->isChecked());
}

// Taking the focus closes a grid's cell editor, which stores its clamped value,
// before a command reads the cells.
void TFrmMain::FocusPageControl() {
  pgCtrl->setFocus();
  // Without an active window no focus moves; end the edits directly then.
  sGrid1->FinishEdit();
  sGrid2->FinishEdit();
}

// --- The numeric entry boxes --------------------------------------------------------------

void TFrmMain::edtStChange(int tag) {
  TMyEdit* box = edtSt[static_cast<std::size_t>(tag)];
  const QString text = EntryBoxText(tag, box->text(), currentCategory_);
  // Setting the text raises this handler once more, which finds it final.
  if (text != box->text()) box->setText(text);
  // A lone 0 is selected, so that the next digit typed replaces it.
  if (text == QLatin1String("0")) box->selectAll();
}

void TFrmMain::edtStDblClick(int tag) { edtSt[static_cast<std::size_t>(tag)]->selectAll(); }

// --- File, slot and save -----------------------------------------------------------------

void TFrmMain::menuOpenClick() {
  const std::optional<QString> chosen = prompts_.ChooseOpenFile();
  if (!chosen) return;
  filePath_ = *chosen;
  OpenSaveFile();
}

void TFrmMain::OpenSaveFile() {
  OpenResult result = ::kestrow::OpenSaveFile(NativePath(filePath_));
  if (!result.save) {
    TakeOpenFailureSteps(result.problem);
    return;
  }
  image_ = result.save->image;
  baseline_ = result.save->baseline;
  present_ = result.save->present;
  slot_ = result.save->FirstPresentSlot();
  pasteAvailable_ = false;
  undoAvailable_ = false;
  for (QAction* a : menuEvent) a->setChecked(false);
  UpdateEnabledStates();
  ShowCharacter();
  ShowProgress();
  ShowInventory();
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* event) { AnswerFileDrag(event); }

void TFrmMain::dragMoveEvent(QDragMoveEvent* event) { AnswerFileDrag(event); }

void TFrmMain::dropEvent(QDropEvent* event) { AnswerFileDrag(event); }

// Accepts or refuses a drag as it enters, moves and is dropped, and opens the
// file once it is dropped. The open waits for the drop to be answered: a
// message box shown inside the drop would hold the file manager until closed.
bool TFrmMain::AnswerFileDrag(QDropEvent* event) {
  const std::optional<QString> file = DraggedSaveFile(*event);
  const Qt::DropAction action = FileDropAction(event->possibleActions());
  if (!file || action == Qt::IgnoreAction) {
    event->ignore();
    return false;
  }
  event->setDropAction(action);
  event->accept();
  if (event->type() == QEvent::Drop)
    QMetaObject::invokeMethod(this, [this, path = *file] { OpenDroppedFile(path); }, Qt::QueuedConnection);
  return true;
}

// The open dialog takes the focus from a cell being edited, which ends the
// edit; a drop takes no focus, so the edit ends here, before the new file
// fills the cells, and does not carry over into it.
void TFrmMain::OpenDroppedFile(const QString& path) {
  sGrid1->FinishEdit();
  sGrid2->FinishEdit();
  filePath_ = path;
  OpenSaveFile();
}

void TFrmMain::TakeOpenFailureSteps(const FileProblem& problem) {
  ReportError(ProblemText(problem));
  ResetToNoFile();
  if (!startedWithArguments_) pgCtrl->setFocus();
}

void TFrmMain::ReportError(const QString& text) {
  prompts_.Report(Text(texts::kErrorCaption), text, Prompts::Icon::Information);
}

void TFrmMain::menuSelSavClick(int tag) {
  const std::size_t slot = static_cast<std::size_t>(tag - 1);
  if (filePath_.isEmpty() || slot == slot_) {
    UpdateEnabledStates();  // clicking a checked item must not clear its mark
    return;
  }
  FocusPageControl();
  CommitCharacter();
  CommitInventory();
  CommitProgress();
  pasteAvailable_ = false;
  undoAvailable_ = false;
  slot_ = slot;
  UpdateEnabledStates();
  ShowCharacter();
  ShowProgress();
  ShowInventory();
}

void TFrmMain::menuSaveClick() {
  FocusPageControl();
  int number = 0;
  for (std::size_t s = 0; s < menuSelSav.size() && number == 0; ++s)
    if (menuSelSav[s]->isChecked()) number = static_cast<int>(s) + 1;
  if (number == 0) {
    ReportError(Text(texts::kMsgNoSlotToSave));
    return;
  }
  const QString question = Text(texts::kSaveQuestion).arg(number);
  if (!prompts_.AskYesNo(Text(texts::kSaveCaption), question)) return;
  CommitCharacter();
  CommitInventory();
  CommitProgress();
  ApplyCompletionFlags();
  WriteCurrentSlot(CheckedCompletionFlags().TouchesCommonBlock());
}

VersionStore* TFrmMain::VersionsToKeep() { return menuKeepVersions->isChecked() ? &versions_ : nullptr; }

// The core recomputes the checksums, checks that the file is still the one
// that was read with the bytes that were read, keeps a version, writes in
// place and reads back; here the user answers what the core cannot decide.
void TFrmMain::WriteCurrentSlot(bool writeCommon) {
  SaveRequest request;
  request.slot = slot_;
  request.writeCommon = writeCommon;
  request.versions = VersionsToKeep();
  for (;;) {
    const SaveOutcome outcome = SaveSlot(NativePath(filePath_), baseline_, image_, request);
    if (outcome.problem.ok()) return;
    if (outcome.problem.error != FileError::FileChanged) {
      ReportError(SaveFailureText(outcome));
      return;
    }
    const FileChange change = outcome.change.change;
    if (change == FileChange::Contents && !request.overwriteChanged) {
      // Another program (an emulator playing on) wrote the save since it was
      // opened: overwriting would throw its progress away, so that is never
      // what a hurried Enter does.
      const QString text =
          Text(texts::kChangedQuestion)
              .arg(ChangedRegionsText(outcome.change));
      const int answer = prompts_.Ask(
          Text(texts::kChangedCaption), text,
          {Text(texts::kOverwrite), Text(texts::kReopen), Text(texts::kCancel)}, 2,
          Prompts::Icon::Warning);
      if (answer == 0) {
        request.overwriteChanged = true;
        continue;
      }
      if (answer == 1) OpenSaveFile();
      return;
    }
    if (change == FileChange::Replaced) {
      // Never written into: the path names another file now. It may be a save
      // the user wants to see, so opening it is offered.
      const QString text = Text(texts::kReplacedQuestion);
      const int answer = prompts_.Ask(Text(texts::kChangedCaption), text,
                                      {Text(texts::kReopen), Text(texts::kCancel)}, 1,
                                      Prompts::Icon::Warning);
      if (answer == 0) OpenSaveFile();
      return;
    }
    ReportError(SaveFailureText(outcome));
    return;
  }
}

void TFrmMain::menuKeepVersionsClick(bool checked) {
  EditorSettings().setValue(QLatin1String(kKeepVersionsKey), checked);
}

// Puts a kept version back over the file and opens it afresh. Without a file
// open (a damaged save may no longer open at all) the file is asked for first.
void TFrmMain::menuRestoreClick() {
  QString path = filePath_;
  if (path.isEmpty()) {
    const std::optional<QString> chosen = prompts_.ChooseOpenFile();
    if (!chosen) return;
    path = *chosen;
  }
  FocusPageControl();
  const std::vector<KeptVersion> versions = versions_.List(NativePath(path));
  if (versions.empty()) {
    prompts_.Report(Text(texts::kRestoreCaption),
                    Text(texts::kRestoreNoVersions), Prompts::Icon::Information);
    return;
  }
  const std::optional<std::size_t> chosen = prompts_.ChooseVersion(QFileInfo(path).fileName(), versions);
  if (!chosen || *chosen >= versions.size()) return;
  std::string error;
  const std::vector<std::uint8_t> bytes = versions_.Read(versions[*chosen], error);
  if (bytes.empty()) {
    ReportError(Text(texts::kRestoreReadFailed).arg(Utf8(error)));
    return;
  }
  const SaveOutcome outcome = WriteWholeFile(NativePath(path), bytes, VersionsToKeep());
  if (!outcome.problem.ok()) {
    ReportError(SaveFailureText(outcome));
    return;
  }
  filePath_ = path;
  OpenSaveFile();
}

void TFrmMain::menuExitClick() {
  // No question and no commit: edits not saved are dropped.
  close();
  QCoreApplication::quit();
}

CompletionFlags TFrmMain::CheckedCompletionFlags() const {
  CompletionFlags flags;
  flags.units = menuEvent[0]->isChecked();
  flags.costumes = menuEvent[1]->isChecked();
  flags.events = menuEvent[2]->isChecked();
  flags.skills = menuEvent[3]->isChecked();
  return flags;
}

void TFrmMain::ApplyCompletionFlags() { ::kestrow::ApplyCompletionFlags(image_, slot_, CheckedCompletionFlags()); }

}  // namespace kestrow::gui
