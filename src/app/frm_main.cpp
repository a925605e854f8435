// TFrmMain, the main window: its creation, the no-file state, the enabled
// states, the entry boxes' handlers and the exit command.
#include "app/frm_main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include "app/frm_main_internal.h"
#include "app/path_resolve.h"
#include "app/prompts.h"
#include "controls/entry_box_rule.h"
#include "controls/focus_wheel.h"
#include "controls/myedit.h"
#include "controls/qt_text.h"
#include "controls/value_grid.h"
#include "fields/character_record.h"
#include "fields/display_names.h"
#include "fields/inventory.h"

namespace kestrow::gui {

TFrmMain::TFrmMain(Prompts& prompts, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), versions_(VersionStore::DefaultRoot()) {
  SetUpWindow();
  CreateMenus();
  CreateCharacterTab();
  CreateItemTab();
  CreateEntryBoxes();
  NameControlsForScreenReaders();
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
    InstallDragFilter(*app);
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

}  // namespace kestrow::gui
