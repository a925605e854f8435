#include "app/file_messages.h"

#include <QStringList>

#include "app/restore_dialog.h"
#include "controls/qt_text.h"
#include "fields/slot_summary.h"

namespace kestrow::gui {

namespace {

QString WithReason(std::string_view text, const std::string& detail) {
  QString out = Text(text);
  if (!detail.empty()) out += QLatin1Char('\n') + QString::fromStdString(detail);
  return out;
}

}  // namespace

QString ProblemText(const FileProblem& problem, FileChange change) {
  switch (problem.error) {
    case FileError::Unsupported: return Text(texts::kMsgUnsupported);
    case FileError::BadHeader:
    case FileError::NoSlot: return Text(texts::kMsgNoSaveData);
    case FileError::ReadFailed: return WithReason(texts::kMsgReadFailed, problem.detail);
    case FileError::CannotOpenForWrite: return WithReason(texts::kMsgCannotOpenForWrite, problem.detail);
    case FileError::FileChanged:
      // Gone or moved away: nothing is there to save into.
      if (change == FileChange::Gone) return WithReason(texts::kMsgCannotOpenForWrite, problem.detail);
      return WithReason(texts::kMsgFileChanged, problem.detail);
    case FileError::WriteFailed: return WithReason(texts::kMsgWriteFailed, problem.detail);
    case FileError::Locked: return WithReason(texts::kMsgLocked, problem.detail);
    case FileError::VersionNotKept:
      return WithReason(texts::kMsgVersionNotKept, problem.detail) + QLatin1Char('\n') +
             Text(texts::kTurnOffVersionsHint);
    case FileError::VersionDamaged: return WithReason(texts::kMsgVersionDamaged, problem.detail);
    case FileError::VersionGone: return WithReason(texts::kMsgVersionGone, problem.detail);
    case FileError::VersionUnreadable: return WithReason(texts::kMsgVersionUnreadable, problem.detail);
    case FileError::StoreDamaged: return WithReason(texts::kMsgStoreDamaged, problem.detail);
    case FileError::None: break;
  }
  return QString::fromStdString(problem.detail);
}

QString OpenProblemText(const FileProblem& problem) {
  if (problem.error == FileError::Locked) return WithReason(texts::kMsgLockedOpen, problem.detail);
  return ProblemText(problem);
}

QString SaveFailureText(const SaveOutcome& outcome) {
  QString text = ProblemText(outcome.problem, outcome.change.change);
  if (outcome.problem.error != FileError::WriteFailed) return text;
  if (outcome.state == WriteState::RolledBack) return text + QLatin1Char('\n') + Text(texts::kMsgRolledBack);
  if (outcome.state == WriteState::PossiblyDamaged) {
    text += QLatin1Char('\n') + Text(texts::kMsgPossiblyDamaged) + QLatin1Char('\n');
    text += outcome.kept ? Text(texts::kMsgRestoreFromVersion).arg(VersionTimeText(outcome.kept->time))
                         : Text(texts::kMsgNoVersionToRestore);
  }
  return text;
}

QString CurrentDataText(const std::string& savePath, std::span<const std::uint8_t> bytes) {
  bool isSave = false;
  const auto slots = SummarizeSave(savePath, bytes, &isSave);
  if (!isSave) return Text(texts::kRestoreNotASave);
  const std::string_view headers[] = {texts::kRestoreSlot1Header, texts::kRestoreSlot2Header};
  QStringList lines;
  for (std::size_t s = 0; s < kSlotCount; ++s)
    lines << Text(texts::kRestoreLostSlot).arg(Text(headers[s]), SlotSummaryText(slots[s]));
  return lines.join(QLatin1Char('\n'));
}

QString RegionsText(unsigned regions) {
  QStringList names;
  if (regions & kRegionHeader) names << Text(texts::kRegionHeader);
  if (regions & kRegionCommon) names << Text(texts::kRegionCommon);
  if (regions & kRegionSlot1) names << Text(texts::kRegionSlot1);
  if (regions & kRegionSlot2) names << Text(texts::kRegionSlot2);
  return names.join(Text(texts::kRegionSeparator));
}

}  // namespace kestrow::gui
