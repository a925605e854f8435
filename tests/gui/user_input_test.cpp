// The window as a user meets it on a desktop whose defaults are not the home
// platform's: menu shortcuts and the line edit's own keys in every kind of
// editor, the wheel, pastes, the captions a window manager reads, and typing
// into a grid before its first click. CTest runs it on the offscreen platform
// and, under Xvfb, on X11, whose keyboard scheme binds Ctrl+U, Ctrl+K, Ctrl+D
// and the rest and where the window names can be read.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <functional>

#ifdef KESTROW_X11_NAMES
#include <xcb/xcb.h>
#endif

#include "app/appearance.h"
#include "app/path_resolve.h"
#include "app/prompts.h"
#include "controls/entry_box_rule.h"
#include "controls/myedit.h"
#include "controls/qt_text.h"
#include "editor_fixtures.h"
#include "fields/character_record.h"
#include "fields/inventory.h"

namespace kestrow::gui::test {

namespace {

// The window's name as a window manager reads it (_NET_WM_NAME), or nothing
// when the platform is not X11.
std::optional<QString> WindowManagerName(QWidget* widget) {
#ifdef KESTROW_X11_NAMES
  // The offscreen platform may offer the interface too, without a display.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return std::nullopt;
  const auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  };
  const auto id = static_cast<xcb_window_t>(widget->windowHandle()->winId());
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024), nullptr);
  QString name;
  if (r) name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  return name;
#else
  (void)widget;
  return std::nullopt;
#endif
}

// The title Qt hands the platform window and, on X11, the name the window
// manager shows, both compared with the caption.
void CheckCaption(QWidget* window, const QString& caption) {
  QVERIFY(window->windowHandle());
  QCOMPARE(window->windowHandle()->title(), caption);
  if (const std::optional<QString> name = WindowManagerName(window)) QCOMPARE(*name, caption);
}

QKeyCombination Combination(const QString& keys) { return QKeySequence::fromString(keys)[0]; }

void Press(const QString& keys) {
  const QKeyCombination k = Combination(keys);
  QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers());
}

int StoredLevel(const SaveOnDisk& save) {
  return static_cast<int>(ReadStatuses(CharacterRecord(save.image.Slot(0), 0))[0]);
}

// Runs `script` on the next modal box as soon as it is shown; the caller
// then opens the box.
void OnNextModal(std::function<void(QWidget*)> script) {
  QTimer::singleShot(0, [script = std::move(script)] {
    QWidget* modal = nullptr;
    const bool shown = QTest::qWaitFor([&] {
      modal = QApplication::activeModalWidget();
      return modal && modal->isVisible() && modal->windowHandle() && modal->windowHandle()->isExposed();
    });
    if (shown) script(modal);
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->done(QDialog::Rejected);
  });
}

// Shows the rename dialog over the window and gives it the keyboard, as
// "..." does (without its modal loop, so that the test can go on).
void ShowDialog(Window& w) {
  TFrmName* dialog = w.nameDialog.get();
  dialog->show();
  dialog->activateWindow();
  QVERIFY(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
}

// A field named in a table row: "sGrid1:ROW" or "sGrid2:ROW" (a grid's
// value cell), "editNmCodeN" (a code box of the rename dialog, which is then
// shown) or an entry box of the item page (which is then shown). Exactly one
// of grid and box is set.
struct Field {
  ValueGrid* grid = nullptr;
  int row = 0;
  TMyEdit* box = nullptr;
};
Field FindField(Window& w, const QString& field) {
  Field f;
  if (field.startsWith("sGrid")) {
    f.grid = w.get<ValueGrid>(field.section(u':', 0, 0).toLatin1().constData());
    f.row = field.section(u':', 1).toInt();
    w.get<QTabWidget>("pgCtrl")->setCurrentWidget(f.grid->parentWidget());
  } else if (field.startsWith("editNmCode")) {
    ShowDialog(w);
    f.box = w.nameDialog->findChild<TMyEdit*>(field);
  } else {
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    f.box = w.get<TMyEdit>(field.toLatin1().constData());
  }
  return f;
}

// The kinds of editor a key can meet: where the focus is and what the user
// has typed there.
struct EditorUnderKeys {
  EditorUnderKeys(const QString& kind, const QString& state) : kind(kind), save(SettledImage(91)) {
    w.ShowActive();
    if (state != "no file") OpenFile(w, save);
    if (state == "copied" || state == "pasted") Trigger(w, "menuCopy");
    if (state == "pasted") Trigger(w, "menuPaste");
  }

  // Puts the focus into the editor and types its value.
  void Focus() {
    auto* pages = w.get<QTabWidget>("pgCtrl");
    if (kind == "money box") {
      pages->setCurrentIndex(1);
      TypeIntoBox(w.get<TMyEdit>("edtSt0"), QStringLiteral("4321"));
    } else if (kind == "LV cell") {
      TypeIntoCell(w.get<ValueGrid>("sGrid1"), 1, QStringLiteral("123"));
    } else if (kind == "count cell") {
      pages->setCurrentIndex(1);
      TypeIntoCell(w.get<ValueGrid>("sGrid2"), 1, QStringLiteral("12"));
    } else if (kind == "status grid") {
      auto* grid = w.get<ValueGrid>("sGrid1");
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    } else {
      w.nameDialog->load(HeroName{77, 0, 0, 0, 0, 0}, QStringLiteral("あ"));
      ShowDialog(w);
      if (kind == "code box") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      Type(kind == "code box" ? QStringLiteral("79") : QStringLiteral("あい"));
    }
  }

  // What the editor or, once it has closed, its cell or box shows.
  QString Value() const {
    if (kind == "money box") return w.get<TMyEdit>("edtSt0")->text();
    if (kind == "name text") return w.nameDialog->findChild<QLineEdit*>(QStringLiteral("editSetName"))->text();
    if (kind == "code box") return w.nameDialog->findChild<TMyEdit*>(QStringLiteral("editNmCode1"))->text();
    auto* grid = w.get<ValueGrid>(kind == "count cell" ? "sGrid2" : "sGrid1");
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()); editor && grid->isAncestorOf(editor))
      return editor->text();
    return grid->Cell(1, 1);
  }

  QString kind;
  SaveOnDisk save;
  Window w;
};

