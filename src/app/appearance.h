#pragma once
// The look every window of the editor shares.

#include <QFont>
#include <QStringList>

class QApplication;

namespace kestrow::gui {

// The Japanese face the layout was measured with, then metric-compatible and
// common substitutes.
QStringList JapaneseFamilies();
// The Japanese face at the given pixel size.
QFont JapaneseFont(int pixelSize);
// The window's font: 12 pixels (9 points at 96 dpi).
QFont FormFont();

// Fusion style and the window's font for everything, menus and boxes included.
void ApplyAppearance(QApplication& app);

// Installs Qt's own Japanese translation (qtbase_ja.qm from Qt's translation
// folder) for the buttons and dialogs Qt makes: はい / いいえ, the open
// dialog's labels. False when it is not installed.
bool LoadQtJapanese(QApplication& app);

// The application's name, no display name, the look above and Qt's Japanese. Qt would add
// a display name to every window title but one equal to it ("Error — ..."),
// and the window manager shows what Qt hands it: each window here carries
// exactly its own caption.
void SetUpApplication(QApplication& app);

}  // namespace kestrow::gui
