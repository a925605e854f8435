// TFrmMain's editors: their Show and Commit operations and handlers. The window
// calls them in a fixed order (open: the three Shows; slot switch: the three
// Commits into the slot being left, then the Shows; save: the Commits, then
// the completion flags). The controls are the working copy: a Show fills them
// with what the core's editor shows of the current slot, a Commit hands their
// texts and choices to the core's editor, and nothing here reads or writes a
// byte itself.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/frm_main.h"
#include "app/rename_dialog.h"
#include "controls/entry_box_rule.h"
#include "controls/myedit.h"
#include "controls/numeric_text.h"
#include "controls/value_grid.h"
#include "fields/character_record.h"
#include "fields/display_names.h"
#include "fields/editors.h"
#include "fields/inventory.h"
#include "fields/presets.h"

namespace kestrow::gui {

namespace {

QString Number(std::uint32_t value) { return QString::number(value); }

}  // namespace

void TFrmMain::SetRenameDialog(TFrmName* dialog) {
  nameDialog_ = dialog;
  connect(dialog, &TFrmName::committed, this, [this](const HeroName& indices, const QString& text) {
    heroName_ = indices;
    editCharaName->setText(text);
  });
}

// --- Character: status, equipment, skills -----------------------------------------------

void TFrmMain::ShowCharacter() {
  // A chosen skill operation belongs to the character it was chosen for.
  optSkil[0]->setChecked(true);
  chkSkilSet->setChecked(false);

  const CharacterShown shown = kestrow::ShowCharacter(CurrentSlot(), static_cast<std::size_t>(currentCharacter_));
  for (std::size_t i = 0; i < kStatusCount; ++i) sGrid1->SetCell(1, static_cast<int>(i) + 1, Number(shown.statuses[i]));
  for (std::size_t p = 0; p < kEquipPartCount; ++p) cmbSoubi[p]->setCurrentIndex(static_cast<int>(shown.equipment[p]));
}

void TFrmMain::CommitCharacter() {
  sGrid1->FinishEdit();
  CharacterEntries entries{};
  for (std::size_t i = 0; i < kStatusCount; ++i)
    entries.statuses[i] = sGrid1->Cell(1, static_cast<int>(i) + 1).toStdString();
  for (std::size_t p = 0; p < kEquipPartCount; ++p) entries.equipment[p] = cmbSoubi[p]->currentIndex();
  // The radio buttons in the order of the operations' numbers.
  for (std::size_t i = 0; i < optSkil.size() && chkSkilSet->isChecked() && !entries.skills; ++i)
    if (optSkil[i]->isChecked()) entries.skills = SkillOperationChoice(static_cast<int>(i) + 1);
  kestrow::CommitCharacter(CurrentSlot(), static_cast<std::size_t>(currentCharacter_), entries);
}

void TFrmMain::cmbCharaClick() {
  const int chosen = cmbChara->currentIndex();
  if (chosen == currentCharacter_) return;
  const bool open = !filePath_.isEmpty();
  if (open) CommitCharacter();
  currentCharacter_ = chosen;
  if (open) ShowCharacter();
}

// The radio buttons are enabled exactly while the box is ticked.
void TFrmMain::chkSkilSetClick() { UpdateEnabledStates(); }

void TFrmMain::btnSetStatusClick(int tag) {
  // An edit still open would put its text back over the preset when it closes.
  sGrid1->FinishEdit();
  const StatusPreset preset = tag == 2   ? StatusPreset::Minimum
                              : tag == 3 ? StatusPreset::Maximum
                                         : StatusPreset::Recommended;
  const StatusValues values = PresetValues(preset);
  for (std::size_t i = 0; i < kStatusCount; ++i) sGrid1->SetCell(1, static_cast<int>(i) + 1, Number(values[i]));
}

// --- Copy, paste, undo ---------------------------------------------------------------------

void TFrmMain::menuCopyClick() {
  if (filePath_.isEmpty()) return;
  FocusPageControl();
  CommitCharacter();
  copiedCharacter_ = currentCharacter_;
  undoAvailable_ = false;
  pasteAvailable_ = true;
  UpdateEnabledStates();
}

// Shows the copied character's record as the image holds it now, in the
// controls of the character shown; it becomes that character's at its next
// commit.
void TFrmMain::menuPasteClick() {
  if (filePath_.isEmpty() || !pasteAvailable_) return;
  FocusPageControl();
  const int shown = currentCharacter_;
  currentCharacter_ = copiedCharacter_;
  ShowCharacter();
  currentCharacter_ = shown;
  undoAvailable_ = true;
  UpdateEnabledStates();
}

void TFrmMain::menuUndoClick() {
  if (filePath_.isEmpty() || !undoAvailable_) return;
  FocusPageControl();
  ShowCharacter();
  undoAvailable_ = false;
  UpdateEnabledStates();
}

// --- Inventory ------------------------------------------------------------------------------

void TFrmMain::ShowInventory() {
  const std::vector<std::uint32_t> counts = ShowCounts(CurrentSlot(), currentCategory_);
  for (std::size_t j = 0; j < counts.size(); ++j) sGrid2->SetCell(1, static_cast<int>(j) + 1, Number(counts[j]));
}

void TFrmMain::CommitInventory() {
  sGrid2->FinishEdit();
  std::vector<std::string> cells(kCategories[currentCategory_].list.length);
  for (std::size_t j = 0; j < cells.size(); ++j) cells[j] = sGrid2->Cell(1, static_cast<int>(j) + 1).toStdString();
  CommitCounts(CurrentSlot(), currentCategory_, cells);
}

void TFrmMain::cmbItemSetClick() { SelectInventoryCategory(); }

void TFrmMain::SelectInventoryCategory() {
  const auto chosen = static_cast<std::size_t>(cmbItemSet->currentIndex());
  if (chosen == currentCategory_ || chosen >= kCategoryCount) return;
  if (!filePath_.isEmpty()) CommitInventory();
  currentCategory_ = chosen;
  // The bulk count follows the category's range; its box clamps only when its
  // text changes, so lower it here.
  TMyEdit* bulk = edtSt[kBulkCountBox];
  const std::uint32_t maximum = kCategories[chosen].maxTyped;
  if (TextToInt(bulk->text()) > static_cast<std::int32_t>(maximum)) bulk->setText(Number(maximum));

  const InventoryCategory& category = kCategories[chosen];
  sGrid2->SetRowCount(static_cast<int>(category.list.length) + 1);
  for (int row = 1; row < sGrid2->RowCount(); ++row)
    sGrid2->SetCell(0, row, QStringLiteral(" ") +
                                QString::fromStdString(EquipmentName(static_cast<int>(category.firstName) + row - 1)));
  if (!filePath_.isEmpty()) ShowInventory();
  sGrid2->SetCurrentRow(1);
  sGrid2->SetTopRow(1);
}

void TFrmMain::btnSetItemClick() { SetAllCounts(); }

// Fills the grid only; the counts reach the slot with the next commit.
void TFrmMain::SetAllCounts() {
  sGrid2->FinishEdit();
  const QString count = edtSt[kBulkCountBox]->text();
  for (int row = 1; row < sGrid2->RowCount(); ++row) sGrid2->SetCell(1, row, count);
}

// --- Money, play time, action count, hero name, party ----------------------------------------

void TFrmMain::ShowProgress() {
  const ProgressShown shown = kestrow::ShowProgress(CurrentSlot());
  // The boxes' tags are the scalar fields' places in their table.
  for (std::size_t i = 0; i < kScalarCount; ++i) edtSt[i]->setText(Number(shown.scalars[i]));
  heroName_ = shown.heroName;
  editCharaName->setText(QString::fromStdString(shown.heroNameText));
  for (std::size_t c = 0; c < shown.party.size(); ++c)
    clstMember->item(static_cast<int>(c))->setCheckState(shown.party[c] ? Qt::Checked : Qt::Unchecked);
}

void TFrmMain::CommitProgress() {
  ProgressEntries entries{};
  for (std::size_t i = 0; i < kScalarCount; ++i) entries.scalars[i] = edtSt[i]->text().toStdString();
  entries.heroName = heroName_;
  for (std::size_t c = 0; c < entries.party.size(); ++c)
    entries.party[c] = clstMember->item(static_cast<int>(c))->checkState() == Qt::Checked;
  kestrow::CommitProgress(CurrentSlot(), entries);
}

// F11 ticks everybody, F12 nobody; without a file the list is left alone. The
// list still handles the key itself afterwards.
void TFrmMain::clstMemberKeyDown(int key) {
  if (filePath_.isEmpty() || (key != Qt::Key_F11 && key != Qt::Key_F12)) return;
  const Qt::CheckState state = key == Qt::Key_F11 ? Qt::Checked : Qt::Unchecked;
  for (int i = 0; i < clstMember->count(); ++i) clstMember->item(i)->setCheckState(state);
}

void TFrmMain::btnRenameClick() {
  if (!nameDialog_ || filePath_.isEmpty()) return;
  // Every opening starts from the window's indices and name box.
  nameDialog_->load(heroName_, editCharaName->text());
  nameDialog_->exec();
}

// --- Completion flags --------------------------------------------------------------------------

// The items are checkable, so Qt has already flipped the mark; the mark is
// all there is, and saving reads it.
void TFrmMain::menuEventClick() {}

}  // namespace kestrow::gui
