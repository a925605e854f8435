#pragma once
// Keys in the window's edit boxes as the edit control of the editor's home
// platform takes them. Qt's line edit follows the desktop instead: on X11
// Ctrl+U wipes the line, Ctrl+K cuts to its end, Ctrl+D deletes, Ctrl+Shift+Z
// redoes, and the line edit claims such keys before the window's menu sees
// them, so a menu shortcut pressed while typing could erase the value.

#include <QString>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace kestrow::gui {

// What a paste into a one-line box takes: the clipboard's text up to its
// first line break. Empty when the clipboard holds no text at all (an image
// only, or no owner), and then a paste changes nothing.
QString ClipboardLine();

// Pastes ClipboardLine() over the selection; nothing at all when it is empty.
void PasteLine(QLineEdit* edit);

// True when the key is the shortcut of one of the window's menu commands,
// whether the command is enabled or not.
bool IsMenuShortcut(const QWidget* window, const QKeyEvent& key);

// True for the keys Qt's line edit binds that the home platform's edit control
// leaves alone: deleting the line, its end or the word before the cursor,
// Ctrl+D, Ctrl+E, redo (in every spelling), deselecting, the paste of the X11
// selection and the Sun keyboard's Undo, Copy, Paste and Cut keys. Ctrl+Z
// stays: undo is an edit control's too, and what it brings back passes the
// box's change rule like any other change.
bool IsForeignEditKey(const QKeyEvent& key);

// Lets the window's menu shortcuts through `edit` (a disabled command's key
// then does nothing at all), drops the foreign keys and the middle button's
// paste of the X11 selection, and gives it the home platform's context menu
// (Undo, Cut, Copy, Paste, Delete, Select All: no Redo). The paste keys and
// the menu's Paste call `paste` when it is given, PasteLine otherwise, never
// the line edit's own paste (which keeps line breaks and deletes the
// selection for an empty clipboard).
void UseHomeEditKeys(QLineEdit* edit, std::function<void()> paste = {});

}  // namespace kestrow::gui
