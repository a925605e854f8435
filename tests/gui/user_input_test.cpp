// The window as a user meets it on a desktop whose defaults are not the home
// platform's: menu shortcuts and the line edit's own keys in every kind of
// editor, the wheel, pastes, the captions a window manager reads, and typing
// into a grid before its first click. CTest runs it on the offscreen platform
// and, under Xvfb, on X11, whose keyboard scheme binds Ctrl+U, Ctrl+K, Ctrl+D
// and the rest and where the window names can be read.
#include <QClipboard>
#include <QContextMenuEvent>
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
#include "app/prompts.h"
#include "controls/entry_box_rule.h"
#include "controls/myedit.h"
#include "controls/qt_text.h"
#include "editor_fixtures.h"
#include "fields/character_record.h"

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
