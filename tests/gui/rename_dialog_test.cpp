// The rename dialog driven through its widgets: keys into the focused
// control, kana through the input method, clicks on the buttons.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

#include "app/rename_dialog.h"
#include "controls/myedit.h"
#include "editor_fixtures.h"

using kestrow::HeroName;
using kestrow::gui::TFrmName;
using kestrow::gui::TMyEdit;
using kestrow::gui::test::Type;

namespace {

// One emission of the dialog's committed signal: the indices and the name text exactly as they
// were received.
struct Commit {
  HeroName indices;
  QString text;
};

// Splits on spaces, skipping empty parts, and fills at most the first six slots; missing parts
// stay zero and a part that is not a number reads as 0. For example, "77 79" gives 77, 79, 0, 0,
// 0, 0.
HeroName ParseIndices(const QString& spaced) {
  HeroName indices{};
  const QStringList parts = spaced.split(u' ', Qt::SkipEmptyParts);
  for (int p = 0; p < parts.size() && p < 6; ++p) indices[static_cast<std::size_t>(p)] = parts[p].toInt();
  return indices;
}

// The inverse of ParseIndices: each element is joined with single spaces, so a commit can be
// compared with a row's spaced codes string.
QString JoinIndices(const HeroName& indices) {
  QStringList parts;
  for (const int index : indices) parts << QString::number(index);
  return parts.join(u' ');
}

// One opened dialog with everything it committed.
struct Session {
  // Each test builds its own Session, so each gets a fresh dialog that is destroyed along with its
  // connection when the Session ends.
  std::unique_ptr<TFrmName> dialog = std::make_unique<TFrmName>();
  std::vector<Commit> commits;

  Session() {
    // Connected before open so that every commit made during a test lands in commits, in order.
    QObject::connect(dialog.get(), &TFrmName::committed,
                     [this](const HeroName& indices, const QString& text) { commits.push_back({indices, text}); });
  }

  // Widgets are found by object name and the tests use the result without a null check, so these
  // names must match the dialog's own.
  QLineEdit* nameBox() const { return dialog->findChild<QLineEdit*>(QStringLiteral("editSetName")); }
  TMyEdit* codeBox(int p) const { return dialog->findChild<TMyEdit*>(QStringLiteral("editNmCode%1").arg(p)); }
  QPushButton* button(const char* name) const { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); }

  // Reads boxes 1 to 6 in order and joins them in the rows' spaced format, so one comparison
  // checks all six boxes.
  QString codeTexts() const {
    QStringList texts;
    for (int p = 1; p <= 6; ++p) texts << codeBox(p)->text();
    return texts.join(u' ');
  }

  // Loads before showing, so the opening state comes from the given values. Returns whether the
  // window became active, because the typed keys go to whatever has focus.
  bool open(const QString& indices, const QString& text) {
    dialog->load(ParseIndices(indices), text);
    dialog->show();
    return QTest::qWaitForWindowActive(dialog.get());
  }
};

}  // namespace

class RenameDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void opening_data();
  void opening();
  void editing_data();
  void editing();
  void byteLimit_data();
  void byteLimit();
  void emptiedCodeBoxShowsSelectedZero();
  void cancelling_data();
  void cancelling();
  void tabOrder();
  void form();
};

void RenameDialogTest::opening_data() {
  QTest::addColumn<QString>("indices");
  QTest::addColumn<QString>("text");

  QTest::newRow("no name") << "0 0 0 0 0 0" << "";
  QTest::newRow("あい") << "77 79 0 0 0 0" << "あい";
  QTest::newRow("gap and Ⅹ") << "0 245 0 0 0 77" << "Ⅹあ";
}

void RenameDialogTest::opening() {
  QFETCH(QString, indices);
  QFETCH(QString, text);
  Session s;
  QVERIFY(s.open(indices, text));

  // The name box must have focus with all its text selected, so the first typed key replaces the
  // loaded name.
  QCOMPARE(s.codeTexts(), indices);
  QCOMPARE(s.nameBox()->text(), text);
  QCOMPARE(QApplication::focusWidget(), s.nameBox());
  QCOMPARE(s.nameBox()->selectedText(), text);
}

