#pragma once
// Turning the first command-line argument into the path of the save to open.

#include <QString>

namespace kestrow::gui {

// The argument made absolute against the current directory. Linux has no
// short names to expand; a bare file name names a file in the current directory.
QString ResolveLongPath(const QString& path);

// Whether a regular file (not a directory) exists at path.
bool IsExistingFile(const QString& path);

}  // namespace kestrow::gui
