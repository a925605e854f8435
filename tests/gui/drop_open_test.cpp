// A save file dragged from a file manager onto the window: it opens exactly
// as the same file chosen in the open dialog does, wherever it is let go, and
// every other drag is refused without a trace.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>
#include <QWindow>
#include <functional>

#include "app/path_resolve.h"
#include "editor_fixtures.h"
#include "fixtures.h"

namespace kestrow::gui::test {

using kestrow::test::MakeFileBytes;
using kestrow::test::MakeImage;
using kestrow::test::TempDir;
using kestrow::test::WriteFile;

namespace {

QUrl FileUrl(const std::filesystem::path& p) { return QUrl::fromLocalFile(PathText(p)); }

// What a file manager puts on a drag of one file: its address, and its path as
// text for programs that take text only.
std::unique_ptr<QMimeData> FileDrag(const QList<QUrl>& urls) {
  auto mime = std::make_unique<QMimeData>();
  mime->setUrls(urls);
  if (urls.size() == 1 && urls.first().isLocalFile()) mime->setText(urls.first().toLocalFile());
  return mime;
}

// Drags mime over the window to the middle of `target` and lets go, as the
// platform does: enter and move, the move accepted when the enter was, and
// the drop only when the window accepted the move. The events go to the
// window's platform window, which finds the control under the pointer as for
// a real drag. Gives the action the window took the drop with, IgnoreAction
// when it refused; the open that follows a drop has run on return.
Qt::DropAction DropOnto(Window& w, QWidget* target, const QMimeData* mime,
                        Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWindow* handle = w.frm->windowHandle();
  if (!handle) qFatal("the window is not shown");
  const QPoint at = target->mapTo(w.frm.get(), target->rect().center());
  QDragEnterEvent enter(at, offered, mime, Qt::LeftButton, modifiers);
  QCoreApplication::sendEvent(handle, &enter);
  QDragMoveEvent move(at, offered, mime, Qt::LeftButton, modifiers);
  if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) {
    move.setDropAction(enter.dropAction());
    move.accept();
  }
  QCoreApplication::sendEvent(handle, &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(handle, &leave);
    return Qt::IgnoreAction;
  }
  QDropEvent drop(at, offered, mime, Qt::LeftButton, modifiers);
  QCoreApplication::sendEvent(handle, &drop);
  QCoreApplication::sendPostedEvents();
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Everything the window shows of a file, and what it would do next: the
// states of its commands, every cell, box, list and mark.
QStringList Shown(const Window& w) {
  QStringList shown{QStringLiteral("file=") + w.frm->filePath(),
                    QStringLiteral("slot=%1").arg(w.frm->currentSlot())};
  for (const char* name : {"menuSave", "menuCopy", "menuPaste", "menuUndo", "menuSelSav1", "menuSelSav2",
                           "menuEvent1", "menuEvent2", "menuEvent3", "menuEvent4"}) {
    const QAction* a = w.get<QAction>(name);
    shown << QStringLiteral("%1 enabled=%2 checked=%3").arg(name).arg(a->isEnabled()).arg(a->isChecked());
  }
  for (const char* name : {"sGrid1", "sGrid2"}) {
    const ValueGrid* grid = w.get<ValueGrid>(name);
    shown << QStringLiteral("%1 editing=%2").arg(name).arg(grid->indexWidget(grid->currentIndex()) != nullptr);
    for (int row = 0; row < grid->RowCount(); ++row)
      shown << QStringLiteral("%1 %2: %3 | %4").arg(name).arg(row).arg(grid->Cell(0, row), grid->Cell(1, row));
  }
  for (const char* name : {"edtSt0", "edtSt1", "edtSt2", "edtSt3", "edtSt4", "editCharaName"})
    shown << QStringLiteral("%1=").arg(name) + w.get<QLineEdit>(name)->text();
  for (const char* name : {"cmbChara", "cmbItemSet", "cmbSoubi1", "cmbSoubi2", "cmbSoubi3", "cmbSoubi4", "cmbSoubi5",
                           "cmbSoubi6"})
    shown << QStringLiteral("%1=%2").arg(name).arg(w.get<QComboBox>(name)->currentIndex());
  shown << QStringLiteral("chkSkilSet=%1").arg(w.get<QCheckBox>("chkSkilSet")->isChecked());
  const QListWidget* party = w.get<QListWidget>("clstMember");
  for (int i = 0; i < party->count(); ++i) shown << QStringLiteral("clstMember %1=%2").arg(i).arg(party->item(i)->checkState());
  return shown;
}

// The same file opened with the open command in a window of its own.
QStringList ShownAfterTheDialog(const std::filesystem::path& file, std::vector<ScriptedPrompts::Shown>* reports = nullptr) {
  Window reference;
  reference.prompts.files.push_back(PathText(file));
  reference.get<QAction>("menuOpen")->trigger();
  if (reports) *reports = reference.prompts.reports;
  return Shown(reference);
}

void CompareShown(const QStringList& actual, const QStringList& expected) {
  QCOMPARE(actual.size(), expected.size());
  for (qsizetype i = 0; i < actual.size(); ++i) QCOMPARE(actual[i], expected[i]);
}

// Two saves in one directory: "open.sav", open before the drop, and
// "dropped.sav", dragged onto the window; different contents throughout.
struct TwoSaves {
  TwoSaves() : open(SettledImage(61)), dropped(SettledImage(62)) {
    WriteFile(dropped.dir / "other.sav", MakeFileBytes(MakeImage(63), 8192));
  }
  SaveOnDisk open;
  SaveOnDisk dropped;
};

}  // namespace

class DropOpenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  // Wherever it is let go, over a control that takes text drops too, the
  // file opens; the edits not saved in the file open before are dropped, as
  // the open command drops them, and nothing is written anywhere.
  void dropOpensAsTheDialogDoes_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("page");
    QTest::newRow("the menu bar") << QByteArray("Menu") << 0;
    QTest::newRow("the status grid") << QByteArray("sGrid1") << 0;
    QTest::newRow("an equipment list") << QByteArray("cmbSoubi1") << 0;
    QTest::newRow("the money box") << QByteArray("edtSt0") << 1;
    QTest::newRow("the hero name box") << QByteArray("editCharaName") << 1;
    QTest::newRow("the party list") << QByteArray("clstMember") << 1;
    QTest::newRow("the item grid") << QByteArray("sGrid2") << 1;
    QTest::newRow("the window without a file open") << QByteArray("pgCtrl") << 0;
  }
  void dropOpensAsTheDialogDoes() {
    QFETCH(QByteArray, target);
    QFETCH(int, page);
    TwoSaves saves;
    Window w;
    w.ShowActive();
    if (target != "pgCtrl") {
      OpenFile(w, saves.open);
      w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
      TypeIntoBox(w.get<QLineEdit>("edtSt0"), QStringLiteral("777"));
      Trigger(w, "menuEvent1");
      Trigger(w, "menuSelSav2");
    }
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(page);
    QWidget* widget = target == "Menu" ? w.frm->menuBar() : w.get<QWidget>(target.constData());

    const auto mime = FileDrag({FileUrl(saves.dropped.path)});
    QCOMPARE(DropOnto(w, widget, mime.get()), Qt::CopyAction);
    QVERIFY(w.prompts.reports.empty());
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(0);  // the dialog's window shows the first page
    CompareShown(Shown(w), ShownAfterTheDialog(saves.dropped.path));
    QCOMPARE(w.frm->image(), saves.dropped.image);
    QVERIFY(saves.open.Read() == saves.open.bytes);
    QVERIFY(saves.dropped.Read() == saves.dropped.bytes);
  }

  // A cell being edited when the file is dropped on it: the edit belongs to
  // the file open before and is dropped with it. Saving the new file writes
  // it as it was read.
  void dropEndsACellEdit() {
    TwoSaves saves;
    Window w;
    w.ShowActive();
    OpenFile(w, saves.open);
    auto* grid = w.get<ValueGrid>("sGrid1");
    TypeIntoCell(grid, 1, QStringLiteral("55"));
    QWidget* cellEditor = QApplication::focusWidget();
    QVERIFY(cellEditor && grid->isAncestorOf(cellEditor));

    const auto mime = FileDrag({FileUrl(saves.dropped.path)});
    QCOMPARE(DropOnto(w, cellEditor, mime.get()), Qt::CopyAction);
    CompareShown(Shown(w), ShownAfterTheDialog(saves.dropped.path));
    QVERIFY(SaveAnsweringYes(w));
    const Bytes written = saves.dropped.Read();
    const Bytes expected = saves.dropped.AfterSaving(saves.dropped.image, 0);
    QVERIFY2(written == expected, DiffRanges(written, expected).c_str());
    QVERIFY(saves.open.Read() == saves.open.bytes);
  }

  // A file the open refuses is refused after a drop with the same message,
  // and leaves the window without a file, as the dialog's choice does.
  void droppedFileIsCheckedAsAChosenOne_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("header");
    QTest::newRow("8191 bytes") << 8191 << true;
    QTest::newRow("header letters differ") << 8192 << false;
  }
  void droppedFileIsCheckedAsAChosenOne() {
    QFETCH(int, size);
    QFETCH(bool, header);
    TwoSaves saves;
    SaveImage image = MakeImage(64);
    if (!header) image.header[7] = 'X';
    const auto bad = saves.dropped.dir / "bad.sav";
    WriteFile(bad, MakeFileBytes(image, static_cast<std::size_t>(size)));
    Window w;
    w.ShowActive();
    OpenFile(w, saves.open);

    const auto mime = FileDrag({FileUrl(bad)});
    QCOMPARE(DropOnto(w, w.get<QWidget>("sGrid1"), mime.get()), Qt::CopyAction);
    std::vector<ScriptedPrompts::Shown> expectedReports;
    CompareShown(Shown(w), ShownAfterTheDialog(bad, &expectedReports));
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    QCOMPARE(expectedReports.size(), std::size_t{1});
    QCOMPARE(w.prompts.reports[0].caption, expectedReports[0].caption);
    QCOMPARE(w.prompts.reports[0].text, expectedReports[0].text);
    QCOMPARE(w.prompts.reports[0].icon, expectedReports[0].icon);
    QVERIFY(saves.open.Read() == saves.open.bytes);
  }

  // Refused drags are refused as they enter (the pointer shows it) and
  // change nothing: the file open stays open with its edits.
  void refusedDrags_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("two files") << "two files";
    QTest::newRow("a web address") << "web";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a file that does not exist") << "missing";
    QTest::newRow("text without an address") << "text";
    QTest::newRow("only a move offered") << "move only";
    QTest::newRow("while a dialog is open") << "modal";
  }
  void refusedDrags() {
    QFETCH(QString, kind);
    TwoSaves saves;
    const auto folder = saves.dropped.dir / "folder";
    std::filesystem::create_directory(folder);
    Window w;
    w.ShowActive();
    OpenFile(w, saves.open);
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    auto* money = w.get<QLineEdit>("edtSt0");
    TypeIntoBox(money, QStringLiteral("777"));
    const QStringList before = Shown(w);

    std::unique_ptr<QMimeData> mime;
    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    if (kind == "two files") {
      mime = FileDrag({FileUrl(saves.dropped.path), FileUrl(saves.dropped.dir / "other.sav")});
    } else if (kind == "web") {
      mime = FileDrag({QUrl(QStringLiteral("https://example.org/dropped.sav"))});
    } else if (kind == "folder") {
      mime = FileDrag({FileUrl(folder)});
    } else if (kind == "missing") {
      mime = FileDrag({FileUrl(saves.dropped.dir / "none.sav")});
    } else if (kind == "text") {
      mime = std::make_unique<QMimeData>();
      mime->setText(PathText(saves.dropped.path));
    } else {
      mime = FileDrag({FileUrl(saves.dropped.path)});
      if (kind == "move only") offered = Qt::MoveAction;
    }
    QDialog dialog(w.frm.get());
    if (kind == "modal") {
      dialog.setModal(true);
      dialog.show();
    }

    // Text alone is the edit boxes' to take, as it always was.
    const QList<const char*> targets = kind == "text" ? QList<const char*>{"sGrid2"} : QList<const char*>{"sGrid2", "edtSt0"};
    for (const char* target : targets)
      QCOMPARE(DropOnto(w, w.get<QWidget>(target), mime.get(), offered), Qt::IgnoreAction);
    dialog.hide();
    QVERIFY(w.prompts.reports.empty());
    CompareShown(Shown(w), before);
    QVERIFY(saves.dropped.Read() == saves.dropped.bytes);
  }

  // A name that is not UTF-8 (Shift_JIS from a Japanese Windows) arrives
  // percent-encoded in the drag's address, byte for byte, as a file manager
  // writes it: the file it names opens and is saved, not a name made of
  // U+FFFD. Characters an address must encode (space, %, #) come through too.
  void droppedNamesInBytes_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("UTF-8") << QByteArray("\xe3\x82\xab\xe3\x83\x8a.sav");
    QTest::newRow("Shift_JIS") << QByteArray("\x83\x4a\x83\x69.sav");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.dsv");
    QTest::newRow("space, percent, hash") << QByteArray("my 100%#1.sav");
  }
  void droppedNamesInBytes() {
    QFETCH(QByteArray, name);
    SaveOnDisk save(SettledImage(77), name.toStdString());
    const QByteArray pathBytes = QByteArray::fromStdString(save.path.string());
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/uri-list"), "file://" + pathBytes.toPercentEncoding("/") + "\r\n");
    Window w;
    w.ShowActive();
    QCOMPARE(DropOnto(w, w.get<QWidget>("sGrid1"), mime.get()), Qt::CopyAction);
    QVERIFY(w.prompts.reports.empty());
    QCOMPARE(QByteArray::fromStdString(NativePath(w.frm->filePath())), pathBytes);
    QCOMPARE(w.frm->image(), save.image);
    QVERIFY(SaveAnsweringYes(w));
    CheckFile(save, save.AfterSaving(save.image, 0));
  }

  // A file manager deletes the source of a move once it is accepted: a drop
  // that proposes a move (Shift held) is taken as a copy.
  void aProposedMoveIsTakenAsACopy() {
    TwoSaves saves;
    Window w;
    w.ShowActive();
    const auto mime = FileDrag({FileUrl(saves.dropped.path)});
    QCOMPARE(DropOnto(w, w.get<QWidget>("sGrid1"), mime.get(), Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier),
             Qt::CopyAction);
    QCOMPARE(w.frm->filePath(), PathText(saves.dropped.path));
    const auto other = FileDrag({FileUrl(saves.dropped.dir / "other.sav")});
    QCOMPARE(DropOnto(w, w.get<QWidget>("sGrid1"), other.get(), Qt::LinkAction), Qt::LinkAction);
    QCOMPARE(w.frm->filePath(), PathText(saves.dropped.dir / "other.sav"));
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::DropOpenTest)
#include "drop_open_test.moc"
