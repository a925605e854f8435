// The main window's file commands: open, switch slot, save with its
// questions, keep versions and put one back.
#include "app/frm_main.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "app/frm_main_internal.h"
#include "app/prompts.h"
#include "controls/qt_text.h"
#include "fields/character_record.h"

namespace kestrow::gui {

namespace {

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

}  // namespace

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

}  // namespace kestrow::gui
