#pragma once
// TFrmRestore: the list of kept versions of the open save, newest first, to choose one to
// put back. Only shows and chooses: the window does the restoring.

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "storage/version_store.h"

class QPushButton;
class QTreeWidget;

namespace kestrow::gui {

// "リオ 12時間34分 所持金 500000", or "データなし" for a slot that holds no game.
QString SlotSummaryText(const SlotSummary& slot);
// The local time a version was kept, "2026/12/16 19:15:02".
QString VersionTimeText(std::time_t time);

class TFrmRestore : public QDialog {
  Q_OBJECT
 public:
  TFrmRestore(const QString& fileName, const std::vector<KeptVersion>& versions, QWidget* parent = nullptr);

  // The row chosen when the dialog was accepted.
  std::optional<std::size_t> chosen() const;

 private:
  QTreeWidget* lstVersions_;
  QPushButton* btnRestore_;
  QPushButton* btnCancel_;
};

}  // namespace kestrow::gui
