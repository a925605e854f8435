#pragma once
// Who the editor is to the desktop: the desktop entry its windows belong to
// (Wayland's app id, and how a task bar or dock finds the entry's name and
// icon) and its icon (X11's _NET_WM_ICON).

#include <QIcon>

class QApplication;

namespace kestrow::gui {

// The desktop entry's name without ".desktop", which is also the icon's name
// and the AppStream id.
inline constexpr char kDesktopFileName[] = "org.kestrowmanda.SaveEditor";

// The icon the desktop's icon theme holds under that name (the installed SVG,
// share/icons/hicolor/scalable/apps), else the same picture compiled into the
// program; drawn at the sizes window managers ask for.
QIcon ApplicationIcon();

// The desktop file name and the window icon for every window of the program.
void SetDesktopIdentity(QApplication& app);

// Whether any installed font covers Japanese; without one every label shows
// as boxes.
bool JapaneseFontInstalled();

}  // namespace kestrow::gui
