#include "app/path_resolve.h"

#include <QDir>
#include <QFileInfo>

namespace kestrow::gui {

QString ResolveLongPath(const QString& path) {
  if (path.isEmpty()) return QString();
  // Not cleaned: ".." after a symbolic link means what the kernel says it means.
  return QDir::current().absoluteFilePath(path);
}

bool IsExistingFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace kestrow::gui
