// Process entry: one instance only, then the main window and its message loop.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/appearance.h"
#include "app/frm_main.h"
#include "app/prompts.h"
#include "app/rename_dialog.h"
#include "app/single_instance.h"

namespace {

// An exception that would leave an event handler is shown, and the loop goes on.
class EditorApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
      ShowException(QString());
    }
    return false;
  }

 private:
  static void ShowException(const QString& text) {
    QMessageBox::critical(activeWindow(), applicationDisplayName(), text);
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything else, so that a second start neither shows nor touches anything.
  const kestrow::gui::SingleInstanceLock lock("Kestrowmanda");
  if (!lock.held()) return 1;

  EditorApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kestrowmanda-editor"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kestrow::gui::kTitle));
  kestrow::gui::ApplyAppearance(app);

  kestrow::gui::DialogPrompts prompts;
  // The window opens a file named on the command line while it is built; the
  // rename dialog comes after it, centred on it.
  kestrow::gui::TFrmMain window(prompts, QApplication::arguments().mid(1));
  kestrow::gui::TFrmName nameDialog(&window);
  window.SetRenameDialog(&nameDialog);
  window.show();
  app.exec();
  return 0;
}
