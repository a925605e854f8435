// Opening a save from the dialog or the command line, the rejections, slot
// selection and saving the current slot in place, checked on the file's bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/prompts.h"
#include "controls/qt_text.h"
#include "controls/value_grid.h"
#include "editor_fixtures.h"
#include "fields/completion.h"
#include "fixtures.h"
#include "storage/save_file.h"
#include "window_fixture.h"

namespace kestrow::gui::test {

using kestrow::test::Bytes;
using kestrow::test::DiffRanges;
using kestrow::test::MakeFileBytes;
using kestrow::test::MakeImage;
using kestrow::test::ReadFile;
using kestrow::test::TempDir;
using kestrow::test::WriteFile;

namespace {

QString Path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

void Open(Window& w, const std::filesystem::path& file) {
  w.prompts.files.push_back(Path(file));
  w.get<QAction>("menuOpen")->trigger();
}

bool InOpenState(const Window& w) {
  return !w.frm->filePath().isEmpty() && w.get<QAction>("menuSave")->isEnabled() &&
         w.get<QWidget>("cmbChara")->isEnabled();
}

bool InNoFileState(const Window& w) {
  bool anySlotItem = false;
  for (const char* name : {"menuSelSav1", "menuSelSav2"})
    anySlotItem = anySlotItem || w.get<QAction>(name)->isEnabled() || w.get<QAction>(name)->isChecked();
  return w.frm->filePath().isEmpty() && !w.get<QAction>("menuSave")->isEnabled() &&
         !w.get<QAction>("menuCopy")->isEnabled() && !w.get<QWidget>("cmbChara")->isEnabled() &&
         !w.get<QWidget>("btnSetItem")->isEnabled() && !anySlotItem && w.frm->currentSlotOffset() == 0;
}

// A save image whose stored checksums are all stale: saving has something to
// change even where the editors write back what they read, and a common block
// written when it should not be shows in the file. Settled, so that the only
// changes a save makes are the checksums and the completion flags.
SaveImage StaleChecksumImage() {
  SaveImage image = SettledImage(11);
  image.Slot(0)[kSlotCrcOffset + 1] ^= 0x33;
  image.Slot(1)[kSlotCrcOffset] ^= 0x5A;
  image.common[kCommonCrcOffset] ^= 0x77;
  return image;
}

}  // namespace

class OpenSaveTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  void saveFilter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("game.sav") << "game.sav" << true;
    QTest::newRow("SAVE.SAV") << "SAVE.SAV" << true;
    QTest::newRow("Game.Dsv") << "Game.Dsv" << true;
    QTest::newRow("x.nsd") << "x.nsd" << true;
    QTest::newRow("X.NSD") << "X.NSD" << true;
    QTest::newRow("ending in nsd, no dot") << "backupnsd" << true;
    QTest::newRow("game.sav.bak") << "game.sav.bak" << false;
    QTest::newRow("game.savx") << "game.savx" << false;
    QTest::newRow("sav without dot") << "gamesav" << false;
    QTest::newRow("notes.txt") << "notes.txt" << false;
  }
  void saveFilter() {
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QCOMPARE(MatchesSaveFilter(name), listed);
  }

  // The real dialog lists folders and the filter's files whatever their case.
  void openDialogListsSaves() {
    TempDir dir;
    for (const char* name : {"SAVE.SAV", "Game.Dsv", "backupnsd", "notes.txt", "game.sav.bak"})
      WriteFile(dir / name, Bytes(1, 0));
    std::filesystem::create_directory(dir / "sub");
    DialogPrompts prompts;
    QStringList shown;
    QString filter;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      filter = dialog->selectedNameFilter();
      dialog->setDirectory(Path(dir.path()));
      auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
      if (view) {
        const bool listed = QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 4; }, 2000);
        QTest::qWait(listed ? 100 : 0);  // let the directory finish loading
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
          shown << view->model()->index(r, 0, view->rootIndex()).data().toString();
      }
      dialog->reject();
    });
    QVERIFY(!prompts.ChooseOpenFile());
    QCOMPARE(filter, QStringLiteral("NDSセーブ形式(*.sav;*.dsv;*nsd)"));
    shown.sort();
    QCOMPARE(shown, QStringList({"Game.Dsv", "SAVE.SAV", "backupnsd", "sub"}));
  }

  void rejectedFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");
    const QString unsupported = Text(texts::kMsgUnsupported);
    const QString noSave = Text(texts::kMsgNoSaveData);
    QTest::newRow("8191 bytes") << "good" << 8191 << unsupported;
    QTest::newRow("524289 bytes") << "good" << 524289 << unsupported;
    QTest::newRow("empty file") << "good" << 0 << unsupported;
    QTest::newRow("no such file") << "missing" << 8192 << unsupported;
    QTest::newRow("a directory") << "directory" << 8192 << unsupported;
    QTest::newRow("header letters differ") << "bad header" << 8192 << noSave;
    QTest::newRow("neither slot present") << "no slot" << 8192 << noSave;
  }
  void rejectedFiles() {
    QFETCH(QString, kind);
    QFETCH(int, size);
    QFETCH(QString, message);
    TempDir dir;
    const auto good = dir / "good.sav";
    WriteFile(good, MakeFileBytes(MakeImage(3), 8192));
    const auto file = dir / "file.sav";
    SaveImage image = MakeImage(4, kind != "no slot", kind != "no slot");
    if (kind == "bad header") image.header[7] = 'X';
    if (kind == "directory")
      std::filesystem::create_directory(file);
    else if (kind != "missing")
      WriteFile(file, MakeFileBytes(image, static_cast<std::size_t>(size)));

    Window w;
    Open(w, good);  // a failed open also leaves an open file
    QVERIFY(InOpenState(w));
    Open(w, file);
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    QCOMPARE(w.prompts.reports[0].caption, QStringLiteral("Error"));
    QCOMPARE(w.prompts.reports[0].text, message);
    QCOMPARE(w.prompts.reports[0].icon, Prompts::Icon::Information);
    QVERIFY(InNoFileState(w));
  }

  // The size check passed but reading did not: the system's reason is shown.
  void unreadableFileReportsTheReason() {
    if (::geteuid() == 0) QSKIP("root reads every file");
    TempDir dir;
    const auto file = dir / "locked.sav";
    WriteFile(file, MakeFileBytes(MakeImage(16), 8192));
    QCOMPARE(::chmod(file.c_str(), 0), 0);
    Window w;
    Open(w, file);
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    QCOMPARE(w.prompts.reports[0].caption, QStringLiteral("Error"));
    QCOMPARE(w.prompts.reports[0].text,
             Text(texts::kMsgReadFailed) + u'\n' + QString::fromLocal8Bit(std::strerror(EACCES)));
    QVERIFY(InNoFileState(w));
  }

  void acceptedSizes_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("8192") << 8192;
    QTest::newRow("524288") << 524288;
  }
  void acceptedSizes() {
    QFETCH(int, size);
    TempDir dir;
    WriteFile(dir / "s.dsv", MakeFileBytes(MakeImage(5), static_cast<std::size_t>(size)));
    Window w;
    Open(w, dir / "s.dsv");
    QVERIFY(w.prompts.reports.empty());
    QVERIFY(InOpenState(w));
    QCOMPARE(w.frm->image(), MakeImage(5));
  }

  void openStateControls() {
    TempDir dir;
    WriteFile(dir / "s.sav", MakeFileBytes(MakeImage(6), 8192));
    Window w;
    Open(w, dir / "s.sav");
    for (const char* on : {"menuSave", "menuCopy", "menuSelSav1", "menuSelSav2", "menuEvent1", "menuEvent2",
                           "menuEvent3", "menuEvent4"})
      QVERIFY2(w.get<QAction>(on)->isEnabled(), on);
    for (const char* off : {"menuUndo", "menuPaste"}) QVERIFY2(!w.get<QAction>(off)->isEnabled(), off);
    for (const char* on : {"btnSetStatus1", "btnSetStatus2", "btnSetStatus3", "btnRename", "btnSetItem", "cmbChara",
                           "cmbSoubi1", "cmbSoubi6", "cmbItemSet", "chkSkilSet"})
      QVERIFY2(w.get<QWidget>(on)->isEnabled(), on);
    for (const char* off : {"optSkil1", "optSkil2", "optSkil3", "editCharaName"})
      QVERIFY2(!w.get<QWidget>(off)->isEnabled(), off);
    QVERIFY(w.get<QAction>("menuSelSav1")->isChecked());
    QVERIFY(!w.get<QAction>("menuSelSav2")->isChecked());
    // The radio buttons follow the skill box.
    w.get<QAbstractButton>("chkSkilSet")->setChecked(true);
    QVERIFY(w.get<QWidget>("optSkil2")->isEnabled());
  }

  // With a file open, Tab in grp4 reaches btnRename between the minutes and
  // the action count.
  void tabOrderWithFile() {
    TempDir dir;
    WriteFile(dir / "s.sav", MakeFileBytes(MakeImage(6), 8192));
    Window w;
    w.ShowActive();
    Open(w, dir / "s.sav");
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    w.get<QWidget>("edtSt0")->setFocus();
    QStringList visited;
    for (int i = 0; i < 6; ++i) {
      visited << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, QStringList({"edtSt0", "edtSt1", "edtSt2", "btnRename", "edtSt3", "clstMember"}));
  }

  void readOnlyFileWritableOnlyWhenOpened_data() {
    QTest::addColumn<bool>("goodHeader");
    QTest::newRow("opened") << true;
    QTest::newRow("rejected for its header") << false;
  }
  void readOnlyFileWritableOnlyWhenOpened() {
    QFETCH(bool, goodHeader);
    TempDir dir;
    const auto file = dir / "ro.sav";
    SaveImage image = MakeImage(7);
    if (!goodHeader) image.header[0] = 'k';
    WriteFile(file, MakeFileBytes(image, 8192));
    QCOMPARE(::chmod(file.c_str(), 0444), 0);
    Window w;
    Open(w, file);
    struct ::stat st {};
    QCOMPARE(::stat(file.c_str(), &st), 0);
    // A file refused as not a save is left as the editor found it.
    QCOMPARE(bool(st.st_mode & S_IWUSR), goodHeader);
    QCOMPARE(InOpenState(w), goodHeader);
  }

  void onlySlot2Present() {
    TempDir dir;
    WriteFile(dir / "s.sav", MakeFileBytes(MakeImage(8, false, true), 8192));
    Window w;
    Open(w, dir / "s.sav");
    QVERIFY(!w.get<QAction>("menuSelSav1")->isEnabled());
    QVERIFY(w.get<QAction>("menuSelSav2")->isEnabled());
    QVERIFY(w.get<QAction>("menuSelSav2")->isChecked());
    QCOMPARE(w.frm->currentSlotOffset(), std::size_t{2272});
  }

  void slotSwitching() {
    TempDir dir;
    WriteFile(dir / "s.sav", MakeFileBytes(MakeImage(9), 8192));
    Window w;
    Open(w, dir / "s.sav");
    auto* one = w.get<QAction>("menuSelSav1");
    auto* two = w.get<QAction>("menuSelSav2");
    struct Step {
      QAction* click;
      std::size_t offset;
    };
    // The selected slot chosen again keeps its check mark and changes nothing.
    for (const Step& step : {Step{two, 2272}, Step{two, 2272}, Step{one, 0}, Step{one, 0}, Step{two, 2272}}) {
      step.click->trigger();
      QCOMPARE(w.frm->currentSlotOffset(), step.offset);
      QCOMPARE(one->isChecked(), step.offset == 0);
      QCOMPARE(two->isChecked(), step.offset == 2272);
    }
  }

  void cancelledDialogChangesNothing() {
    TempDir dir;
    WriteFile(dir / "s.sav", MakeFileBytes(MakeImage(9), 8192));
    Window w;
    Open(w, dir / "s.sav");
    w.prompts.files.push_back(QString());  // Cancel
    w.get<QAction>("menuOpen")->trigger();
    QVERIFY(InOpenState(w));
    QCOMPARE(w.frm->filePath(), Path(dir / "s.sav"));
  }

  void answeringNoWritesNothing() {
    TempDir dir;
    const auto file = dir / "s.sav";
    const Bytes before = MakeFileBytes(StaleChecksumImage(), 8192);
    WriteFile(file, before);
    Window w;
    Open(w, file);
    w.get<QAction>("menuSelSav2")->trigger();
    w.get<QAction>("menuEvent1")->trigger();
    const SaveImage image = w.frm->image();
    w.prompts.answers.push_back(false);
    w.get<QAction>("menuSave")->trigger();
    QCOMPARE(w.prompts.questions.size(), std::size_t{1});
    QCOMPARE(w.prompts.questions[0].caption, QStringLiteral("保存確認"));
    QCOMPARE(w.prompts.questions[0].text, QStringLiteral("セーブNo.2 のデータを保存します。\nよろしいですか？"));
    QVERIFY(ReadFile(file) == before);
    QVERIFY(w.frm->image() == image);
    QVERIFY(w.prompts.reports.empty());
  }

  // Only the current slot (and the common block when a completion command
  // asks for it) is written, at the place the file's name and size give.
  void saveWritesTheCurrentSlotOnly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("imageOffset");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("commands");
    QTest::newRow("slot 2 of an 8346-byte .sav") << "game.sav" << 8346 << 154 << 2 << "";
    QTest::newRow("slot 2 of an 8346-byte .SAV") << "GAME.SAV" << 8346 << 154 << 2 << "";
    QTest::newRow("slot 2 of an 8346-byte .dsv") << "game.dsv" << 8346 << 0 << 2 << "";
    QTest::newRow("slot 1 of an 8192-byte file") << "x.nsd" << 8192 << 0 << 1 << "";
    QTest::newRow("slot 2, unit data 100%") << "game.sav" << 8346 << 154 << 2 << "1";
    QTest::newRow("slot 2, skill data shown") << "game.sav" << 8346 << 154 << 2 << "4";
    QTest::newRow("slot 1, all four") << "game.sav" << 8346 << 154 << 1 << "1234";
  }
  void saveWritesTheCurrentSlotOnly() {
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, imageOffset);
    QFETCH(int, slot);
    QFETCH(QString, commands);
    TempDir dir;
    const auto file = dir / name.toStdString();
    const SaveImage image = StaleChecksumImage();
    const Bytes before = MakeFileBytes(image, static_cast<std::size_t>(size), static_cast<std::size_t>(imageOffset));
    WriteFile(file, before);

    Window w;
    Open(w, file);
    if (slot == 2) w.get<QAction>("menuSelSav2")->trigger();
    CompletionFlags flags;
    for (QChar c : commands) {
      w.get<QAction>(QStringLiteral("menuEvent%1").arg(c).toLatin1().constData())->trigger();
      (c == u'1' ? flags.units : c == u'2' ? flags.costumes : c == u'3' ? flags.events : flags.skills) = true;
    }
    w.prompts.answers.push_back(true);
    w.get<QAction>("menuSave")->trigger();
    QVERIFY2(w.prompts.reports.empty(), w.prompts.reports.empty() ? "" : qPrintable(w.prompts.reports[0].text));
    QCOMPARE(w.prompts.questions.at(0).text,
             QStringLiteral("セーブNo.%1 のデータを保存します。\nよろしいですか？").arg(slot));

    SaveImage expected = image;
    const std::size_t s = static_cast<std::size_t>(slot - 1);
    ::kestrow::ApplyCompletionFlags(expected, s, flags);
    UpdateSlotCrc(expected.Slot(s));
    Bytes after = before;
    const std::size_t slotAt = static_cast<std::size_t>(imageOffset) + 80 + s * kSlotSize;
    std::copy(expected.Slot(s).begin(), expected.Slot(s).end(), after.begin() + static_cast<std::ptrdiff_t>(slotAt));
    if (flags.TouchesCommonBlock()) {
      UpdateBlockCrc(expected.Common());
      std::copy(expected.common.begin(), expected.common.end(), after.begin() + imageOffset + 32);
    }
    const Bytes written = ReadFile(file);
    QVERIFY2(written == after, DiffRanges(written, after).c_str());
    // The changes really happened: the stale checksum (and any flags) are new.
    QVERIFY(written != before);
  }

  void saveFailuresAreReported_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("file removed") << "remove" << Text(texts::kMsgCannotOpenForWrite);
    QTest::newRow("file shrunk by another program") << "shrink" << Text(texts::kMsgFileChanged);
  }
  void saveFailuresAreReported() {
    QFETCH(QString, change);
    QFETCH(QString, message);
    TempDir dir;
    const auto file = dir / "s.sav";
    WriteFile(file, MakeFileBytes(MakeImage(12), 8192));
    Window w;
    Open(w, file);
    if (change == "remove") std::filesystem::remove(file);
    if (change == "shrink") WriteFile(file, Bytes(100, 0));
    w.prompts.answers.push_back(true);
    w.get<QAction>("menuSave")->trigger();
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    QCOMPARE(w.prompts.reports[0].caption, QStringLiteral("Error"));
    QVERIFY2(w.prompts.reports[0].text.startsWith(message), qPrintable(w.prompts.reports[0].text));
    QVERIFY(InOpenState(w));  // saving never changes the state
    if (change == "shrink") QCOMPARE(ReadFile(file), Bytes(100, 0));
  }

  // A command that commits first closes an open cell editor, clamping its value.
  void saveEndsAGridEdit() {
    TempDir dir;
    WriteFile(dir / "s.sav", MakeFileBytes(MakeImage(13), 8192));
    Window w;
    w.ShowActive();
    Open(w, dir / "s.sav");
    auto* grid = w.get<ValueGrid>("sGrid1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(10, 1)).center());
    for (char c : {'9', '9'}) QTest::keyClick(QApplication::focusWidget(), c);
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    w.prompts.answers.push_back(false);
    w.get<QAction>("menuSave")->trigger();
    QCOMPARE(grid->Cell(1, 11), QStringLiteral("15"));  // MOV
    QVERIFY(w.get<QTabWidget>("pgCtrl")->hasFocus());
  }

  void failedOpenFocusesThePages_data() {
    QTest::addColumn<bool>("withArgument");
    QTest::newRow("started without arguments") << false;
    QTest::newRow("started with an argument") << true;
  }
  void failedOpenFocusesThePages() {
    QFETCH(bool, withArgument);
    TempDir dir;
    WriteFile(dir / "bad.sav", Bytes(100, 0));
    Window w(withArgument ? QStringList{Path(dir / "absent.sav")} : QStringList{});
    w.ShowActive();
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    w.get<QWidget>("edtSt1")->setFocus();
    Open(w, dir / "bad.sav");
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    QCOMPARE(w.get<QTabWidget>("pgCtrl")->hasFocus(), !withArgument);
  }

  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("opened");  // file name, empty: stays without a file
    QTest::newRow("absolute path") << QStringList{"<dir>/a.sav"} << "a.sav";
    QTest::newRow("bare name in the current directory") << QStringList{"a.sav"} << "a.sav";
    QTest::newRow("relative path") << QStringList{"./sub/../a.sav"} << "a.sav";
    QTest::newRow("two arguments: the first counts") << QStringList{"<dir>/a.sav", "<dir>/b.sav"} << "a.sav";
    QTest::newRow("first absent, second present") << QStringList{"<dir>/none.sav", "<dir>/b.sav"} << "";
    QTest::newRow("no such file") << QStringList{"<dir>/none.sav"} << "";
    QTest::newRow("a directory") << QStringList{"<dir>/sub"} << "";
    QTest::newRow("empty argument") << QStringList{""} << "";
  }
  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);
    TempDir dir;
    WriteFile(dir / "a.sav", MakeFileBytes(MakeImage(14), 8192));
    WriteFile(dir / "b.sav", MakeFileBytes(MakeImage(15), 8192));
    std::filesystem::create_directory(dir / "sub");
    arguments.replaceInStrings("<dir>", Path(dir.path()));
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Path(dir.path())));
    Window w(arguments);
    QDir::setCurrent(cwd);
    QVERIFY(w.prompts.reports.empty());  // an argument that names no file is ignored silently
    if (opened.isEmpty()) {
      QVERIFY(InNoFileState(w));
    } else {
      QVERIFY(InOpenState(w));
      QVERIFY(QDir::isAbsolutePath(w.frm->filePath()));
      QCOMPARE(QFileInfo(w.frm->filePath()).canonicalFilePath(), QFileInfo(Path(dir / opened.toStdString())).canonicalFilePath());
      QCOMPARE(w.frm->image(), MakeImage(14));
    }
  }

  // The command-line argument is checked for the size and contents as a
  // chosen file is, with the same message.
  void commandLineRejection() {
    TempDir dir;
    WriteFile(dir / "small.sav", Bytes(8191, 1));
    Window w(QStringList{Path(dir / "small.sav")});
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    QCOMPARE(w.prompts.reports[0].text, Text(texts::kMsgUnsupported));
    QVERIFY(InNoFileState(w));
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::OpenSaveTest)
#include "open_save_test.moc"
