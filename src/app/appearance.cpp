#include "app/appearance.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

namespace kestrow::gui {

namespace {

// Fusion with one change: a drop-down list opens as a scrolling list of the
// list's own number of visible entries under the box, as the home
// platform's does. Fusion would open it over the box and as tall as the
// screen allows, ignoring the count (the equipment lists hold 345 entries).
class EditorStyle : public QProxyStyle {
 public:
  EditorStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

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
  app.setStyle(new EditorStyle);
  app.setPalette(app.style()->standardPalette());
  app.setFont(FormFont());
}

bool LoadQtJapanese(QApplication& app) {
  // Once per application, however often it is set up.
  if (app.findChild<QTranslator*>(QStringLiteral("qtbase_ja"))) return true;
  auto* translator = new QTranslator(&app);
  translator->setObjectName(QStringLiteral("qtbase_ja"));
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

void SetUpApplication(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("kestrowmanda-editor"));
  // Empty, not unset: every title ends with the empty text, so none gets a suffix.
  QApplication::setApplicationDisplayName(QString());
  ApplyAppearance(app);
  // The window speaks Japanese whatever the desktop's language, and so must
  // the buttons and dialogs Qt makes for it.
  LoadQtJapanese(app);
}

}  // namespace kestrow::gui
