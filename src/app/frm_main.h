#pragma once
// TFrmMain, the main window: a menu bar and two pages, one for the characters and one
// for items, money, play time, the hero name and the party.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>

#include "fields/completion.h"
#include "fields/hero_name.h"
#include "format/save_image.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

class QAction;
class QCoreApplication;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kestrow::gui {

class Prompts;
class TFrmName;
class TMyEdit;
class ValueGrid;

// Width of the inventory grid's value column: with it, the two columns, their
// grid lines, the frame and the scroll bar fill the grid exactly.
int InventoryValueColumnWidth(int scrollBarExtent);

class TFrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // arguments: the command line without the program name.
  TFrmMain(Prompts& prompts, const QStringList& arguments, QWidget* parent = nullptr);
  ~TFrmMain() override;

  const QString& filePath() const { return filePath_; }
  std::size_t currentSlot() const { return slot_; }
  std::size_t currentSlotOffset() const { return slot_ * kSlotSize; }
  int currentCharacter() const { return currentCharacter_; }
  std::size_t currentCategory() const { return currentCategory_; }
  const SaveImage& image() const { return image_; }
  // The hero name indices kept between reading the slot and writing it.
  const HeroName& heroName() const { return heroName_; }

  // The rename dialog is created after the window (a file named on the
  // command line is opened while the window is built, before it exists) and
  // handed over here; its commit sets the hero name indices and the name box.
  void SetRenameDialog(TFrmName* dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A save file dragged from a file manager opens as a file chosen in the open
  // dialog does.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Construction (frm_main_layout.cpp: where each widget lies)
  void SetUpWindow();
  void CreateMenus();
  void CreateCharacterTab();
  void CreateItemTab();
  void CreateEntryBoxes();
  void NameControlsForScreenReaders();
  void SetTabOrders();
  void ConnectWidgets();
  void FormCreate(const QStringList& arguments);

  // States
  void ResetToNoFile();
  void UpdateEnabledStates();
  void FocusPageControl();

  // File, slot and save (frm_main_files.cpp)
  void menuOpenClick();
  void menuSaveClick();
  void menuExitClick();
  void menuSelSavClick(int tag);
  void menuKeepVersionsClick(bool checked);
  void menuRestoreClick();
  void OpenSaveFile();
  // The guarded write of the current slot with its questions; after the user
  // said Yes to saving.
  void WriteCurrentSlot(const CompletionFlags& completion);
  void ShowRefreshed(unsigned regions);
  VersionStore* VersionsToKeep();
  void TakeOpenFailureSteps(const FileProblem& problem);
  void ReportError(const QString& text);

  // A dropped save (frm_main_drop.cpp)
  void InstallDragFilter(QCoreApplication& app);
  bool AnswerFileDrag(QDropEvent* event);
  void OpenDroppedFile(const QString& path);

  // The numeric entry boxes
  void edtStChange(int tag);
  void edtStDblClick(int tag);

  // The editors: each shows one part of the current slot and commits it back
  // (frm_main_editors.cpp).
  SlotSpan CurrentSlot() { return image_.Slot(slot_); }
  void ShowCharacter();
  void CommitCharacter();
  void ShowInventory();
  void CommitInventory();
  void ShowProgress();
  void CommitProgress();
  CompletionFlags CheckedCompletionFlags() const;

  // Editor handlers
  void cmbCharaClick();
  void cmbItemSetClick();
  void SelectInventoryCategory();
  void SetAllCounts();
  void btnSetStatusClick(int tag);
  void chkSkilSetClick();
  void btnRenameClick();
  void btnSetItemClick();
  void clstMemberKeyDown(int key);
  void menuUndoClick();
  void menuCopyClick();
  void menuPasteClick();
  void menuEventClick();

  Prompts& prompts_;

  // --- What the window knows about the file ---
  SaveImage image_{};
  // What the open read (and each save wrote): a save checks the file against it.
  SaveBaseline baseline_{};
  VersionStore versions_;
  QString filePath_;          // empty: no file open
  std::size_t slot_ = 0;      // the current slot, 0 or 1
  std::array<bool, kSlotCount> present_{};
  int currentCharacter_ = 0;
  std::size_t currentCategory_ = 0;
  int copiedCharacter_ = 0;
  bool pasteAvailable_ = false;  // a character was copied in this file and slot
  bool undoAvailable_ = false;   // a paste can be taken back
  HeroName heroName_{};
  TFrmName* nameDialog_ = nullptr;
  bool startedWithArguments_ = false;

  // --- Controls, named as their object names ---
  QTabWidget* pgCtrl = nullptr;
  QWidget* tab1 = nullptr;
  QWidget* tab2 = nullptr;

  QAction* menuOpen = nullptr;
  QAction* menuSave = nullptr;
  QAction* menuKeepVersions = nullptr;
  QAction* menuRestore = nullptr;
  QAction* menuExit = nullptr;
  QAction* menuUndo = nullptr;
  QAction* menuCopy = nullptr;
  QAction* menuPaste = nullptr;
  std::array<QAction*, kSlotCount> menuSelSav{};  // menuSelSav1, menuSelSav2
  std::array<QAction*, 4> menuEvent{};            // menuEvent1..menuEvent4

  ValueGrid* sGrid1 = nullptr;
  QGroupBox* grp1 = nullptr;
  QLabel* lblChara = nullptr;
  QComboBox* cmbChara = nullptr;
  QGroupBox* grp2 = nullptr;
  std::array<QLabel*, 6> lblSoubi{};
  std::array<QComboBox*, 6> cmbSoubi{};  // cmbSoubi1..cmbSoubi6
  std::array<QPushButton*, 3> btnSetStatus{};
  QGroupBox* grp3 = nullptr;
  std::array<QRadioButton*, 3> optSkil{};
  QCheckBox* chkSkilSet = nullptr;

  QGroupBox* grp4 = nullptr;
  std::array<QLabel*, 6> lblStatus{};  // lblStatus1..lblStatus6
  QLineEdit* editCharaName = nullptr;
  QPushButton* btnRename = nullptr;
  QGroupBox* grp5 = nullptr;
  QListWidget* clstMember = nullptr;
  QGroupBox* grp6 = nullptr;
  QPushButton* btnSetItem = nullptr;
  QLabel* lblItemSet = nullptr;
  QComboBox* cmbItemSet = nullptr;
  ValueGrid* sGrid2 = nullptr;

  // The numeric entry boxes by Tag: money, hours, minutes, action count, bulk count.
  std::array<TMyEdit*, 5> edtSt{};
};

}  // namespace kestrow::gui
