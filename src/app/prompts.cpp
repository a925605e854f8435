#include "app/prompts.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include "app/appearance.h"
#include "app/path_resolve.h"
#include "app/restore_dialog.h"
#include "controls/qt_text.h"

namespace kestrow::gui {

namespace {

QMessageBox::Icon BoxIcon(Prompts::Icon icon) {
  switch (icon) {
    case Prompts::Icon::Question: return QMessageBox::Question;
    case Prompts::Icon::Warning: return QMessageBox::Warning;
    case Prompts::Icon::Critical: return QMessageBox::Critical;
    case Prompts::Icon::Information: break;
  }
  return QMessageBox::Information;
}

const QList<QRegularExpression>& SavePatternExpressions() {
  static const QList<QRegularExpression> expressions = [] {
    QList<QRegularExpression> list;
    for (const QString& pattern : SaveFilterPatterns())
      list.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                     QRegularExpression::CaseInsensitiveOption));
    return list;
  }();
  return expressions;
}

// Shows folders and the files of the save filter. QFileDialog reads patterns
// only when they are separated by blanks and matches them case-sensitively on
// Linux, so the dialog's own filtering is switched off and this model does it.
class SaveFileProxy : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!fs) return true;
    const QModelIndex index = fs->index(row, 0, parent);
    return fs->isDir(index) || MatchesSaveFilter(fs->fileName(index));
  }
};

// Qt's file dialog leaves out every name that is not UTF-8 (a Shift_JIS name
// copied from a Japanese Windows), so such a save would just be missing from
// the list. A line under the list says how many the folder holds and how to
// open them.
void AddUnlistedNamesNote(QFileDialog& dialog, const QFileSystemModel& folders) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (!grid) return;
  auto* note = new QLabel(&dialog);
  note->setObjectName(QStringLiteral("lblUnlistedNames"));
  note->setWordWrap(true);
  grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
  const auto update = [note](const QString& folder) {
    qsizetype unlisted = 0;
    for (const QString& name : NamesInFolder(folder))
      if (HoldsRawBytes(name) && MatchesSaveFilter(ShownPath(name))) ++unlisted;
    note->setText(Text(texts::kMsgNamesNotListed).arg(unlisted));
    note->setVisible(unlisted > 0);
  };
  // However the folder was reached: typed, clicked, or set by the program.
  QObject::connect(&folders, &QFileSystemModel::rootPathChanged, note, update);
  update(folders.rootPath());
}

}  // namespace

QString SaveFilterDescription() { return Text(texts::kSaveFileFilter).section(u'|', 0, 0); }

QStringList SaveFilterPatterns() {
  return Text(texts::kSaveFileFilter).section(u'|', 1).split(u';', Qt::SkipEmptyParts);
}

bool MatchesSaveFilter(const QString& fileName) {
  for (const QRegularExpression& re : SavePatternExpressions())
    if (re.match(fileName).hasMatch()) return true;
  return false;
}

void ShowExceptionBox(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, Text(texts::kTitle), text);
}

void DialogPrompts::Report(const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, window_);
  box.exec();
}

bool DialogPrompts::AskYesNo(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, window_);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

int DialogPrompts::Ask(const QString& caption, const QString& text, const QStringList& buttons, int defaultButton,
                       Icon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::NoButton, window_);
  QList<QPushButton*> pushButtons;
  for (const QString& label : buttons) pushButtons.append(box.addButton(label, QMessageBox::ActionRole));
  if (defaultButton >= 0 && defaultButton < pushButtons.size()) {
    box.setDefaultButton(pushButtons[defaultButton]);
    box.setEscapeButton(pushButtons[defaultButton]);
  }
  box.exec();
  const int chosen = pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
  return chosen >= 0 ? chosen : defaultButton;
}

std::optional<std::size_t> DialogPrompts::ChooseVersion(const QString& fileName,
                                                        const std::vector<KeptVersion>& versions) {
  TFrmRestore dialog(fileName, versions, window_);
  dialog.exec();
  return dialog.chosen();
}

std::optional<QString> DialogPrompts::ChooseOpenFile() {
  QFileDialog dialog(window_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(SaveFilterDescription());
  dialog.setProxyModel(new SaveFileProxy(&dialog));
  // With the description as the only "pattern" the file system model would
  // hide every file; the proxy above does the choosing.
  if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(dialog.proxyModel()))
    if (auto* fs = qobject_cast<QFileSystemModel*>(proxy->sourceModel())) {
      fs->setNameFilters({});
      AddUnlistedNamesNote(dialog, *fs);
    }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

}  // namespace kestrow::gui