// Each row starts with the name box focused and its text selected, types the
// keys, then finishes: Enter (or keypad Enter) in the focused box, Tab out of
// it, or a click on OK.
void RenameDialogTest::editing_data() {
  QTest::addColumn<QString>("indices");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("finish");
  QTest::addColumn<QString>("codes");
  QTest::addColumn<QString>("nameText");
  QTest::addColumn<bool>("commits");

  // A character with no code keeps its place as 0 in the boxes and is dropped from the name, as in
  // "あ漢い" giving 77 0 79. Only six codes exist, so twelve letters keep six.
  const QString none = QStringLiteral("0 0 0 0 0 0");
  QTest::newRow("あいう Enter") << none << "" << "あいう" << "enter" << "77 79 81 0 0 0" << "あいう" << true;
  QTest::newRow("あいう keypad Enter") << none << "" << "あいう" << "keypad" << "77 79 81 0 0 0" << "あいう" << true;
  QTest::newRow("abc leaving") << none << "" << "abc" << "tab" << "50 51 52 0 0 0" << "ａｂｃ" << false;
  QTest::newRow("あ漢い leaving") << none << "" << "あ漢い" << "tab" << "77 0 79 0 0 0" << "あい" << false;
  QTest::newRow("あ漢い Enter") << none << "" << "あ漢い" << "enter" << "77 0 79 0 0 0" << "あい" << true;
  QTest::newRow("漢字 Enter") << none << "" << "漢字" << "enter" << none << "" << true;
  QTest::newRow("twelve letters leaving")
      << none << "" << "abcdefghijkl" << "tab" << "50 51 52 53 54 55" << "ａｂｃｄｅｆ" << false;
  QTest::newRow("voiced kana") << none << "" << "ばぱひびぴ" << "tab" << "123 124 125 126 127 0" << "ばぱひびぴ"
                               << false;
  QTest::newRow("half-width katakana") << none << "" << "ｶﾞｷ" << "tab" << "167 168 0 0 0 0" << "ガキ" << false;
  QTest::newRow("typing replaces the loaded name")
      << "77 79 0 0 0 0" << "あい" << "ﾜ" << "enter" << "233 0 0 0 0 0" << "ワ" << true;
  // Enter in the name box rebuilds the codes from the name, so the gap in 0 77 closes to 77 0.
  QTest::newRow("Enter in the name box closes a gap")
      << "0 77 0 0 0 0" << "あ" << "" << "enter" << "77 0 0 0 0 0" << "あ" << true;
  QTest::newRow("Enter in a code box commits the boxes")
      << none << "" << "abc\t\t77" << "enter" << "50 77 52 0 0 0" << "ａあｃ" << true;
  // A code box typed with 300 ends holding 245, which the name shows as Ⅹ, the same as when 245 is
  // loaded.
  QTest::newRow("300 in a code box") << none << "" << "\t300" << "tab" << "245 0 0 0 0 0" << "Ⅹ" << false;
  QTest::newRow("code box 3 only, Enter") << none << "" << "\t\t\t77" << "enter" << "0 0 77 0 0 0" << "あ" << true;
  QTest::newRow("emptied code box retyped")
      << "77 79 81 0 0 0" << "あいう" << "\t\t\b81" << "tab" << "77 81 81 0 0 0" << "あうう" << false;
  QTest::newRow("OK after typing") << none << "" << "abc" << "ok" << "50 51 52 0 0 0" << "ａｂｃ" << true;
  QTest::newRow("OK after a code box") << none << "" << "\t\t\t77" << "ok" << "0 0 77 0 0 0" << "あ" << true;
  // Seven Tabs from the name box pass the six code boxes and land on OK, the order that tabOrder
  // checks.
  QTest::newRow("Enter on a focused OK") << none << "" << "あ\t\t\t\t\t\t\t" << "enter" << "77 0 0 0 0 0" << "あ"
                                         << true;
}

void RenameDialogTest::editing() {
  QFETCH(QString, indices);
  QFETCH(QString, text);
  QFETCH(QString, keys);
  QFETCH(QString, finish);
  QFETCH(QString, codes);
  QFETCH(QString, nameText);
  QFETCH(bool, commits);
  Session s;
  QVERIFY(s.open(indices, text));

  Type(keys);
  // Read after typing, so the finishing key goes wherever the keys left focus: the name box, a
  // code box or a button.
  QWidget* focused = QApplication::focusWidget();
  if (finish == "enter") {
    QTest::keyClick(focused, Qt::Key_Return);
  } else if (finish == "keypad") {
    QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
  } else if (finish == "tab") {
    QTest::keyClick(focused, Qt::Key_Tab);
  } else if (finish == "ok") {
    QTest::mouseClick(s.button("btnNameOk"), Qt::LeftButton);
  }

  QCOMPARE(s.codeTexts(), codes);
  QCOMPARE(s.nameBox()->text(), nameText);
  // A committing row needs exactly one emission carrying the shown codes and text, with the dialog
  // hidden and accepted. Any other row needs no emission and a dialog that is still shown.
  if (commits) {
    QCOMPARE(s.commits.size(), std::size_t{1});
    QCOMPARE(JoinIndices(s.commits[0].indices), codes);
    QCOMPARE(s.commits[0].text, nameText);
    QVERIFY(!s.dialog->isVisible());
    QCOMPARE(s.dialog->result(), int{QDialog::Accepted});
  } else {
    QVERIFY(s.commits.empty());
    QVERIFY(s.dialog->isVisible());
  }
}

