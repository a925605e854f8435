// TFrmMain's file commands: open, switch slot, save with its
// questions, keep versions and put one back.
#include "app/frm_main.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "app/file_messages.h"
#include "app/frm_main_internal.h"
#include "app/prompts.h"
#include "controls/qt_text.h"
#include "fields/character_record.h"

namespace kestrow::gui {

// --- File, slot and save -----------------------------------------------------------------

void TFrmMain::menuOpenClick() {
  const std::optional<QString> chosen = prompts_.ChooseOpenFile();
  if (!chosen) return;
  filePath_ = *chosen;
  OpenSaveFile();
}

void TFrmMain::OpenSaveFile() {
  // Under a shared lock, so that no writer of ours is half-way through.
  OpenResult result = OpenSaveFileShared(NativePath(filePath_));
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

void TFrmMain::TakeOpenFailureSteps(const FileProblem& problem) {
  ReportError(OpenProblemText(problem));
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
  WriteCurrentSlot(CheckedCompletionFlags());
}

// What the save took over from the file (another program's bytes in a part
// this window had not edited) is shown: a slot that now holds a game, or no
// longer does, is offered or not in セーブ選択 accordingly.
void TFrmMain::ShowRefreshed(unsigned regions) {
  for (std::size_t s = 0; s < kSlotCount; ++s)
    if (regions & (s == 0 ? kRegionSlot1 : kRegionSlot2)) present_[s] = SlotPresent(image_.Slot(s));
  if (regions) UpdateEnabledStates();
}

VersionStore* TFrmMain::VersionsToKeep() { return menuKeepVersions->isChecked() ? &versions_ : nullptr; }

// The core recomputes the checksums, checks that the file is still the one
// that was read with the bytes that were read, keeps a version, writes in
// place and reads back; here the user answers what the core cannot decide.
void TFrmMain::WriteCurrentSlot(const CompletionFlags& completion) {
  SaveRequest request;
  request.slot = slot_;
  // Set into what is written only: a save that is cancelled or fails leaves
  // the image as the editors left it.
  request.completion = completion;
  request.versions = VersionsToKeep();
  // Another program's bytes where this save does not write are kept, and
  // taken over where this window has no edit of its own; only what the save
  // would write over is asked about.
  request.keepOthersChanges = true;
  for (;;) {
    const SaveOutcome outcome = SaveSlot(NativePath(filePath_), baseline_, image_, request);
    if (outcome.problem.ok()) {
      ShowRefreshed(outcome.refreshed);
      return;
    }
    if (outcome.problem.error != FileError::FileChanged) {
      ReportError(SaveFailureText(outcome));
      return;
    }
    const FileChange change = outcome.change.change;
    if (change == FileChange::Contents && outcome.consent.regions != 0) {
      // Another program (an emulator playing on) wrote the save since it was
      // opened: overwriting would throw its progress away, so that is never
      // what a hurried Enter does. 上書き保存 agrees to exactly the bytes
      // asked about; what changes while the question is open asks again.
      const QString text = Text(texts::kChangedQuestion).arg(RegionsText(outcome.change.overwritten));
      const int answer = prompts_.Ask(
          Text(texts::kChangedCaption), text,
          {Text(texts::kOverwrite), Text(texts::kReopen), Text(texts::kCancel)}, 2,
          Prompts::Icon::Warning);
      if (answer == 0) {
        request.consent = outcome.consent;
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
// open (a damaged save may no longer open at all, or be gone) the file is
// asked for first. What the file holds is always kept first, whatever
// 保存前のデータを保管する says: a restore is undone by another. Only when
// that cannot be done does the user choose to restore without it.
void TFrmMain::menuRestoreClick() {
  QString path = filePath_;
  if (path.isEmpty()) {
    const std::optional<QString> chosen = prompts_.ChooseOpenFile();
    if (!chosen) return;
    path = *chosen;
  }
  FocusPageControl();
  const VersionList list = versions_.List(NativePath(path));
  if (!list.ok()) {
    ReportError(ProblemText(FileProblem{FileError::StoreDamaged, list.damage}));
    return;
  }
  if (list.versions.empty()) {
    prompts_.Report(Text(texts::kRestoreCaption), Text(texts::kRestoreNoVersions), Prompts::Icon::Information);
    return;
  }
  const std::optional<std::size_t> chosen = prompts_.ChooseVersion(QFileInfo(path).fileName(), list.versions);
  if (!chosen || *chosen >= list.versions.size()) return;
  RestoreRequest request;
  // The file this window opened, when it is the one named: another file put
  // under the name since is written only when the user says so.
  if (path == filePath_) request.expected = baseline_.identity;
  std::string keepFailure;  // why the current state could not be kept
  for (;;) {
    const RestoreOutcome outcome = RestoreVersion(NativePath(path), versions_, list.versions[*chosen], request);
    if (outcome.problem.ok()) break;
    const FileError error = outcome.problem.error;
    const FileChange change = outcome.change.change;
    if (error == FileError::FileChanged && change == FileChange::Replaced && request.expected &&
        !request.allowOtherFile) {
      const int answer = prompts_.Ask(Text(texts::kRestoreCaption), Text(texts::kRestoreOtherFileQuestion),
                                      {Text(texts::kRestoreButton), Text(texts::kCancel)}, 1, Prompts::Icon::Warning);
      if (answer != 0) return;
      request.allowOtherFile = true;
      continue;
    }
    // No version of the file as it is can be kept (a read-only or full
    // store), or, after that question, the file changed before the restore
    // wrote: the user decides whether to lose exactly what it holds now.
    const bool cannotKeep = error == FileError::VersionNotKept ||
                            (error == FileError::FileChanged && change == FileChange::Contents && request.onlyOver);
    if (cannotKeep) {
      if (!request.onlyOver) keepFailure = outcome.problem.detail;
      const QString lost = CurrentDataText(NativePath(path), outcome.current);
      const QString reason = QString::fromStdString(keepFailure);
      const int answer =
          prompts_.Ask(Text(texts::kRestoreCaption), Text(texts::kRestoreWithoutKeepingQuestion).arg(reason, lost),
                       {Text(texts::kRestoreWithoutKeepingButton), Text(texts::kCancel)}, 1, Prompts::Icon::Warning);
      if (answer != 0) return;
      request.keepCurrent = false;
      request.onlyOver = outcome.current;
      continue;
    }
    if (error == FileError::FileChanged && change == FileChange::Contents) {
      // Another program wrote while the current state was being kept: the
      // version holds its old bytes only, so nothing was written.
      const int answer = prompts_.Ask(Text(texts::kRestoreCaption), Text(texts::kRestoreChangedQuestion),
                                      {Text(texts::kRestoreButton), Text(texts::kCancel)}, 1, Prompts::Icon::Warning);
      if (answer != 0) return;
      continue;
    }
    ReportError(SaveFailureText(outcome));
    return;
  }
  filePath_ = path;
  OpenSaveFile();
}

}  // namespace kestrow::gui
