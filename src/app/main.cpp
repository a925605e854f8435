// Process entry: --version and -h/--help, one instance only, then the main window
// and its message loop.
#include <QApplication>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "app/appearance.h"
#include "app/desktop_identity.h"
#include "app/frm_main.h"
#include "app/path_resolve.h"
#include "app/prompts.h"
#include "app/rename_dialog.h"
#include "app/single_instance.h"
#include "kestrow/version.h"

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
  static void ShowException(const QString& text) { kestrow::gui::ShowExceptionBox(activeWindow(), text); }
};

constexpr const char* kHelp =
    "Usage: kestrowmanda-editor [FILE]\n"
    "\n"
    "Edits the battery save of Kestrowmanda (a .sav, .dsv or other copy of the\n"
    "cartridge save) in a window. FILE, when a file of that name exists, is opened\n"
    "at start; otherwise the window starts without a file. Further arguments are\n"
    "ignored. Only one editor runs at a time: another start while one runs ends at\n"
    "once with exit code 1.\n"
    "\n"
    "  -h, --help  print this text and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Each is taken only as the first argument, and only when no file of that\n"
    "name exists; such a file is opened instead.\n";

// The text --version or -h/--help asks for, or nothing when the editor starts.
// A file of that name wins: the command line has always meant "open this".
const char* InformationAsked(int argc, char* argv[]) {
  if (argc < 2) return nullptr;
  const char* first = argv[1];
  const char* text = std::strcmp(first, "--version") == 0 ? "kestrowmanda-editor " KESTROW_VERSION "\n"
                     : std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 ? kHelp
                                                          : nullptr;
  if (!text) return nullptr;
  if (kestrow::gui::IsExistingFile(kestrow::gui::ResolveLongPath(kestrow::gui::PathFromNative(QByteArray(first))))) return nullptr;
  return text;
}

// Without a graphical session Qt ends the program with a page of advice on
// reinstalling it; the one thing to know is said in one line instead.
constexpr const char* kNoGraphicalSession =
    "kestrowmanda-editor: the window needs a graphical session (X11 or Wayland) and none was found; start it "
    "from a desktop, or in a virtual one with xvfb-run\n";

// Known before Qt starts: no display and no platform named at all.
bool NoDisplayNamed(int argc, char* argv[]) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return false;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return false;
  return true;
}

// A display that is named but cannot be reached shows only as Qt's platform
// failing, a fatal message while the application object is made. What Qt
// says meanwhile is held back and passed on once the platform is up.
QtMessageHandler previousHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>>* heldMessages = nullptr;

void WhileStarting(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(kNoGraphicalSession, stderr);
    std::_Exit(1);
  }
  heldMessages->emplace_back(type, text);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before the application object, which needs a display, and before the lock,
  // which a running editor holds: both work from any terminal at any time.
  if (const char* text = InformationAsked(argc, argv))
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;

  // Over a file-size limit (ulimit -f) the default SIGXFSZ would end the
  // editor in the middle of a save and leave the slot torn; ignored, the
  // write fails with EFBIG, the core puts the old bytes back and says so.
  std::signal(SIGXFSZ, SIG_IGN);

  // Before the window, so that a second start neither shows nor touches anything.
  // Another editor running is no error and says nothing; a lock that cannot
  // be made at all would otherwise end every start without a word.
  const kestrow::gui::SingleInstanceLock lock(kestrow::gui::kEditorLockName);
  if (lock.state() == kestrow::gui::SingleInstanceLock::State::Failed)
    std::fprintf(stderr, "kestrowmanda-editor: cannot take the single-instance lock: %s\n", lock.error().c_str());
  if (!lock.held()) return 1;

  if (NoDisplayNamed(argc, argv)) {
    std::fputs(kNoGraphicalSession, stderr);
    return 1;
  }
  std::vector<std::pair<QtMsgType, QString>> held;
  heldMessages = &held;
  previousHandler = qInstallMessageHandler(WhileStarting);
  EditorApplication app(argc, argv);
  qInstallMessageHandler(previousHandler);
  const QMessageLogContext noContext;
  for (const auto& [type, text] : held)
    if (previousHandler) previousHandler(type, noContext, text);
  kestrow::gui::SetUpApplication(app);
  // Said once, where a user who starts the editor from a terminal sees it:
  // the window cannot say it, all its words would be boxes too.
  if (!kestrow::gui::JapaneseFontInstalled())
    std::fputs("kestrowmanda-editor: no font covering Japanese is installed; the window's text shows as boxes "
               "(install fonts-ipafont-gothic or fonts-noto-cjk)\n",
               stderr);

  kestrow::gui::DialogPrompts prompts;
  // The window opens a file named on the command line while it is built; the
  // rename dialog comes after it, centred on it.
  // From the bytes themselves (Qt has taken its own options out of argv): a
  // name that is not UTF-8 would not survive QApplication::arguments().
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << kestrow::gui::PathFromNative(QByteArray(argv[i]));
  kestrow::gui::TFrmMain window(prompts, arguments);
  kestrow::gui::TFrmName nameDialog(&window);
  window.SetRenameDialog(&nameDialog);
  window.show();
  app.exec();
  return 0;
}