// Keys typed at a person's pace: `gap` milliseconds between them, with the
// event loop (and every timer the widgets started) running meanwhile.
void TypeSlowly(const QString& keys, int gap) {
  for (const QChar c : keys) {
    QTest::qWait(gap);
    Type(QString(c));
  }
}

void ClickCell(ValueGrid* grid, int row, Qt::MouseButton button = Qt::LeftButton) {
  const QModelIndex cell = grid->model()->index(row - 1, 1);
  grid->scrollTo(cell);
  QTest::mouseClick(grid->viewport(), button, {}, grid->visualRect(cell).center());
}

// The cell editor open in `grid`, if any.
QLineEdit* CellEditor(ValueGrid* grid) {
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  return editor && grid->isAncestorOf(editor) ? editor : nullptr;
}

// The clipboard holding no text: an empty text, only an image, or nothing
// and no owner at all.
void ClipboardWithoutText(const QString& kind) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (kind == "empty text") {
    clipboard->setText(QString());
  } else if (kind == "image only") {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    clipboard->setImage(image);
  } else {
    clipboard->clear();
  }
  QTRY_VERIFY(clipboard->text().isEmpty());
}

// A button's text as it shows, without the access key's marker.
QString Shown(const QAbstractButton* button) { return button->text().remove(u'&'); }

}  // namespace

class UserInputTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  // --- Keys --------------------------------------------------------------------------------------

  // A key pressed in an editor: a menu shortcut runs its command when the
  // command is enabled and otherwise does nothing; the line edit's own X11
  // bindings do nothing. The value typed stays unless the command itself
  // shows other values (paste and undo show the character's record again).
  void keysInEditors_data() {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("value");  // "typed": what was typed, "stored": the save's LV

    struct Kind {
      const char* name;
      const char* typed;
      bool menu;  // a control of the main window, where the menu's keys work
    };
    const Kind kinds[] = {{"money box", "4321", true},  {"LV cell", "123", true},  {"count cell", "12", true},
                          {"status grid", "", true},    {"name text", "あい", false}, {"code box", "79", false}};
    const char* foreign[] = {"Ctrl+U", "Ctrl+K", "Ctrl+H", "Ctrl+D",         "Ctrl+E", "Ctrl+Y", "Ctrl+Shift+Z",
                             "Ctrl+Backspace", "Ctrl+Shift+A", "Ctrl+Shift+Ins", "F14",   "F18",    "F20",
                             "F11",    "F12"};
    for (const Kind& k : kinds) {
      const QString typed = QString::fromUtf8(k.typed);
      auto row = [&](const char* state, const char* keys, const char* command, const QString& value) {
        QTest::addRow("%s, %s, %s", k.name, state, keys) << k.name << state << keys << command << value;
      };
      const QString shownAgain = QString::fromLatin1(k.name) == "LV cell" ? "stored" : "typed";
      for (const char* keys : foreign) row("open", keys, "", "typed");
      row("no file", "Ctrl+S", "", "typed");
      row("no file", "Ctrl+R", "", "typed");
      if (k.menu) {
        row("open", "Ctrl+S", "save", "typed");
        row("open", "Ctrl+O", "open", "typed");
        row("open", "Ctrl+R", "copy", "typed");
        row("open", "Ctrl+W", "", "typed");
        row("copied", "Ctrl+W", "paste", shownAgain);
        row("pasted", "Ctrl+U", "undo", shownAgain);
      } else {
        // The dialog has no menu, and the window's does not reach through it.
        row("pasted", "Ctrl+U", "", "typed");
        row("open", "Ctrl+S", "", "typed");
        row("copied", "Ctrl+W", "", "typed");
      }
    }
  }
  void keysInEditors() {
    QFETCH(QString, editor);
    QFETCH(QString, state);
    QFETCH(QString, keys);
    QFETCH(QString, command);
    QFETCH(QString, value);
    EditorUnderKeys e(editor, state);
    e.Focus();
    const QString typed = e.Value();
    QVERIFY(!typed.isEmpty());
    auto* paste = e.w.get<QAction>("menuPaste");
    auto* undo = e.w.get<QAction>("menuUndo");
    const bool couldPaste = paste->isEnabled();
    const bool couldUndo = undo->isEnabled();
    const int fileChoices = e.w.prompts.fileChoices;

    Press(keys);
    // Keys that do nothing must do nothing wherever the cursor is.
    if (command.isEmpty() && qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
      Press(QStringLiteral("Home"));
      Press(keys);
    }

    QStringList ran;
    if (!e.w.prompts.questions.empty()) ran << "save";
    if (e.w.prompts.fileChoices > fileChoices) ran << "open";
    if (!couldPaste && paste->isEnabled()) ran << "copy";
    if (!couldUndo && undo->isEnabled()) ran << "paste";
    if (couldUndo && !undo->isEnabled()) ran << "undo";
    QCOMPARE(ran.join(u' '), command);
    QCOMPARE(e.Value(), value == "stored" ? QString::number(StoredLevel(e.save)) : typed);
  }

  // Ctrl+Z and the context menu's Undo take back typing, and whatever they
  // bring back still passes the field's rule: the boxes' change rule at once,
  // a cell's length limit while editing and its clamp when the editor closes.
  void undoKeepsTheRules_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("menu");
    for (const bool menu : {false, true}) {
      const char* how = menu ? "menu" : "Ctrl+Z";
      QTest::addRow("money, %s", how) << "edtSt0" << "4321" << menu;
      QTest::addRow("hours 05, %s", how) << "edtSt1" << "05" << menu;
      QTest::addRow("minutes 75, %s", how) << "edtSt2" << "75" << menu;
      QTest::addRow("action count 300, %s", how) << "edtSt3" << "300" << menu;
      QTest::addRow("LV cell 300, %s", how) << "sGrid1:1" << "300" << menu;
      QTest::addRow("MOV cell 99, %s", how) << "sGrid1:11" << "99" << menu;
      QTest::addRow("code box 300, %s", how) << "editNmCode1" << "300" << menu;
    }
  }
  void undoKeepsTheRules() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, menu);
    Window w;
    w.ShowActive();
    const auto [grid, row, box] = FindField(w, field);
    QLineEdit* edit = box;
    if (grid) {
      TypeIntoCell(grid, row, typed);
      edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    } else {
      QVERIFY(box);
      TypeIntoBox(box, typed);
    }
    QVERIFY(edit);

    if (menu) {
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(3, 3), edit->mapToGlobal(QPoint(3, 3)));
      QApplication::sendEvent(edit, &event);
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(popup);
      QAction* undo = popup->findChild<QAction*>(QStringLiteral("edit-undo"));
      QVERIFY(undo);
      if (undo->isEnabled()) undo->trigger();
      popup->close();
    } else {
      Press(QStringLiteral("Ctrl+Z"));
    }

    const QString text = edit->text();
    if (grid) {
      QVERIFY(text.size() <= grid->limitFor(row).length);
      QTest::keyClick(edit, Qt::Key_Return);
      QTRY_VERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
      const QString stored = grid->Cell(1, row);
      QCOMPARE(stored, QString::number(ClampCellText(stored, grid->limitFor(row).maximum)));
    } else if (field.startsWith("editNmCode")) {
      QVERIFY2(text.toInt() <= 245 && QString::number(text.toInt()) == text, qPrintable(text));
    } else {
      const int tag = field.right(1).toInt();
      QCOMPARE(text, EntryBoxText(tag, text, 0));
    }
  }

  // Each kind of editor's context menu offers what an edit control's does:
  // undo, the clipboard, delete and select all, but no redo.
  void contextMenus_data() {
    QTest::addColumn<QString>("editor");
    for (const char* kind : {"money box", "LV cell", "name text", "code box"}) QTest::newRow(kind) << kind;
  }
  void contextMenus() {
    QFETCH(QString, editor);
    EditorUnderKeys e(editor, QStringLiteral("open"));
    e.Focus();
    QWidget* edit = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(edit));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), edit->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(edit, &event);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QStringList names;
    for (const QAction* a : popup->actions())
      if (!a->objectName().isEmpty()) names << a->objectName();
    popup->close();
    QVERIFY2(!names.contains("edit-redo"), qPrintable(names.join(u' ')));
    for (const char* name : {"edit-undo", "edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all"})
      QVERIFY2(names.contains(QLatin1String(name)), name);
  }

  // --- The wheel -----------------------------------------------------------------------------------

  // The wheel turned over a list, grid or page tab: only the one with the
  // keyboard focus moves.
  void wheel_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("focused");
    for (const bool focused : {false, true}) {
      const char* how = focused ? "focused" : "not focused";
      QTest::addRow("ウェポン, %s", how) << "cmbSoubi1" << 0 << focused;
      QTest::addRow("フット, %s", how) << "cmbSoubi6" << 0 << focused;
      QTest::addRow("character, %s", how) << "cmbChara" << 0 << focused;
      QTest::addRow("category, %s", how) << "cmbItemSet" << 1 << focused;
      QTest::addRow("party list, %s", how) << "clstMember" << 1 << focused;
      QTest::addRow("inventory grid, %s", how) << "sGrid2" << 1 << focused;
      QTest::addRow("page tabs, %s", how) << "tabs" << 0 << focused;
    }
  }
  void wheel() {
    QFETCH(QString, control);
    QFETCH(int, page);
    QFETCH(bool, focused);
    OpenWindow o(SettledImage(93), page);
    auto* pages = o.w.get<QTabWidget>("pgCtrl");
    QWidget* target = control == "tabs" ? static_cast<QWidget*>(pages->tabBar())
                                        : o.w.get<QWidget>(control.toLatin1().constData());
    auto* combo = qobject_cast<QComboBox*>(target);
    auto* area = qobject_cast<QAbstractScrollArea*>(target);
    const auto position = [&] {
      if (combo) return combo->currentIndex();
      if (area) return area->verticalScrollBar()->value();
      return pages->currentIndex();
    };
    if (combo) combo->setCurrentIndex(1);
    if (focused) {
      target->setFocus(Qt::MouseFocusReason);
    } else {
      o.w.get<TMyEdit>("edtSt0")->setFocus(Qt::MouseFocusReason);
    }
    const int before = position();
    QWidget* receiver = area ? area->viewport() : target;
    const QPointF at = QRectF(receiver->rect()).center();
    for (const int turn : {-120, 120, -120}) {
      // As the window system delivers it (sendEvent would make it a program's
      // event): Qt lets the control under the pointer take the focus from the
      // wheel before any filter sees the event.
      QWheelEvent event(at, receiver->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QSpontaneKeyEvent::setSpontaneous(&event);
      QApplication::instance()->notify(receiver, &event);
    }
    if (focused) {
      QVERIFY(position() != before);
    } else {
      QCOMPARE(position(), before);
      QCOMPARE(QApplication::focusWidget(), o.w.get<TMyEdit>("edtSt0"));
    }
  }

  // --- Captions ------------------------------------------------------------------------------------

  // Every window carries exactly its own caption, with nothing appended.
  void captions_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    const QString title = Text(texts::kTitle);
    QTest::newRow("main window") << "main" << title;
    QTest::newRow("rename dialog") << "rename" << "名前変更";
    QTest::newRow("error report") << "report" << "Error";
    QTest::newRow("save question") << "question" << "保存確認";
    QTest::newRow("exception box") << "exception" << title;
  }
  void captions() {
    QFETCH(QString, window);
    QFETCH(QString, caption);
    Window w;
    w.ShowActive();
    if (window == "main") {
      CheckCaption(w.frm.get(), caption);
    } else if (window == "rename") {
      w.nameDialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.nameDialog.get()));
      CheckCaption(w.nameDialog.get(), caption);
    } else {
      DialogPrompts prompts;
      prompts.AttachTo(w.frm.get());
      bool checked = false;
      OnNextModal([&](QWidget* box) {
        CheckCaption(box, caption);
        checked = true;
      });
      if (window == "report") prompts.Report(QStringLiteral("Error"), QStringLiteral("x"), Prompts::Icon::Information);
      if (window == "question") prompts.AskYesNo(QStringLiteral("保存確認"), QStringLiteral("x"));
      if (window == "exception") ShowExceptionBox(w.frm.get(), QStringLiteral("x"));
      QVERIFY(checked);
    }
  }

  // --- Pastes --------------------------------------------------------------------------------------

  // Ctrl+V into a box or a cell editor whose text is selected: digits that do
  // not fit are cut to the field's length, then the box's rule or, when the
  // editor closes, the cell's clamp applies. A paste holding anything else is
  // refused whole (the text stays as it was).
  void pastes_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");   // right after the paste
    QTest::addColumn<QString>("stored");  // once the editor has closed
    auto row = [](const char* name, const char* field, const char* pasted, const char* shown, const char* stored) {
      QTest::newRow(name) << field << pasted << shown << stored;
    };
    row("money, 10", "edtSt0", "123456789012", "1234567890", "1234567890");
    row("時間, 2", "edtSt1", "123456", "12", "12");
    row("minutes, 2", "edtSt2", "7777", "59", "59");
    row("action count, 3", "edtSt3", "99999", "255", "255");
    row("bulk count, 2", "edtSt4", "456", "31", "31");
    row("code box, 3", "editNmCode1", "99999", "245", "245");
    row("LV cell, 3", "sGrid1:1", "12345", "123", "123");
    row("最大HP cell, 4", "sGrid1:3", "99999", "9999", "1023");
    row("MOV cell, 2", "sGrid1:11", "999", "99", "15");
    row("count cell, 2", "sGrid2:1", "456", "45", "31");
    row("digits that fit", "edtSt3", "42", "42", "42");
    row("letters into a box", "edtSt1", "1a", "0", "0");
    row("negative into a box", "edtSt0", "-12", "0", "0");
    row("letters into a code box", "editNmCode1", "12x", "0", "0");
    row("letters into a cell", "sGrid1:3", "12a", "", "0");
    row("blank into a cell", "sGrid1:11", "1 2", "", "0");
  }
  void pastes() {
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    Window w;
    w.ShowActive();
    const auto [grid, row, box] = FindField(w, field);
    QLineEdit* edit = box;
    if (grid) {
      TypeIntoCell(grid, row, QString());
      edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      QVERIFY(edit);
      QTest::keyClick(edit, Qt::Key_Backspace);  // an empty editor
    } else {
      QVERIFY(box);
      box->setFocus(field.startsWith("editNmCode") ? Qt::TabFocusReason : Qt::MouseFocusReason);
      box->selectAll();
    }
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), shown);
    if (grid) {
      QTest::keyClick(edit, Qt::Key_Return);
      QTRY_COMPARE(grid->Cell(1, row), stored);
    } else {
      QCOMPARE(edit->text(), stored);
    }
  }

  // --- Timing of clicks and keys ---------------------------------------------------------------------

  // A click on a value cell, then digits at a person's speed and Enter: the
  // digits reach the cell whether the click went to the cell that was
  // current already (which once waited a double-click interval and lost
  // what was typed meanwhile) or to another one. Each way of clicking at a
  // slow and a quick pace, both grids among them; a lost digit shows in
  // every row (9876 loses its clamp to 1023).
  void typingRightAfterAClick_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("clicked");  // "current" or "another"
    QTest::addColumn<int>("gap");          // milliseconds before each key
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("最大HP, current cell, 9876 at 170 ms") << "sGrid1" << 3 << "current" << 170 << "9876" << "1023";
    QTest::newRow("count, current cell, 30 at 40 ms") << "sGrid2" << 1 << "current" << 40 << "30" << "30";
    QTest::newRow("LV, another cell, 60 at 40 ms") << "sGrid1" << 1 << "another" << 40 << "60" << "60";
    QTest::newRow("最大HP, another cell, 1000 at 170 ms") << "sGrid1" << 3 << "another" << 170 << "1000" << "1000";
  }
  void typingRightAfterAClick() {
    QFETCH(QString, grid);
    QFETCH(int, row);
    QFETCH(QString, clicked);
    QFETCH(int, gap);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    OpenWindow o(SettledImage(95), grid == "sGrid2" ? 1 : 0);
    auto* g = o.w.get<ValueGrid>(grid.toLatin1().constData());
    const int other = row + 1;
    // As in a session: the cell edited once already, and the editor closed.
    ClickCell(g, clicked == "current" ? row : other);
    QTest::qWait(gap);
    Type(QStringLiteral("5"));
    Type(QStringLiteral("\r"));
    QTRY_VERIFY(!CellEditor(g));
    QTest::qWait(QApplication::doubleClickInterval() + 50);

    ClickCell(g, row);
    QTest::qWait(100);
    TypeSlowly(typed, gap);
    QTest::qWait(gap);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Long enough for a delayed edit to have opened, had there been one.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QVERIFY(!CellEditor(g));
    QCOMPARE(g->Cell(1, row), stored);
  }

  // --- Stored values longer than the row's limit --------------------------------------------------------

  // A category-6 count of 120 (a real save may hold it; the editor cannot
  // make it) shows whole in the editor, which keeps its rules: digits beyond
  // the length it opened with and everything but digits stay out, Enter and
  // Tab close it, and the value is clamped only when it was changed.
  void storedValueLongerThanTheLimit_data() {
    QTest::addColumn<QString>("keys");   // "End" and "Tab" as keys, the rest typed
    QTest::addColumn<QString>("paste");  // pasted after the keys, when not empty
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("close");  // "Return" or "Tab"
    QTest::addColumn<QString>("stored");
    QTest::newRow("letters and digits at the end") << "End 9ab-x 55555" << "" << "120" << "Return" << "120";
    QTest::newRow("the same, Tab") << "End 9ab-x 55555" << "" << "120" << "Tab" << "120";
    QTest::newRow("shortened, then a digit") << "End \b 5" << "" << "12" << "Return" << "12";
    QTest::newRow("replaced by typing") << "7" << "" << "7" << "Return" << "7";
    QTest::newRow("a paste at the end") << "End" << "9" << "120" << "Return" << "120";
    QTest::newRow("a paste over it, cut to the row's length") << "" << "55555" << "55" << "Return" << "55";
    QTest::newRow("looked at only") << "" << "" << "120" << "Return" << "120";
  }
  void storedValueLongerThanTheLimit() {
    QFETCH(QString, keys);
    QFETCH(QString, paste);
    QFETCH(QString, shown);
    QFETCH(QString, close);
    QFETCH(QString, stored);
    SaveImage image = SettledImage(96);
    std::vector<std::uint32_t> counts = ReadCounts(image.Slot(0), 6);
    counts[0] = 120;
    WriteCounts(image.Slot(0), 6, counts);
    UpdateSlotCrc(image.Slot(0));
    OpenWindow o(image, 1);
    Pick(o.w, "cmbItemSet", 6);
    auto* g = o.w.get<ValueGrid>("sGrid2");
    QCOMPARE(g->Cell(1, 1), QStringLiteral("120"));
    ClickCell(g, 1);
    QTest::keyClick(g, Qt::Key_F2);
    QLineEdit* editor = CellEditor(g);
    QVERIFY(editor);
    for (const QString& part : keys.split(u' ', Qt::SkipEmptyParts)) {
      if (part == "End") {
        QTest::keyClick(editor, Qt::Key_End);
      } else {
        Type(part == "\\b" ? QStringLiteral("\b") : part);
      }
    }
    if (!paste.isEmpty()) {
      QGuiApplication::clipboard()->setText(paste);
      QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(editor->text(), shown);
    QVERIFY(editor->hasAcceptableInput());
    QTest::keyClick(editor, close == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
    QTRY_VERIFY(!CellEditor(g));
    QCOMPARE(g->Cell(1, 1), stored);
  }

  // --- Pastes without text -------------------------------------------------------------------------------

  // Ctrl+V or Shift+Insert while the clipboard holds no text changes nothing,
  // over a selection or not, in every kind of editor.
  void pastingNoText_data() {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("keys");
    for (const char* editor : {"money box", "LV cell", "count cell", "code box", "name text"})
      for (const char* clipboard : {"empty text", "image only", "no owner"})
        for (const char* keys : {"Ctrl+V", "Shift+Ins"})
          QTest::addRow("%s, %s, %s", editor, clipboard, keys) << editor << clipboard << keys;
  }
  void pastingNoText() {
    QFETCH(QString, editor);
    QFETCH(QString, clipboard);
    QFETCH(QString, keys);
    EditorUnderKeys e(editor, QStringLiteral("open"));
    e.Focus();
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(edit);
    edit->selectAll();
    const QString typed = e.Value();
    ClipboardWithoutText(clipboard);
    Press(keys);
    QCOMPARE(e.Value(), typed);
    // A cell keeps it once its editor has closed too.
    Press(QStringLiteral("Return"));
    if (editor.endsWith("cell")) QTRY_COMPARE(e.Value(), typed);
  }

  // The rename dialog's one-line name box takes a paste up to its first
  // line break; what is before it replaces the selection, and nothing
  // before it pastes nothing.
  void pastingLinesIntoTheNameBox_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a break after the name") << "カナ\n" << "カナ";
    QTest::newRow("a second line") << "カナ\nあいう" << "カナ";
    QTest::newRow("CR LF") << "ab\r\ncd" << "ab";
    QTest::newRow("a break first") << "\nカナ\n" << "あい";
    QTest::newRow("one line") << "カナ" << "カナ";
  }
  void pastingLinesIntoTheNameBox() {
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    EditorUnderKeys e(QStringLiteral("name text"), QStringLiteral("open"));
    e.Focus();
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(edit);
    edit->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    Press(QStringLiteral("Ctrl+V"));
    QCOMPARE(edit->text(), shown);
  }

  // --- Qt's own texts ----------------------------------------------------------------------------------

  // The buttons and labels Qt makes are Japanese like the rest of the window,
  // whatever the desktop's language: read from the widgets themselves.
  void qtTextsInJapanese_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("texts");  // what the widgets show, in order
    QTest::newRow("保存確認") << "question" << QStringList{"はい(Y)", "いいえ(N)"};
    QTest::newRow("Error") << "report" << QStringList{"OK"};
    QTest::newRow("open dialog") << "open"
                                 << QStringList{"開く", "アドレス:", "ファイル名(N):", "ファイルの種類:",
                                                "開く(O)", "キャンセル"};
  }
  void qtTextsInJapanese() {
    QFETCH(QString, box);
    QFETCH(QStringList, texts);
    Window w;
    w.ShowActive();
    DialogPrompts prompts;
    prompts.AttachTo(w.frm.get());
    QStringList shown;
    OnNextModal([&](QWidget* modal) {
      if (auto* message = qobject_cast<QMessageBox*>(modal)) {
        for (const QAbstractButton* b : message->buttons()) shown << Shown(b);
        return;
      }
      shown << modal->windowTitle();
      for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        if (auto* l = modal->findChild<QLabel*>(QLatin1String(label))) shown << l->text().remove(u'&');
      if (auto* buttons = modal->findChild<QDialogButtonBox*>())
        for (const QAbstractButton* b : buttons->buttons()) shown << Shown(b);
    });
    if (box == "question") prompts.AskYesNo(Text(texts::kSaveCaption), QStringLiteral("x"));
    if (box == "report") prompts.Report(Text(texts::kErrorCaption), QStringLiteral("x"), Prompts::Icon::Information);
    if (box == "open") prompts.ChooseOpenFile();
    QCOMPARE(shown.join(u'|'), texts.join(u'|'));
  }

  // --- Grid keys and buttons -------------------------------------------------------------------------------

  // Keys and clicks in a grid that has never had a cell made current (Tab
  // into it): only a key that moves the current cell switches editing on; a
  // right click neither makes a cell current nor edits. Then a digit.
  void gridKeysThatDoNotMove_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("row");     // the current row afterwards
    QTest::addColumn<bool>("edits");  // whether the digit then opens an editor
    for (const char* grid : {"sGrid1", "sGrid2"}) {
      for (const char* key : {"Left", "Right", "Home", "End", "PgUp", "Up", "right click 3", "middle click 3"})
        QTest::addRow("%s, %s", grid, key) << grid << key << 1 << false;
      QTest::addRow("%s, Down", grid) << grid << "Down" << 2 << true;
      QTest::addRow("%s, Up after Down", grid) << grid << "Down Up" << 1 << true;
    }
  }
  void gridKeysThatDoNotMove() {
    QFETCH(QString, grid);
    QFETCH(QString, keys);
    QFETCH(int, row);
    QFETCH(bool, edits);
    OpenWindow o(SettledImage(97), grid == "sGrid2" ? 1 : 0);
    auto* g = o.w.get<ValueGrid>(grid.toLatin1().constData());
    g->setFocus(Qt::TabFocusReason);
    QCOMPARE(g->CurrentRow(), 1);
    const QStringList before = {g->Cell(1, 1), g->Cell(1, 2), g->Cell(1, 3)};
    if (keys.endsWith(" click 3")) {
      ClickCell(g, 3, keys.startsWith("right") ? Qt::RightButton : Qt::MiddleButton);
    } else {
      for (const QString& key : keys.split(u' ')) Press(key);
    }
    QCOMPARE(g->CurrentRow(), row);
    QCOMPARE(g->editingEnabled(), edits);
    Type(QStringLiteral("9"));
    QCOMPARE(CellEditor(g) != nullptr, edits);
    if (!edits) QCOMPARE((QStringList{g->Cell(1, 1), g->Cell(1, 2), g->Cell(1, 3)}), before);
  }

  // Once a cell has been clicked: Enter and F2 open its editor; a right
  // click on another cell leaves the current cell and opens nothing.
  void gridKeysOnTheCurrentCell_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("editor");
    for (const char* grid : {"sGrid1", "sGrid2"}) {
      QTest::addRow("%s, Enter", grid) << grid << "Return" << 1 << true;
      QTest::addRow("%s, keypad Enter", grid) << grid << "Enter" << 1 << true;
      QTest::addRow("%s, F2", grid) << grid << "F2" << 1 << true;
      QTest::addRow("%s, right click on row 2", grid) << grid << "right click" << 1 << false;
      QTest::addRow("%s, a second click", grid) << grid << "click" << 1 << true;
    }
  }
  void gridKeysOnTheCurrentCell() {
    QFETCH(QString, grid);
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(bool, editor);
    OpenWindow o(SettledImage(98), grid == "sGrid2" ? 1 : 0);
    auto* g = o.w.get<ValueGrid>(grid.toLatin1().constData());
    ClickCell(g, 1);
    QVERIFY(g->editingEnabled());
    QVERIFY(!CellEditor(g));
    if (action == "right click") {
      ClickCell(g, 2, Qt::RightButton);
    } else if (action == "click") {
      QTest::qWait(QApplication::doubleClickInterval() + 50);
      ClickCell(g, 1);
    } else {
      QTest::keyClick(g, action == "Enter" ? Qt::Key_Enter : action == "F2" ? Qt::Key_F2 : Qt::Key_Return,
                      action == "Enter" ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QCOMPARE(g->CurrentRow(), row);
    QCOMPARE(CellEditor(g) != nullptr, editor);
  }

  // Menu mode entered and left while a cell editor is open: the editor
  // stays, or its grid has the keys, so what is typed next lands.
  void menuModeKeepsTheKeys_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("menu");
    for (const char* grid : {"sGrid1", "sGrid2"})
      for (const char* menu : {"Alt, Escape", "Alt, Alt", "mouse, Escape", "Alt, another control"})
        QTest::addRow("%s, %s", grid, menu) << grid << menu;
  }
  void menuModeKeepsTheKeys() {
    QFETCH(QString, grid);
    QFETCH(QString, menu);
    OpenWindow o(SettledImage(99), grid == "sGrid2" ? 1 : 0);
    auto* g = o.w.get<ValueGrid>(grid.toLatin1().constData());
    TypeIntoCell(g, 1, QStringLiteral("1"));
    QLineEdit* editor = CellEditor(g);
    QVERIFY(editor);
    auto* bar = o.w.frm->menuBar();
    if (menu.startsWith("mouse")) {
      QAction* file = bar->actions().first();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
      QTRY_VERIFY(QApplication::activePopupWidget());
    } else {
      QTest::keyClick(editor, Qt::Key_Alt);
    }
    const QString second = menu.section(QStringLiteral(", "), 1);
    if (second == "another control") {
      // Leaving menu mode for another control ends the edit there, clamped.
      o.w.get<QComboBox>(grid == "sGrid2" ? "cmbItemSet" : "cmbChara")->setFocus(Qt::MouseFocusReason);
      QTRY_VERIFY(!g->isAncestorOf(QApplication::focusWidget()));
      QVERIFY(!g->indexWidget(g->currentIndex()));
      QCOMPARE(g->Cell(1, 1), QStringLiteral("1"));
      return;
    }
    for (int i = 0; i < 3 && (QApplication::activePopupWidget() || bar->hasFocus() || i == 0); ++i) {
      QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                           : QApplication::focusWidget();
      QVERIFY(target);
      QTest::keyClick(target, second == "Alt" ? Qt::Key_Alt : Qt::Key_Escape);
    }
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && (focus == g || g->isAncestorOf(focus)), focus ? focus->metaObject()->className() : "none");
    Type(QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!CellEditor(g));
    QCOMPARE(g->Cell(1, 1), QStringLiteral("12"));
  }

  // --- Drop-down lists -----------------------------------------------------------------------------------

  // A dropped-down list shows its own number of entries and scrolls the rest:
  // 20 for the equipment lists, all 21 characters, all 7 categories.
  void dropDownRows_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("rows");
    for (int p = 1; p <= 6; ++p) QTest::addRow("cmbSoubi%d", p) << QStringLiteral("cmbSoubi%1").arg(p) << 0 << 20;
    QTest::newRow("cmbChara") << "cmbChara" << 0 << 21;
    QTest::newRow("cmbItemSet") << "cmbItemSet" << 1 << 7;
  }
  void dropDownRows() {
    QFETCH(QString, list);
    QFETCH(int, page);
    QFETCH(int, rows);
    OpenWindow o(SettledImage(100), page);
    auto* combo = o.w.get<QComboBox>(list.toLatin1().constData());
    combo->setFocus(Qt::MouseFocusReason);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    QTest::qWait(50);
    int visible = 0;
    for (int r = 0; r < combo->count(); ++r)
      if (view->viewport()->rect().contains(view->visualRect(view->model()->index(r, 0)))) ++visible;
    const bool scrolls = view->verticalScrollBar()->isVisible();
    combo->hidePopup();
    QCOMPARE(visible, rows);
    QCOMPARE(scrolls, combo->count() > rows);
  }

  // --- Names that are not text -------------------------------------------------------------------------------

  // A save whose name is not UTF-8 (Shift_JIS from a Japanese Windows, or
  // Latin-1) opens from the command line: the bytes go to the system as
  // they came. Qt's open dialog leaves such a name out of its list, and says
  // so under it.
  void namesInBytes_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("UTF-8") << QByteArray("\xe3\x82\xab\xe3\x83\x8a.sav");
    QTest::newRow("Shift_JIS") << QByteArray("\x83\x4a\x83\x69.sav");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.dsv");
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80" "b.sav");
  }
  void namesInBytes() {
    QFETCH(QByteArray, name);
    SaveOnDisk save(SettledImage(101), name.toStdString());
    const QString argument = PathFromNative(QByteArray::fromStdString(save.path.string()));
    QCOMPARE(QByteArray::fromStdString(NativePath(argument)), QByteArray::fromStdString(save.path.string()));
    Window w({argument});
    w.ShowActive();
    QVERIFY(w.get<QAction>("menuSave")->isEnabled());
    QVERIFY(SaveAnsweringYes(w));
    CheckFile(save, save.AfterSaving(save.image, 0));

    // The open dialog cannot list such a name; a line under the list says so.
    DialogPrompts prompts;
    prompts.AttachTo(w.frm.get());
    QString note;
    bool noteShown = false;
    OnNextModal([&](QWidget* dialog) {
      static_cast<QFileDialog*>(dialog)->setDirectory(PathText(save.path.parent_path()));
      auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblUnlistedNames"));
      QVERIFY(label);
      note = label->text();
      noteShown = label->isVisible();
    });
    prompts.ChooseOpenFile();
    const bool text = !HoldsRawBytes(argument);
    QCOMPARE(noteShown, !text);
    if (!text) QCOMPARE(note, Text(texts::kMsgNamesNotListed).arg(1));
  }

  // --- The grids before the first click --------------------------------------------------------------

  // Typing into a grid that has the focus but no clicked cell yet changes no
  // cell and does not move the current cell to a row that starts with what
  // was typed.
  void typingBeforeTheFirstClick_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("keys");
    QTest::newRow("status grid, a value's first digit") << "sGrid1" << "1";
    QTest::newRow("status grid, several digits") << "sGrid1" << "2550";
    QTest::newRow("status grid, a label's first letter") << "sGrid1" << "S";
    QTest::newRow("inventory grid, the digit of every value") << "sGrid2" << "0";
    QTest::newRow("inventory grid, digits") << "sGrid2" << "31";
  }
  void typingBeforeTheFirstClick() {
    QFETCH(QString, grid);
    QFETCH(QString, keys);
    Window w;
    w.ShowActive();
    auto* g = w.get<ValueGrid>(grid.toLatin1().constData());
    w.get<QTabWidget>("pgCtrl")->setCurrentWidget(g->parentWidget());
    // Values that typing could be matched against.
    for (int row = 1; row < g->RowCount(); ++row) g->SetCell(1, row, QString::number(row * 17 % 300));
    QStringList before;
    for (int row = 1; row < g->RowCount(); ++row) before << g->Cell(1, row);
    g->setFocus(Qt::TabFocusReason);
    const int current = g->CurrentRow();

    Type(keys);

    QCOMPARE(QApplication::focusWidget(), g);
    QCOMPARE(g->CurrentRow(), current);
    QStringList after;
    for (int row = 1; row < g->RowCount(); ++row) after << g->Cell(1, row);
    QCOMPARE(after, before);
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::UserInputTest)
#include "user_input_test.moc"
