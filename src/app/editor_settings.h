#pragma once
// What the editor remembers between runs (whether a version is kept before
// each save), in Qt's settings file for this organisation and program:
// $XDG_CONFIG_HOME/kestrowmanda/kestrowmanda-editor.conf on Linux.
#include <QSettings>

namespace kestrow::gui {

inline QSettings EditorSettings() {
  return QSettings(QStringLiteral("kestrowmanda"), QStringLiteral("kestrowmanda-editor"));
}

}  // namespace kestrow::gui
