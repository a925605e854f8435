// TFrmRestore, the list of kept versions to put one back.
#include "app/restore_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/appearance.h"
#include "controls/qt_text.h"

namespace kestrow::gui {

QString SlotSummaryText(const SlotSummary& slot) {
  if (!slot.present) return Text(texts::kSlotEmpty);
  const QString name = slot.heroName.empty() ? Text(texts::kSlotNoName) : QString::fromStdString(slot.heroName);
  return Text(texts::kSlotSummary)
      .arg(name)
      .arg(slot.hours)
      .arg(slot.minutes, 2, 10, QLatin1Char('0'))
      .arg(slot.money);
}

QString VersionTimeText(std::time_t time) {
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time)).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

TFrmRestore::TFrmRestore(const QString& fileName, const std::vector<KeptVersion>& versions, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FrmRestore"));
  setWindowTitle(Text(texts::kRestoreCaption));
  setFont(FormFont());
  setModal(true);

  auto* intro = new QLabel(Text(texts::kRestoreIntro)
                               .arg(fileName),
                           this);
  intro->setObjectName(QStringLiteral("lblRestore"));

  lstVersions_ = new QTreeWidget(this);
  lstVersions_->setObjectName(QStringLiteral("lstVersions"));
  lstVersions_->setRootIsDecorated(false);
  lstVersions_->setUniformRowHeights(true);
  lstVersions_->setSelectionMode(QAbstractItemView::SingleSelection);
  lstVersions_->setHeaderLabels({Text(texts::kRestoreTimeHeader), Text(texts::kRestoreSlot1Header), Text(texts::kRestoreSlot2Header)});
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const KeptVersion& v = versions[i];
    auto* item = new QTreeWidgetItem(lstVersions_);
    item->setText(0, VersionTimeText(v.time));
    if (v.damaged()) {
      // Listed so that the numbers match the history; restoring it is refused.
      item->setText(1, Text(texts::kRestoreDamaged));
    } else if (v.isSave) {
      item->setText(1, SlotSummaryText(v.slots[0]));
      item->setText(2, SlotSummaryText(v.slots[1]));
    } else {
      item->setText(1, Text(texts::kRestoreNotASave));
    }
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
  }
  lstVersions_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  if (!versions.empty()) lstVersions_->setCurrentItem(lstVersions_->topLevelItem(0));

  btnRestore_ = new QPushButton(Text(texts::kRestoreButton), this);
  btnRestore_->setObjectName(QStringLiteral("btnRestore"));
  btnRestore_->setEnabled(!versions.empty());
  btnCancel_ = new QPushButton(Text(texts::kCancel), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  // Enter must not put old data back by accident.
  btnRestore_->setAutoDefault(false);
  btnCancel_->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnRestore_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(lstVersions_);
  layout->addLayout(buttons);
  resize(640, 360);

  connect(btnRestore_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstVersions_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(lstVersions_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { btnRestore_->setEnabled(current != nullptr); });
}

std::optional<std::size_t> TFrmRestore::chosen() const {
  if (result() != QDialog::Accepted) return std::nullopt;
  const QTreeWidgetItem* item = lstVersions_->currentItem();
  if (!item) return std::nullopt;
  return static_cast<std::size_t>(item->data(0, Qt::UserRole).toULongLong());
}

}  // namespace kestrow::gui
