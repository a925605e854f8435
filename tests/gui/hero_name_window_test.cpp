// The hero name in the main window: how a stored name reads into the name
// box and the indices and writes back, and renaming through the dialog that
// "..." opens, checked on the whole saved file.
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "controls/myedit.h"
#include "editor_fixtures.h"
#include "fields/hero_name.h"

namespace kestrow::gui::test {

namespace {

struct Session : OpenWindow {
  explicit Session(const SaveImage& image) : OpenWindow(image, 1) {}
  QString NameBox() const { return w.get<QLineEdit>("editCharaName")->text(); }
  QString Indices() const {
    QStringList parts;
    for (int index : w.frm->heroName()) parts << QString::number(index);
    return parts.join(u' ');
  }

  // Clicks "..." and runs `script` on the dialog while it is open. The
  // dialog is modal, so the click returns only once it has closed.
  void Rename(const std::function<void(TFrmName*)>& script) {
    TFrmName* dialog = w.nameDialog.get();
    bool ran = false;
    QTimer::singleShot(0, dialog, [&] {
      // The dialog is the active window once the keyboard reaches it.
      if (QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; })) script(dialog);
      ran = true;
      if (dialog->isVisible()) dialog->reject();  // a failed script must not hang the test
    });
    QTest::mouseClick(w.get<QPushButton>("btnRename"), Qt::LeftButton);
    QVERIFY(ran);
    QVERIFY(!dialog->isVisible());
    // A window manager gives the keyboard back to the window; offscreen has none.
    w.frm->activateWindow();
    QVERIFY(QTest::qWaitFor([this] { return QApplication::activeWindow() == w.frm.get(); }));
  }
};

SaveImage WithNameBytes(const QByteArray& bytes) {
  SaveImage image = SettledImage(71);
  std::copy(bytes.begin(), bytes.end(), image.Slot(0).begin() + kHeroNameOffset);
  UpdateSlotCrc(image.Slot(0));
  return image;
}

// The file after saving the fixture with only its name field changed.
Bytes WithSavedName(const SaveOnDisk& save, const QByteArray& bytes) {
  SaveImage expected = save.image;
  std::copy(bytes.begin(), bytes.end(), expected.Slot(0).begin() + kHeroNameOffset);
  return save.AfterSaving(expected, 0);
}

}  // namespace

class HeroNameWindowTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  void storedNames_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("indices");
    QTest::addColumn<QByteArray>("saved");
    const auto hex = [](const char* h) { return QByteArray::fromHex(h); };
    QTest::newRow("empty") << hex("000000000000000000000000") << "" << "0 0 0 0 0 0"
                           << hex("000000000000000000000000");
    QTest::newRow("あい") << hex("82A082A20000000000000000") << "あい" << "77 79 0 0 0 0"
                          << hex("82A082A20000000000000000");
    QTest::newRow("gap before あ") << hex("000082A00000000000000000") << "あ" << "0 77 0 0 0 0"
                                   << hex("000082A00000000000000000");
    QTest::newRow("わ") << hex("82ED00000000000000000000") << "わ" << "153 0 0 0 0 0"
                        << hex("82ED00000000000000000000");
    QTest::newRow("ゎ is not in the table") << hex("82EC00000000000000000000") << "　" << "1 0 0 0 0 0"
                                           << hex("814000000000000000000000");
    QTest::newRow("ぱ and ぴ") << hex("82CF82D20000000000000000") << "ぱぴ" << "124 127 0 0 0 0"
                               << hex("82CF82D20000000000000000");
    QTest::newRow("02 A0 reads as あ") << hex("02A000000000000000000000") << "あ" << "77 0 0 0 0 0"
                                      << hex("82A000000000000000000000");
    QTest::newRow("kanji bytes") << hex("889F89488AA0000000000000") << "　？あ" << "1 2 77 0 0 0"
                                 << hex("8140814882A0000000000000");
    QTest::newRow("Ⅹ at the end") << hex("00000000000000000000875D") << "Ⅹ" << "0 0 0 0 0 245"
                                  << hex("00000000000000000000875D");
  }
  void storedNames() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QString, indices);
    QFETCH(QByteArray, saved);
    QCOMPARE(stored.size(), 12);
    QCOMPARE(saved.size(), 12);
    Session s(WithNameBytes(stored));
    QCOMPARE(s.NameBox(), shown);
    QCOMPARE(s.Indices(), indices);
    QVERIFY(SaveAnsweringYes(s.w));
    CheckFile(s.save, WithSavedName(s.save, saved));
  }

  // Starting from the stored name あい, the dialog's result reaches the name
  // box and the indices at once, and the file at the next save.
  void renaming_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("indices");
    QTest::addColumn<QByteArray>("saved");
    const auto hex = [](const char* h) { return QByteArray::fromHex(h); };
    QTest::newRow("あいう Enter") << "あいう" << "enter" << "あいう" << "77 79 81 0 0 0"
                                  << hex("82A082A282A4000000000000");
    QTest::newRow("abc leaving the box, OK") << "abc\t" << "ok" << "ａｂｃ" << "50 51 52 0 0 0"
                                             << hex("828182828283000000000000");
    QTest::newRow("あ漢い Enter") << "あ漢い" << "enter" << "あい" << "77 0 79 0 0 0"
                                  << hex("82A0000082A2000000000000");
    QTest::newRow("漢字 Enter") << "漢字" << "enter" << "" << "0 0 0 0 0 0" << hex("000000000000000000000000");
    QTest::newRow("twelve half-width letters") << "abcdefghijkl" << "enter" << "ａｂｃｄｅｆ"
                                               << "50 51 52 53 54 55" << hex("828182828283828482858286");
    QTest::newRow("300 in a code box, OK") << "\t300\t" << "ok" << "Ⅹい" << "245 79 0 0 0 0"
                                           << hex("875D82A20000000000000000");
    QTest::newRow("キャンセル") << "カナ" << "cancel" << "あい" << "77 79 0 0 0 0"
                               << hex("82A082A20000000000000000");
    QTest::newRow("Esc") << "\t5" << "esc" << "あい" << "77 79 0 0 0 0" << hex("82A082A20000000000000000");
  }
  void renaming() {
    QFETCH(QString, keys);
    QFETCH(QString, finish);
    QFETCH(QString, shown);
    QFETCH(QString, indices);
    QFETCH(QByteArray, saved);
    Session s(WithNameBytes(QByteArray::fromHex("82A082A20000000000000000")));
    s.Rename([&](TFrmName* dialog) {
      QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("editSetName"))->text(), QStringLiteral("あい"));
      Type(keys);
      QWidget* focused = QApplication::focusWidget();
      if (finish == "enter") QTest::keyClick(focused, Qt::Key_Return);
      if (finish == "esc") QTest::keyClick(focused, Qt::Key_Escape);
      if (finish == "ok") QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnNameOk")), Qt::LeftButton);
      if (finish == "cancel")
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnNameNo")), Qt::LeftButton);
    });
    QCOMPARE(s.NameBox(), shown);
    QCOMPARE(s.Indices(), indices);
    QVERIFY(s.w.frm->image() == s.save.image);  // the dialog never writes the image
    QVERIFY(SaveAnsweringYes(s.w));
    CheckFile(s.save, WithSavedName(s.save, saved));
  }

  // Each opening starts from the window's current name, also after a rename.
  void reopeningShowsTheCommittedName() {
    Session s(WithNameBytes(QByteArray::fromHex("82A082A20000000000000000")));
    s.Rename([](TFrmName*) {
      Type(QStringLiteral("\t\t\t81"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(s.NameBox(), QStringLiteral("あいう"));
    QString codes;
    s.Rename([&](TFrmName* dialog) {
      QStringList texts;
      for (int p = 1; p <= 6; ++p) texts << dialog->findChild<TMyEdit*>(QStringLiteral("editNmCode%1").arg(p))->text();
      codes = texts.join(u' ');
      dialog->reject();
    });
    QCOMPARE(codes, QStringLiteral("77 79 81 0 0 0"));
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::HeroNameWindowTest)
#include "hero_name_window_test.moc"
