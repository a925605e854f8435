// TFrmMain: opening a save dropped on the main window.
#include "app/frm_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QEvent>
#include <QUrl>
#include <functional>
#include <optional>

#include "app/path_resolve.h"
#include "controls/value_grid.h"

namespace kestrow::gui {

namespace {

// The one local file a drag carries, when that is all it carries. Several
// files, a web address or a folder are refused, and so is a drop while a
// dialog is open: the dialog's answer belongs to the file it was asked about.
std::optional<QString> DraggedSaveFile(const QDropEvent& event) {
  if (QApplication::activeModalWidget()) return std::nullopt;
  const QList<QUrl> urls = event.mimeData()->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
  const QString path = PathFromFileUrl(urls.first());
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

void TFrmMain::InstallDragFilter(QCoreApplication& app) {
  app.installEventFilter(new FileDragFilter(this, [this](QDropEvent* event) { return AnswerFileDrag(event); }));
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

}  // namespace kestrow::gui
