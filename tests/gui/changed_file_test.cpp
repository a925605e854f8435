// Saving into a file that changed after it was opened, kept versions and
// putting one back, through the window: each case checks the whole file.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <QAction>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app/restore_dialog.h"
#include "controls/myedit.h"
#include "controls/qt_text.h"
#include "editor_fixtures.h"
#include "fields/progress.h"
#include "storage/version_store.h"

namespace kestrow::gui::test {

namespace {

constexpr int kOverwrite = 0;  // buttons of the question about bytes changed by another program
constexpr int kReopen = 1;
constexpr int kCancel = 2;

// The file as another program (an emulator playing on) leaves it: the money
// of both slots changed and the checksums made good again.
Bytes WrittenByAnotherProgram(const SaveOnDisk& save, std::uint32_t money) {
  SaveImage other = save.image;
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    WriteMoney(other.Slot(s), money);
    UpdateSlotCrc(other.Slot(s));
  }
  Bytes bytes = save.bytes;
  kestrow::PlaceImage(other, bytes, save.offset);
  return bytes;
}

// Types a new money value and saves, answering Yes to the first question.
void EditMoneyAndSave(Window& w, const QString& money) {
  w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
  TypeIntoBox(w.get<TMyEdit>("edtSt0"), money);
  w.prompts.answers.push_back(true);
  Trigger(w, "menuSave");
}

// Another program's bytes written in place: `file` with one byte changed.
Bytes Changed(Bytes file, std::size_t at, std::uint8_t by = 0x5A) {
  file[at] ^= by;
  return file;
}

}  // namespace

class ChangedFileTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  // Another program wrote the save: the window asks, and every answer but
  // "上書き保存" leaves the other program's bytes alone.
  void bytesChangedByAnotherProgram_data() {
    QTest::addColumn<int>("answer");  // -1: the default button (Enter, Escape, the close box)
    QTest::newRow("default answer") << -1;
    QTest::newRow("cancel") << kCancel;
    QTest::newRow("overwrite") << kOverwrite;
    QTest::newRow("open afresh") << kReopen;
  }
  void bytesChangedByAnotherProgram() {
    QFETCH(int, answer);
    OpenWindow session(SettledImage(21));
    auto& save = session.save;
    auto& w = session.w;
    const Bytes theirs = WrittenByAnotherProgram(save, 777777);
    kestrow::test::WriteFile(save.path, theirs);  // in place: the same file

    if (answer >= 0) w.prompts.buttonsChosen.push_back(answer);
    EditMoneyAndSave(w, QStringLiteral("1234"));

    QCOMPARE(w.prompts.choices.size(), std::size_t{1});
    const auto& asked = w.prompts.choices[0];
    QCOMPARE(asked.caption, QStringLiteral("上書き確認"));
    QCOMPARE(asked.buttons, (QStringList{QStringLiteral("上書き保存"), QStringLiteral("開き直す"),
                                         QStringLiteral("キャンセル")}));
    QCOMPARE(asked.defaultButton, kCancel);
    // Only what this save would write over is named: slot 2 is not written.
    QVERIFY2(asked.text.contains(QStringLiteral("（セーブ1）")), qPrintable(asked.text));
    QVERIFY(w.prompts.reports.empty());

    if (answer == kOverwrite) {
      // Our slot over theirs; their other slot stays.
      Bytes expected = theirs;
      SaveImage ours = save.image;
      WriteMoney(ours.Slot(0), 1234);
      UpdateSlotCrc(ours.Slot(0));
      std::copy(ours.Slot(0).begin(), ours.Slot(0).end(),
                expected.begin() + static_cast<std::ptrdiff_t>(SlotFileOffset(save.offset, 0)));
      CheckFile(save, expected);
      // Their slot 2, which this window had not edited, is what it shows now,
      // and saving it asks nothing and writes their money back unchanged.
      Trigger(w, "menuSelSav2");
      QCOMPARE(w.get<TMyEdit>("edtSt0")->text(), QStringLiteral("777777"));
      QVERIFY(SaveAnsweringYes(w));
      QCOMPARE(w.prompts.choices.size(), std::size_t{1});
      QCOMPARE(ReadMoney(ImageFromFile(save.Read(), save.offset).Slot(1)), 777777u);
      return;
    }
    CheckFile(save, theirs);
    if (answer == kReopen) {
      QCOMPARE(w.get<TMyEdit>("edtSt0")->text(), QStringLiteral("777777"));
      // Saving the fresh file asks nothing more.
      QVERIFY(SaveAnsweringYes(w));
      QCOMPARE(w.prompts.choices.size(), std::size_t{1});
    }
  }

  // The path names another file now: never written into, whatever the answer.
  void pathNamesAnotherFile_data() {
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("asked");  // offered to open the new file
    QTest::newRow("another save moved in") << "save" << true;
    QTest::newRow("an unrelated 10 KB file") << "unrelated" << true;
    QTest::newRow("a symlink to an unrelated file") << "symlink" << true;
    QTest::newRow("file deleted") << "deleted" << false;
  }
  void pathNamesAnotherFile() {
    QFETCH(QString, replacement);
    QFETCH(bool, asked);
    OpenWindow session(SettledImage(22));
    auto& save = session.save;
    auto& w = session.w;

    const std::filesystem::path other = save.dir / "other";
    Bytes otherBytes = replacement == "save" ? kestrow::test::MakeFileBytes(SettledImage(23))
                                             : kestrow::test::NoiseBytes(10240, 5);
    kestrow::test::WriteFile(other, otherBytes);
    std::filesystem::remove(save.path);
    if (replacement == "save" || replacement == "unrelated") std::filesystem::rename(other, save.path);
    if (replacement == "symlink") std::filesystem::create_symlink(other, save.path);

    w.prompts.buttonsChosen.push_back(asked ? 1 : 0);  // キャンセル
    EditMoneyAndSave(w, QStringLiteral("1234"));

    if (asked) {
      QCOMPARE(w.prompts.choices.size(), std::size_t{1});
      QCOMPARE(w.prompts.choices[0].buttons, (QStringList{QStringLiteral("開き直す"), QStringLiteral("キャンセル")}));
      QCOMPARE(w.prompts.choices[0].defaultButton, 1);
      QVERIFY(w.prompts.reports.empty());
    } else {
      QVERIFY(w.prompts.choices.empty());
      QCOMPARE(w.prompts.reports.size(), std::size_t{1});
      QVERIFY2(w.prompts.reports[0].text.startsWith(Text(texts::kMsgCannotOpenForWrite)),
               qPrintable(w.prompts.reports[0].text));
    }
    if (replacement == "deleted") {
      QVERIFY(!std::filesystem::exists(save.path));
    } else {
      const Bytes now = kestrow::test::ReadFile(std::filesystem::exists(other) ? other : save.path);
      QVERIFY2(now == otherBytes, DiffRanges(now, otherBytes).c_str());
    }
  }

  // Every save keeps the file as it was; putting the newest back undoes the
  // last save, and that restore is itself kept, so it can be undone too.
  void keptVersionsAndRestore() {
    OpenWindow session(SettledImage(24));
    auto& save = session.save;
    auto& w = session.w;
    EditMoneyAndSave(w, QStringLiteral("1000"));
    const Bytes afterFirst = kestrow::test::ReadFile(save.path);
    EditMoneyAndSave(w, QStringLiteral("2000"));
    const Bytes afterSecond = kestrow::test::ReadFile(save.path);
    QVERIFY(w.prompts.reports.empty());
    QVERIFY(afterFirst != save.bytes && afterSecond != afterFirst);

    w.prompts.versionsChosen.push_back(std::size_t{0});
    Trigger(w, "menuRestore");
    QCOMPARE(w.prompts.versionLists.size(), std::size_t{1});
    const auto& listed = w.prompts.versionLists[0];
    QCOMPARE(listed.fileName, QStringLiteral("game.sav"));
    QCOMPARE(listed.versions.size(), std::size_t{2});
    QCOMPARE(listed.versions[0].slots[0].money, 1000u);  // newest first: before the second save
    QCOMPARE(listed.versions[1].slots[0].money, ReadMoney(save.image.Slot(0)));
    CheckFile(save, afterFirst);
    QCOMPARE(w.get<TMyEdit>("edtSt0")->text(), QStringLiteral("1000"));  // opened afresh

    // The state before the restore is the newest version now.
    w.prompts.versionsChosen.push_back(std::size_t{0});
    Trigger(w, "menuRestore");
    QCOMPARE(w.prompts.versionLists.back().versions.size(), std::size_t{3});
    CheckFile(save, afterSecond);
    QVERIFY(w.prompts.reports.empty());

    // Cancelling the dialog writes nothing.
    w.prompts.versionsChosen.push_back(std::nullopt);
    Trigger(w, "menuRestore");
    CheckFile(save, afterSecond);
  }

  // Another program changed slot 2 after this window's own edit of it: saving
  // slot 1 asks nothing and keeps their slot 2; saving slot 2 then asks,
  // naming it, and the default answer keeps their bytes.
  void anEditOverAnotherProgramsSlotAsksAtItsOwnSave() {
    OpenWindow session(SettledImage(27), 1);
    auto& save = session.save;
    auto& w = session.w;
    Trigger(w, "menuSelSav2");
    TypeIntoBox(w.get<TMyEdit>("edtSt0"), QStringLiteral("4242"));
    Trigger(w, "menuSelSav1");
    SaveImage other = save.image;
    WriteMoney(other.Slot(1), 999);
    UpdateSlotCrc(other.Slot(1));
    Bytes theirs = save.bytes;
    kestrow::PlaceImage(other, theirs, save.offset);
    kestrow::test::WriteFile(save.path, theirs);

    EditMoneyAndSave(w, QStringLiteral("1234"));
    QVERIFY(w.prompts.choices.empty());
    QVERIFY(w.prompts.reports.empty());
    QCOMPARE(ReadMoney(ImageFromFile(save.Read(), save.offset).Slot(1)), 999u);

    Trigger(w, "menuSelSav2");
    QCOMPARE(w.get<TMyEdit>("edtSt0")->text(), QStringLiteral("4242"));  // the unsaved edit stays
    QVERIFY(SaveAnsweringYes(w));
    QCOMPARE(w.prompts.choices.size(), std::size_t{1});
    QVERIFY2(w.prompts.choices[0].text.contains(QStringLiteral("（セーブ2）")), qPrintable(w.prompts.choices[0].text));
    QCOMPARE(ReadMoney(ImageFromFile(save.Read(), save.offset).Slot(1)), 999u);
  }

  // The common block another program set is written over only when the save
  // writes the block (a completion command), after asking about it.
  void theCommonBlockIsAskedAboutWhenASaveWouldWriteIt() {
    OpenWindow session(SettledImage(28), 1);
    auto& save = session.save;
    auto& w = session.w;
    Bytes theirs = save.bytes;
    theirs[save.offset + kCommonFileOffset + 20] ^= 0x5A;
    kestrow::test::WriteFile(save.path, theirs);
    Trigger(w, "menuEvent1");
    EditMoneyAndSave(w, QStringLiteral("1234"));
    QCOMPARE(w.prompts.choices.size(), std::size_t{1});
    QVERIFY2(w.prompts.choices[0].text.contains(QStringLiteral("共通データ")), qPrintable(w.prompts.choices[0].text));
    CheckFile(save, theirs);
  }

  // 上書き保存 covers the bytes the question was about: what changes while
  // it is open asks again, naming only that, and キャンセル then writes nothing.
  void consentCoversOnlyWhatWasAsked_data() {
    QTest::addColumn<bool>("units");             // ユニットデータ100% ticked: the save writes the common block
    QTest::addColumn<int>("laterAt");            // the byte (from B) they change while the question is open
    QTest::addColumn<QString>("namedAgain");
    QTest::newRow("common block") << true << int(kCommonFileOffset + kEventFlagsOffset) << "（共通データ）";
    QTest::newRow("the same slot again") << false << int(kSlotAreaFileOffset + kHoursOffset) << "（セーブ1）";
  }
  void consentCoversOnlyWhatWasAsked() {
    QFETCH(bool, units);
    QFETCH(int, laterAt);
    QFETCH(QString, namedAgain);
    OpenWindow session(SettledImage(31));
    auto& save = session.save;
    auto& w = session.w;
    const Bytes first = Changed(save.bytes, save.offset + kSlotAreaFileOffset + kActionsOffset);
    const Bytes second = Changed(first, save.offset + static_cast<std::size_t>(laterAt), 0x21);
    kestrow::test::WriteFile(save.path, first);
    if (units) Trigger(w, "menuEvent1");
    w.prompts.buttonsChosen = {kOverwrite};
    w.prompts.whileAsked.push_back([&] { kestrow::test::WriteFile(save.path, second); });
    EditMoneyAndSave(w, QStringLiteral("1234"));

    QCOMPARE(w.prompts.choices.size(), std::size_t{2});
    QVERIFY2(w.prompts.choices[0].text.contains(QStringLiteral("（セーブ1）")), qPrintable(w.prompts.choices[0].text));
    QVERIFY2(w.prompts.choices[1].text.contains(namedAgain), qPrintable(w.prompts.choices[1].text));
    QCOMPARE(w.prompts.choices[1].defaultButton, kCancel);
    CheckFile(save, second);
    QVERIFY(w.prompts.reports.empty());
  }

  // The header is never written, so its change is never asked about (and
  // never called lost); a header that names another game now is refused.
  void headerChanges() {
    OpenWindow session(SettledImage(32));
    auto& save = session.save;
    auto& w = session.w;
    const Bytes theirs = Changed(save.bytes, save.offset + 4);  // between the game's letters
    kestrow::test::WriteFile(save.path, theirs);
    EditMoneyAndSave(w, QStringLiteral("1234"));
    QVERIFY(w.prompts.choices.empty());
    QVERIFY(w.prompts.reports.empty());
    const Bytes saved = save.Read();
    QCOMPARE(saved[save.offset + 4], theirs[save.offset + 4]);
    QCOMPARE(ReadMoney(ImageFromFile(saved, save.offset).Slot(0)), 1234u);

    const Bytes otherGame = Changed(saved, save.offset + kHeaderLetters[0].index, 0x20);
    kestrow::test::WriteFile(save.path, otherGame);
    EditMoneyAndSave(w, QStringLiteral("99"));
    QVERIFY(w.prompts.choices.empty());  // never offered 上書き保存
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    QVERIFY2(w.prompts.reports[0].text.startsWith(Text(texts::kMsgFileChanged)), qPrintable(w.prompts.reports[0].text));
    CheckFile(save, otherGame);
  }

  // A save answered キャンセル at 上書き確認 leaves nothing behind: a
  // completion command ticked then, and unticked before the next save, is not
  // written by it.
  void cancelledSaveLeavesNoCompletion_data() {
    QTest::addColumn<QByteArray>("ticked");
    QTest::addColumn<int>("from");  // the bytes (from B) it would set
    QTest::addColumn<int>("size");
    QTest::newRow("スキルデータ全表示") << QByteArray("menuEvent4") << int(kSlotAreaFileOffset + kSkillDisplayOffset)
                                   << int(kSkillDisplaySize);
    QTest::newRow("ユニットデータ100%") << QByteArray("menuEvent1") << int(kCommonFileOffset + kUnitFlagsOffset)
                                    << int(kUnitFlagsSize);
  }
  void cancelledSaveLeavesNoCompletion() {
    QFETCH(QByteArray, ticked);
    QFETCH(int, from);
    QFETCH(int, size);
    OpenWindow session(SettledImage(33));
    auto& save = session.save;
    auto& w = session.w;
    kestrow::test::WriteFile(save.path, Changed(save.bytes, save.offset + kSlotAreaFileOffset + kActionsOffset));
    Trigger(w, ticked.constData());
    w.prompts.buttonsChosen = {kCancel};
    EditMoneyAndSave(w, QStringLiteral("1234"));
    QCOMPARE(w.prompts.choices.size(), std::size_t{1});
    Trigger(w, ticked.constData());  // unticked
    // A later save that writes the common block for another command.
    Trigger(w, "menuEvent2");
    w.prompts.buttonsChosen = {kOverwrite};
    QVERIFY(SaveAnsweringYes(w));
    QCOMPARE(w.prompts.choices.size(), std::size_t{2});
    const Bytes saved = save.Read();
    const auto at = static_cast<std::ptrdiff_t>(save.offset + static_cast<std::size_t>(from));
    QVERIFY2(std::equal(saved.begin() + at, saved.begin() + at + size, save.bytes.begin() + at),
             "a cancelled save's completion command was written");
    QCOMPARE(saved[save.offset + kCommonFileOffset + kCostumeFlagsOffset], std::uint8_t{0xFF});
  }

  // The window's restore keeps the current file even with 保存前のデータを保管する
  // unticked, asks before writing into a file that replaced the opened one,
  // and makes a deleted save anew.
  void restoreKeepsAsksAndRecreates() {
    OpenWindow session(SettledImage(29));
    auto& save = session.save;
    auto& w = session.w;
    EditMoneyAndSave(w, QStringLiteral("1000"));
    const Bytes saved = kestrow::test::ReadFile(save.path);
    Trigger(w, "menuKeepVersions");  // off
    w.prompts.versionsChosen.push_back(std::size_t{0});
    Trigger(w, "menuRestore");
    CheckFile(save, save.bytes);
    const VersionStore store(VersionStore::DefaultRoot());
    QCOMPARE(store.List(save.path.string()).versions.size(), std::size_t{2});  // what it replaced is kept

    // Another file moved over the name: asked; キャンセル writes nothing.
    const Bytes other = kestrow::test::MakeFileBytes(SettledImage(30));
    kestrow::test::WriteFile(save.dir / "other", other);
    std::filesystem::rename(save.dir / "other", save.path);
    w.prompts.versionsChosen.push_back(std::size_t{0});
    w.prompts.buttonsChosen.push_back(1);
    Trigger(w, "menuRestore");
    QCOMPARE(w.prompts.choices.size(), std::size_t{1});
    QCOMPARE(kestrow::test::ReadFile(save.path), other);
    w.prompts.versionsChosen.push_back(std::size_t{0});
    w.prompts.buttonsChosen.push_back(0);
    Trigger(w, "menuRestore");
    QCOMPARE(w.prompts.choices.size(), std::size_t{2});
    QCOMPARE(kestrow::test::ReadFile(save.path), saved);

    // Deleted: made anew from the version.
    std::filesystem::remove(save.path);
    w.prompts.versionsChosen.push_back(std::size_t{0});
    Trigger(w, "menuRestore");
    QVERIFY(w.prompts.reports.empty());
    QVERIFY(std::filesystem::exists(save.path));
    QCOMPARE(kestrow::test::ReadFile(save.path), other);
  }

  // No version of the file as it is can be kept (here: a file-size limit the
  // 16 KiB file is over, the 8 KiB version under): the window asks whether to
  // restore without keeping, naming what would be lost, and asks again when
  // another program changes the file while that question is open.
  void restoreWithoutKeeping() {
    OpenWindow session(SettledImage(34));
    auto& save = session.save;
    auto& w = session.w;
    EditMoneyAndSave(w, QStringLiteral("1000"));  // keeps the original as a version
    SaveImage grown = ImageFromFile(save.Read(), save.offset);
    WriteMoney(grown.Slot(0), 4321);
    UpdateSlotCrc(grown.Slot(0));
    const Bytes big = kestrow::test::MakeFileBytes(grown, 16384, save.offset);
    kestrow::test::WriteFile(save.path, big);  // in place: the same file, grown
    const Bytes bigger = Changed(big, save.offset + kSlotAreaFileOffset + kActionsOffset);

    struct rlimit before {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = before;
    limit.rlim_cur = 12288;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    // キャンセル: nothing written.
    w.prompts.versionsChosen = {std::size_t{0}, std::size_t{0}};
    Trigger(w, "menuRestore");
    QCOMPARE(w.prompts.choices.size(), std::size_t{1});
    const auto asked = w.prompts.choices[0];
    QCOMPARE(asked.buttons, (QStringList{QStringLiteral("保管せずに戻す"), QStringLiteral("キャンセル")}));
    QCOMPARE(asked.defaultButton, 1);
    QVERIFY2(asked.text.contains(QStringLiteral("セーブ1：")), qPrintable(asked.text));
    QVERIFY2(asked.text.contains(QStringLiteral("所持金 4321")), qPrintable(asked.text));
    CheckFile(save, big);
    // 保管せずに戻す, but their write while it is open asks again, naming it.
    w.prompts.buttonsChosen = {0, 0};
    w.prompts.whileAsked.push_back([&] {
      setrlimit(RLIMIT_FSIZE, &before);  // the other program has no such limit
      kestrow::test::WriteFile(save.path, bigger);
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    Trigger(w, "menuRestore");
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(w.prompts.choices.size(), std::size_t{3});
    QVERIFY(w.prompts.reports.empty());
    CheckFile(save, save.bytes);  // the version: the file as first opened
    QCOMPARE(w.get<TMyEdit>("edtSt0")->text(), QString::number(ReadMoney(save.image.Slot(0))));
  }

  // The chosen version pruned by another program while the dialog is open is
  // told as gone, one that cannot be read (a folder where its file was, which
  // fails for root too) as unreadable: neither as damaged, and nothing written.
  void restoreOfAVersionGoneOrUnreadable_data() {
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("told");
    QTest::newRow("pruned") << false << Text(texts::kMsgVersionGone);
    QTest::newRow("unreadable") << true << Text(texts::kMsgVersionUnreadable);
  }
  void restoreOfAVersionGoneOrUnreadable() {
    QFETCH(bool, unreadable);
    QFETCH(QString, told);
    OpenWindow session(SettledImage(35));
    auto& save = session.save;
    auto& w = session.w;
    EditMoneyAndSave(w, QStringLiteral("1000"));
    const Bytes saved = kestrow::test::ReadFile(save.path);
    w.prompts.versionsChosen.push_back(std::size_t{0});
    w.prompts.whileChoosing.push_back([&] {
      const std::filesystem::path file = w.prompts.versionLists.back().versions.at(0).file;
      QVERIFY(std::filesystem::remove(file));
      if (unreadable) QVERIFY(std::filesystem::create_directory(file));
    });
    Trigger(w, "menuRestore");
    QCOMPARE(w.prompts.versionLists.size(), std::size_t{1});
    QVERIFY(w.prompts.choices.empty());
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    const QString text = w.prompts.reports[0].text;
    QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), told);
    QVERIFY2(!text.contains(Text(texts::kMsgVersionDamaged)), qPrintable(text));
    CheckFile(save, saved);
    QCOMPARE(w.get<TMyEdit>("edtSt0")->text(), QStringLiteral("1000"));
  }

  // Turned off, no version is kept, and the choice outlives the window.
  void keepingVersionsCanBeTurnedOff() {
    SaveOnDisk save(SettledImage(25));
    Window w;
    QVERIFY(w.get<QAction>("menuKeepVersions")->isChecked());
    Trigger(w, "menuKeepVersions");
    w.ShowActive();
    OpenFile(w, save);
    EditMoneyAndSave(w, QStringLiteral("1000"));
    QVERIFY(w.prompts.reports.empty());
    QVERIFY(VersionStore(VersionStore::DefaultRoot()).List(save.path.string()).versions.empty());
    Trigger(w, "menuRestore");
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    QCOMPARE(w.prompts.reports[0].text, QStringLiteral("このファイルの保存前のデータは保管されていません。"));

    // Another window in the same homes starts with it off.
    ScriptedPrompts prompts;
    TFrmMain next(prompts, {});
    QVERIFY(!next.findChild<QAction*>(QStringLiteral("menuKeepVersions"))->isChecked());
  }

  // When no version can be kept, nothing is written and the user learns how
  // to save without one.
  void versionStoreNotWritable() {
    SaveOnDisk save(SettledImage(26));
    Window w;
    kestrow::test::WriteFile(w.homes.state(), Bytes(4, 0));  // a file where the folder should be
    w.ShowActive();
    OpenFile(w, save);
    EditMoneyAndSave(w, QStringLiteral("1000"));
    QCOMPARE(w.prompts.reports.size(), std::size_t{1});
    const QString text = w.prompts.reports[0].text;
    QVERIFY2(text.startsWith(Text(texts::kMsgVersionNotKept)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("「保存前のデータを保管する」のチェックを外して")), qPrintable(text));
    CheckFile(save, save.bytes);

    Trigger(w, "menuKeepVersions");
    QVERIFY(SaveAnsweringYes(w));
    QVERIFY(kestrow::test::ReadFile(save.path) != save.bytes);
  }

  // The dialog lists what it is given, newest first, and hands back the row.
  void restoreDialogListsVersions() {
    KeptVersion newer;
    newer.time = 1'800'000'000;
    newer.isSave = true;
    newer.slots[0] = {true, "リオ", 12, 5, 500000};
    KeptVersion older = newer;
    older.time = 1'700'000'000;
    older.slots[1] = {true, "ミナ", 1, 30, 20};
    TFrmRestore dialog(QStringLiteral("game.sav"), {newer, older});
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lstVersions"));
    QVERIFY(list);
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("リオ 12時間05分 所持金 500000"));
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("データなし"));
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("ミナ 1時間30分 所持金 20"));
    list->setCurrentItem(list->topLevelItem(1));
    dialog.accept();
    QCOMPARE(dialog.chosen(), std::optional<std::size_t>(1));
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::ChangedFileTest)
#include "changed_file_test.moc"
