#pragma once
// What the window tests share: the editor's look, a window answered by a
// script (with its rename dialog, made after it as at start-up), and finding
// its controls by their object names.

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <memory>

#include "fixtures.h"

#include "app/appearance.h"
#include "app/frm_main.h"
#include "app/rename_dialog.h"
#include "scripted_prompts.h"

namespace kestrow::gui::test {

// The application as the editor sets it up: name, captions and look.
inline void UseEditorAppearance() { SetUpApplication(*static_cast<QApplication*>(QCoreApplication::instance())); }

// The window keeps versions of the saves it writes and remembers settings;
// each test window gets a state and a config home of its own, so no test
// writes into the real home or sees another test's versions.
struct PrivateHomes {
  PrivateHomes() {
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString((dir / "state").string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir / "config").string()));
    // QSettings reads the config home once per process; tell it anew.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString((dir / "config").string()));
  }
  std::filesystem::path state() const { return dir / "state"; }
  kestrow::test::TempDir dir;
};

struct Window {
  explicit Window(const QStringList& arguments = {})
      : frm(std::make_unique<TFrmMain>(prompts, arguments)), nameDialog(std::make_unique<TFrmName>(frm.get())) {
    frm->SetRenameDialog(nameDialog.get());
  }

  template <class T>
  T* get(const char* name) const {
    T* w = frm->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control named %s", name);
    return w;
  }
  // Shown and active, so that focus moves as it does for a user.
  void ShowActive() const {
    frm->show();
    frm->activateWindow();
    if (!QTest::qWaitForWindowActive(frm.get())) qWarning("window did not become active");
  }

  PrivateHomes homes;  // before the window, which reads them
  ScriptedPrompts prompts;
  std::unique_ptr<TFrmMain> frm;
  std::unique_ptr<TFrmName> nameDialog;  // goes before the window it belongs to
};

}  // namespace kestrow::gui::test
