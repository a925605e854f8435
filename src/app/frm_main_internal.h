#pragma once
// What the files of TFrmMain (frm_main*.cpp) share and nothing else uses.

#include <QFile>
#include <QSettings>
#include <QString>
#include <string>

#include "app/path_resolve.h"  // NativePath: a path as the system's calls take it
#include "fields/character_record.h"

namespace kestrow::gui {

// Rows of the status grid: the header and one per status field.
inline constexpr int kStatusGridRows = static_cast<int>(kStatusCount) + 1;

inline QString Utf8(const std::string& s) { return QString::fromStdString(s); }

// Whether a save keeps the file as it was first, remembered between runs.
inline constexpr const char* kKeepVersionsKey = "keepVersions";
inline QSettings EditorSettings() {
  return QSettings(QStringLiteral("kestrowmanda"), QStringLiteral("kestrowmanda-editor"));
}

}  // namespace kestrow::gui