// The name box holds at most 12 bytes of Shift_JIS text; what goes beyond is
// cut from the end of what was typed or pasted.
void RenameDialogTest::byteLimit_data() {
  QTest::addColumn<QString>("initial");
  QTest::addColumn<int>("cursor");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("paste");
  QTest::addColumn<QString>("expected");

  QTest::newRow("thirteen letters") << "" << 0 << "abcdefghijklm" << false << "abcdefghijkl";
  QTest::newRow("seven kana") << "" << 0 << "あいうえおかき" << false << "あいうえおか";
  // One byte for the letter and ten for あいうえお make 11, so か (two bytes, 13 in all) is cut while b
  // (one byte, 12) still fits.
  QTest::newRow("a kana that no longer fits, a letter that does")
      << "" << 0 << "aあいうえおかb" << false << "aあいうえおb";
  QTest::newRow("half-width katakana count one")
      << "" << 0 << "ｱｲｳｴｵｶｷｸｹｺｻｼｽ" << false << "ｱｲｳｴｵｶｷｸｹｺｻｼ";
  // Six emoji at two bytes each fill all 12 bytes, so the trailing a is cut.
  QTest::newRow("outside Shift_JIS counts two") << "" << 0 << "😀😀😀😀😀😀a" << false << "😀😀😀😀😀😀";
  // あ and い take 4 bytes, leaving 8 for the paste: abcdefgh goes in at the cursor and い stays
  // after it.
  QTest::newRow("paste keeps the text around it") << "あい" << 1 << "abcdefghijkl" << true << "あabcdefghい";
  QTest::newRow("paste into a full box") << "あいうえおか" << 6 << "き" << true << "あいうえおか";
  QTest::newRow("long paste") << "" << 0 << "ＡＢＣＤＥＦＧＨ" << true << "ＡＢＣＤＥＦ";
}

void RenameDialogTest::byteLimit() {
  QFETCH(QString, initial);
  QFETCH(int, cursor);
  QFETCH(QString, typed);
  QFETCH(bool, paste);
  QFETCH(QString, expected);
  Session s;
  QVERIFY(s.open(QStringLiteral("0 0 0 0 0 0"), initial));
  // Sets where the paste is inserted. For typed rows the box is empty and the cursor stays at 0.
  s.nameBox()->setCursorPosition(cursor);

  if (paste) {
    // The paste goes through the system clipboard, whose content this replaces.
    QApplication::clipboard()->setText(typed);
    QTest::keyClick(s.nameBox(), Qt::Key_V, Qt::ControlModifier);
  } else {
    Type(typed);
  }

  QCOMPARE(s.nameBox()->text(), expected);
}

void RenameDialogTest::emptiedCodeBoxShowsSelectedZero() {
  Session s;
  QVERIFY(s.open(QStringLiteral("77 79 81 0 0 0"), QStringLiteral("あいう")));
  Type(QStringLiteral("\t\t"));
  TMyEdit* box = s.codeBox(2);
  QCOMPARE(QApplication::focusWidget(), box);

  // Backspace leaves a selected "0" rather than an empty box, so the next digit replaces it and
  // gives "7", not "07".
  Type(QStringLiteral("\b"));
  QCOMPARE(box->text(), QStringLiteral("0"));
  QCOMPARE(box->selectedText(), QStringLiteral("0"));

  Type(QStringLiteral("7"));
  QCOMPARE(box->text(), QStringLiteral("7"));
}

// However the dialog is left without OK, nothing is committed, and the next
// opening shows the loaded values again, not the abandoned edit.
void RenameDialogTest::cancelling_data() {
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("how");

  QTest::newRow("Esc in the name box") << "ｶﾞｷ" << "esc";
  QTest::newRow("Esc in a code box") << "abc\t5" << "esc";
  QTest::newRow("キャンセル clicked") << "abc\t5" << "click";
  QTest::newRow("Enter on a focused キャンセル") << "abc\t5\t\t\t\t\t\t\t" << "enter";
  QTest::newRow("close box") << "abc\t5" << "close";
}

