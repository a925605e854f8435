#include "app/appearance.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "app/desktop_identity.h"

namespace kestrow::gui {

QStringList JapaneseFamilies() {
  return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
}

QFont JapaneseFont(int pixelSize) {
  QFont font;
  font.setFamilies(JapaneseFamilies());
  font.setPixelSize(pixelSize);
  return font;
}

QFont FormFont() { return JapaneseFont(12); }

void ApplyAppearance(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  app.setPalette(app.style()->standardPalette());
  app.setFont(FormFont());
}

void SetUpApplication(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("kestrowmanda-editor"));
  // Empty, not unset: every title ends with the empty text, so none gets a suffix.
  QApplication::setApplicationDisplayName(QString());
  SetDesktopIdentity(app);
  ApplyAppearance(app);
}

}  // namespace kestrow::gui
