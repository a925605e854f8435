#include "app/desktop_identity.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace kestrow::gui {

QIcon ApplicationIcon() {
  // Drawn at each size, so that a window manager gets every size it may show
  // (X11's _NET_WM_ICON lists what the icon holds; a theme's scalable icon
  // alone would give it one size). The compiled-in SVG is drawn here rather
  // than read as an image, which would need Qt's SVG plug-ins besides the
  // library.
  const QIcon themed = QIcon::fromTheme(QString::fromLatin1(kDesktopFileName));
  QSvgRenderer builtIn(QStringLiteral(":/icons/org.kestrowmanda.SaveEditor.svg"));
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap = themed.isNull() ? QPixmap() : themed.pixmap(size);
    if (pixmap.isNull() && builtIn.isValid()) {
      pixmap = QPixmap(size, size);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      builtIn.render(&painter);
    }
    if (!pixmap.isNull()) icon.addPixmap(pixmap);
  }
  return icon;
}

void SetDesktopIdentity(QApplication& app) {
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
  app.setWindowIcon(ApplicationIcon());
}

bool JapaneseFontInstalled() { return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty(); }

}  // namespace kestrow::gui