void RenameDialogTest::cancelling() {
  QFETCH(QString, keys);
  QFETCH(QString, how);
  Session s;
  QVERIFY(s.open(QStringLiteral("77 79 0 0 0 0"), QStringLiteral("あい")));

  Type(keys);
  if (how == "esc") {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  } else if (how == "click") {
    QTest::mouseClick(s.button("btnNameNo"), Qt::LeftButton);
  } else if (how == "enter") {
    // Seven Tabs after box 1 pass boxes 2 to 6 and OK, so focus must now be on キャンセル before Enter
    // is pressed.
    QCOMPARE(QApplication::focusWidget(), s.button("btnNameNo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  } else {
    // Closing the window stands for the title bar's close box.
    s.dialog->close();
  }

  QVERIFY(s.commits.empty());
  QVERIFY(!s.dialog->isVisible());
  QCOMPARE(s.dialog->result(), int{QDialog::Rejected});

  // The main window's event loop runs between two openings; a line edit
  // drops its selection on deactivation through a posted call.
  QCoreApplication::processEvents();
  // Shown again without calling load, so the dialog itself must restore the values loaded before
  // the abandoned edit.
  s.dialog->show();
  QVERIFY(QTest::qWaitForWindowActive(s.dialog.get()));
  QCOMPARE(s.codeTexts(), QStringLiteral("77 79 0 0 0 0"));
  QCOMPARE(s.nameBox()->text(), QStringLiteral("あい"));
  QCOMPARE(QApplication::focusWidget(), s.nameBox());
  QCOMPARE(s.nameBox()->selectedText(), QStringLiteral("あい"));
}

void RenameDialogTest::tabOrder() {
  Session s;
  QVERIFY(s.open(QStringLiteral("0 0 0 0 0 0"), QString()));
  // Starting from the name box, nine Tabs make a full cycle: six code boxes, OK, キャンセル, then back
  // to the name box.
  const QStringList expected = {"editNmCode1", "editNmCode2", "editNmCode3", "editNmCode4", "editNmCode5",
                                "editNmCode6", "btnNameOk",   "btnNameNo",   "editSetName"};
  QStringList visited;
  for (int i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, expected);
  // Tabbing onto and past OK must not commit.
  QVERIFY(s.commits.empty());
}

void RenameDialogTest::form() {
  // A shown parent window is needed for the dialog to be centred on it.
  QWidget mainWindow;
  mainWindow.setGeometry(100, 80, 700, 500);
  mainWindow.show();
  QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
  TFrmName dialog(&mainWindow);
  dialog.load(HeroName{77, 79, 81, 0, 0, 0}, QStringLiteral("あいう"));
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));

  QCOMPARE(dialog.windowTitle(), QStringLiteral("名前変更"));
  QCOMPARE(dialog.size(), QSize(282, 129));
  // Equal minimum and maximum sizes mean the dialog cannot be resized.
  QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
  QCOMPARE(dialog.font().pixelSize(), 12);
  // One pixel is allowed for rounding when the two sizes differ by an odd amount.
  QVERIFY(qAbs(dialog.geometry().center().x() - mainWindow.geometry().center().x()) <= 1);
  QVERIFY(qAbs(dialog.geometry().center().y() - mainWindow.geometry().center().y()) <= 1);
  for (const char* name : {"btnNameOk", "btnNameNo"}) {
    const auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY(button);
    // With no default button, Enter acts on the focused control, which the Enter-on-キャンセル row
    // relies on.
    QVERIFY(!button->isDefault());
  }
  for (const char* name : {"lblNm1", "lblNm2", "lblNm3"}) QVERIFY(dialog.findChild<QWidget*>(QString::fromLatin1(name)));
  for (int p = 1; p <= 6; ++p) {
    auto* box = dialog.findChild<TMyEdit*>(QStringLiteral("editNmCode%1").arg(p));
    QVERIFY(box);
    // The code boxes take no input method, so only the name box receives kana through it.
    QVERIFY(!box->testAttribute(Qt::WA_InputMethodEnabled));
  }
  QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("editSetName"))->testAttribute(Qt::WA_InputMethodEnabled));

  // For the README and for looking at the layout by eye.
  const QString shots = qEnvironmentVariable("KESTROW_SCREENSHOT_DIR");
  // A picture is made only when the variable is set, and the test fails if saving it fails.
  if (!shots.isEmpty()) QVERIFY(dialog.grab().save(shots + QStringLiteral("/rename_dialog.png")));
}

QTEST_MAIN(RenameDialogTest)
#include "rename_dialog_test.moc"
