// The character page with a save open: status values, equipment, skill
// operations, presets, and copy, paste and undo, each driven through the
// widgets and checked on the whole saved file.
#include <QCheckBox>
#include <QRadioButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "editor_fixtures.h"
#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/presets.h"
#include "fields/skills.h"

namespace kestrow::gui::test {

namespace {

// A shown window with a save open in it.
struct Session : OpenWindow {
  explicit Session(const SaveImage& image) : OpenWindow(image) {}
  ValueGrid* status() const { return w.get<ValueGrid>("sGrid1"); }
  QComboBox* list(int part) const { return w.get<QComboBox>(Name("cmbSoubi", part + 1).constData()); }
  void PickCharacter(int c) { Pick(w, "cmbChara", c); }

  // What the grid and the six lists show, in the core's terms.
  StatusValues ShownStatuses() const {
    StatusValues v{};
    for (std::size_t i = 0; i < kStatusCount; ++i) v[i] = status()->Cell(1, static_cast<int>(i) + 1).toUInt();
    return v;
  }
  std::array<std::size_t, kEquipPartCount> ShownEntries() const {
    std::array<std::size_t, kEquipPartCount> e{};
    for (int p = 0; p < 6; ++p) e[static_cast<std::size_t>(p)] = static_cast<std::size_t>(list(p)->currentIndex());
    return e;
  }
};

std::array<std::size_t, kEquipPartCount> EntriesOf(ConstRecordSpan record) {
  std::array<std::size_t, kEquipPartCount> e{};
  for (std::size_t p = 0; p < kEquipPartCount; ++p)
    e[p] = CodeToListIndex(kEquipParts[p].part, ReadEquipmentCode(record, kEquipParts[p].part));
  return e;
}

// Character `c`'s record in slot `s` of an image.
RecordSpan Record(SaveImage& image, int c, std::size_t s = 0) {
  return CharacterRecord(image.Slot(s), static_cast<std::size_t>(c));
}

// "row:value,row:value" into pairs.
std::vector<std::pair<int, QString>> Cells(const QString& pairs) {
  std::vector<std::pair<int, QString>> cells;
  for (const QString& item : pairs.split(u',', Qt::SkipEmptyParts)) {
    const QStringList parts = item.split(u':');
    cells.emplace_back(parts[0].toInt(), parts[1]);
  }
  return cells;
}

}  // namespace

class CharacterEditorTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  // Show then commit, twice over (another character picked, then the save),
  // with nothing edited: the record comes back byte for byte, the bits of no
  // field and codes no list can show included.
  void untouchedRecordStaysAsItWas_data() {
    QTest::addColumn<int>("character");
    QTest::addColumn<QString>("bytes");  // record bytes set in the fixture, "byte:value,..."
    QTest::addColumn<QString>("entries");  // what the six lists show
    QTest::newRow("pieces of every part") << 0 << "24:100,19:59,20:60,21:173,22:174,23:250" << "100 54 1 44 1 42";
    QTest::newRow("foreign none codes") << 1 << "24:0,19:3,20:1,21:5,22:2,23:4" << "0 0 0 0 0 0";
    QTest::newRow("codes beyond every range")
        << 13 << "24:101,19:60,20:251,21:255,22:209,23:0" << "0 0 0 0 0 0";
    QTest::newRow("head 0, body 130, field-less bits set")
        << 20 << "19:0,20:130,3:252,7:192,11:192,15:252,25:255,31:255" << "-";
  }
  void untouchedRecordStaysAsItWas() {
    QFETCH(int, character);
    QFETCH(QString, bytes);
    QFETCH(QString, entries);
    SaveImage image = SettledImage(31);
    for (const auto& [at, value] : Cells(bytes))
      Record(image, character)[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value.toUInt());
    UpdateSlotCrc(image.Slot(0));
    Session s(image);
    if (character != 0) s.PickCharacter(character);

    const ConstRecordSpan record = Record(image, character);
    QCOMPARE(s.ShownStatuses(), ReadStatuses(record));
    QCOMPARE(s.ShownEntries(), EntriesOf(record));
    if (entries != "-") {
      QStringList shown;
      for (std::size_t e : s.ShownEntries()) shown << QString::number(e);
      QCOMPARE(shown.join(u' '), entries);
    }
    s.PickCharacter(character == 0 ? 1 : 0);
    QVERIFY(s.w.frm->image() == image);
    s.PickCharacter(character);
    QVERIFY(SaveAnsweringYes(s.w));
    CheckFile(s.save, s.save.bytes);
  }

  // Typed values land in their bits only; the save closes the last editor.
  void typedStatusValues_data() {
    QTest::addColumn<QString>("bytes");   // record bytes set first, showing the neighbours' bits
    QTest::addColumn<QString>("typed");   // "row:keys,..."
    QTest::addColumn<QString>("stored");  // "row:value,..."
    QTest::newRow("最大HP 1023") << "2:0,3:252" << "3:1023" << "3:1023";
    QTest::newRow("SEXY 255") << "14:3,15:252" << "13:255" << "13:255";
    QTest::newRow("MOV 15 with JMP 0") << "13:195,14:255" << "11:15,12:0" << "11:15,12:0";
    QTest::newRow("STR and VIT across bytes 5 to 7") << "5:3,6:0,7:192" << "5:1023,6:1" << "5:1023,6:1";
    QTest::newRow("LV 256 kept at 255") << "" << "1:256" << "1:255";
    QTest::newRow("AGI 5000, fifth digit cut") << "" << "10:50000" << "10:1023";
    QTest::newRow("HEALTH 0") << "18:77" << "16:0" << "16:0";
  }
  void typedStatusValues() {
    QFETCH(QString, bytes);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const int c = 4;
    SaveImage image = SettledImage(32);
    for (const auto& [at, value] : Cells(bytes))
      Record(image, c)[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value.toUInt());
    UpdateSlotCrc(image.Slot(0));
    Session s(image);
    s.PickCharacter(c);
    for (const auto& [row, keys] : Cells(typed)) TypeIntoCell(s.status(), row, keys);
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    for (const auto& [row, value] : Cells(stored)) {
      QCOMPARE(s.status()->Cell(1, row), value);
      WriteStatus(Record(expected, c), kStatusFields[static_cast<std::size_t>(row - 1)].status, value.toUInt());
    }
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  void equipmentChoices_data() {
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("saved");
    QTest::newRow("no weapon") << 0 << 50 << 50 << 0 << 0;
    QTest::newRow("no head") << 1 << 30 << 25 << 0 << 1;
    QTest::newRow("no body") << 2 << 100 << 41 << 0 << 2;
    QTest::newRow("no waist") << 3 << 150 << 21 << 0 << 3;
    QTest::newRow("no leg") << 4 << 190 << 17 << 0 << 4;
    QTest::newRow("no foot") << 5 << 220 << 12 << 0 << 5;
    QTest::newRow("head entry 54") << 1 << 6 << 1 << 54 << 59;
    QTest::newRow("foot entry 42") << 5 << 209 << 1 << 42 << 250;
    QTest::newRow("weapon entry 100") << 0 << 0 << 0 << 100 << 100;
    QTest::newRow("body over a foreign code") << 2 << 250 << 0 << 70 << 129;
    QTest::newRow("nothing picked over a foreign code") << 2 << 3 << 0 << 0 << 3;
  }
  void equipmentChoices() {
    QFETCH(int, part);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, picked);
    QFETCH(int, saved);
    const int c = 2;
    const EquipPart p = kEquipParts[static_cast<std::size_t>(part)].part;
    SaveImage image = SettledImage(33);
    WriteEquipmentCode(Record(image, c), p, static_cast<std::uint8_t>(stored));
    UpdateSlotCrc(image.Slot(0));
    Session s(image);
    s.PickCharacter(c);
    QCOMPARE(s.list(part)->currentIndex(), shown);
    Pick(s.list(part), picked);
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    WriteEquipmentCode(Record(expected, c), p, static_cast<std::uint8_t>(saved));
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  void skillOperations_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("option");  // optSkil1..3
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("allSkillsShown");  // menuEvent4 checked at the save
    QTest::addColumn<bool>("pickAnother");     // the character is stored by picking another
    QTest::newRow("master the acquired") << 1 << 5 << 1 << true << false << false;
    QTest::newRow("learn and master all") << 1 << 5 << 2 << true << false << false;
    QTest::newRow("forget all, then another character") << 1 << 5 << 3 << true << false << true;
    QTest::newRow("unticked box changes nothing") << 1 << 5 << 3 << false << false << true;
    QTest::newRow("slot 2 only") << 2 << 5 << 3 << true << false << false;
    QTest::newRow("character 20 clears the skill display") << 1 << 20 << 1 << true << false << false;
    QTest::newRow("character 20 with スキルデータ全表示") << 1 << 20 << 2 << true << true << false;
  }
  void skillOperations() {
    QFETCH(int, slot);
    QFETCH(int, character);
    QFETCH(int, option);
    QFETCH(bool, ticked);
    QFETCH(bool, allSkillsShown);
    QFETCH(bool, pickAnother);
    const std::size_t si = static_cast<std::size_t>(slot - 1);
    SaveImage image = SettledImage(34);
    for (std::size_t sl = 0; sl < kSlotCount; ++sl) {
      // The byte between the acquired flags and the mastery bytes is the game's.
      SkillRecord(image.Slot(sl), static_cast<std::size_t>(character))[15] = 0x5A;
      UpdateSlotCrc(image.Slot(sl));
    }
    Session s(image);
    if (slot == 2) Trigger(s.w, "menuSelSav2");
    s.PickCharacter(character);
    auto* box = s.w.get<QCheckBox>("chkSkilSet");
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    auto* radio = s.w.get<QRadioButton>(Name("optSkil", option).constData());
    QVERIFY(radio->isEnabled());
    QTest::mouseClick(radio, Qt::LeftButton);
    QVERIFY(radio->isChecked());
    if (!ticked) QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(s.w.get<QWidget>("optSkil1")->isEnabled(), ticked);
    if (allSkillsShown) Trigger(s.w, "menuEvent4");
    if (pickAnother) {
      s.PickCharacter(character - 1);
      // The next character starts unticked, with the first operation chosen.
      QVERIFY(!box->isChecked());
      QVERIFY(s.w.get<QRadioButton>("optSkil1")->isChecked());
      for (int i = 1; i <= 3; ++i) QVERIFY(!s.w.get<QWidget>(Name("optSkil", i).constData())->isEnabled());
    }
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    if (ticked)
      ApplySkillOperation(SkillRecord(expected.Slot(si), static_cast<std::size_t>(character)),
                          static_cast<SkillOperation>(option));
    CompletionFlags flags;
    flags.skills = allSkillsShown;
    ApplyCompletionFlags(expected, si, flags);
    CheckFile(s.save, s.save.AfterSaving(expected, si));
    // The other slot was stored when it was left, unchanged.
    QVERIFY(std::ranges::equal(s.w.frm->image().Slot(1 - si), image.Slot(1 - si)));
  }

  void presets_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("shown");  // LV, 最大HP, MOV, SEXY
    QTest::newRow("推奨") << 1 << "99 999 9 255";
    QTest::newRow("最小") << 2 << "1 1 1 1";
    QTest::newRow("最大") << 3 << "255 1023 15 255";
  }
  void presets() {
    QFETCH(int, tag);
    QFETCH(QString, shown);
    const int c = 9;
    SaveImage image = SettledImage(35);
    Session s(image);
    s.PickCharacter(c);
    // An edit left open does not come back over the preset.
    TypeIntoCell(s.status(), 1, QStringLiteral("7"));
    QTest::mouseClick(s.w.get<QPushButton>(Name("btnSetStatus", tag).constData()), Qt::LeftButton);
    const QStringList sample = {s.status()->Cell(1, 1), s.status()->Cell(1, 3), s.status()->Cell(1, 11),
                                s.status()->Cell(1, 13)};
    QCOMPARE(sample.join(u' '), shown);
    QVERIFY(s.w.frm->image() == image);  // only the grid changed so far
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    WriteStatuses(Record(expected, c), PresetValues(static_cast<StatusPreset>(tag)));
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  // Picking the entry already shown neither stores nor re-reads.
  void pickingTheShownCharacterKeepsEdits() {
    SaveImage image = SettledImage(36);
    Session s(image);
    s.PickCharacter(4);
    TypeIntoCell(s.status(), 2, QStringLiteral("9"));
    s.PickCharacter(4);
    QCOMPARE(s.status()->Cell(1, 2), QStringLiteral("9"));
    QVERIFY(s.w.frm->image() == image);
    s.PickCharacter(5);
    SaveImage expected = image;
    WriteStatus(Record(expected, 4), Status::Exp, 9);
    QVERIFY(s.w.frm->image() == expected);
  }

  // --- Copy, paste and undo ---------------------------------------------------------------

  // Copy 3, paste onto 7, save: 7 gets 3's status values and the pieces 3's
  // lists show; where 3 shows none, 7's piece becomes its none code. The skill
  // box ticked before the paste is unticked by it.
  void pasteOntoAnotherCharacter() {
    SaveImage image = SettledImage(37);
    const std::array<std::uint8_t, 6> codes3 = {40, 1, 200, 131, 0, 250};
    const std::array<std::uint8_t, 6> codes7 = {10, 20, 70, 3, 180, 215};
    for (std::size_t p = 0; p < kEquipPartCount; ++p) {
      WriteEquipmentCode(Record(image, 3), kEquipParts[p].part, codes3[p]);
      WriteEquipmentCode(Record(image, 7), kEquipParts[p].part, codes7[p]);
    }
    UpdateSlotCrc(image.Slot(0));
    Session s(image);
    s.PickCharacter(3);
    Trigger(s.w, "menuCopy");
    s.PickCharacter(7);
    QTest::mouseClick(s.w.get<QCheckBox>("chkSkilSet"), Qt::LeftButton);
    QTest::mouseClick(s.w.get<QRadioButton>("optSkil3"), Qt::LeftButton);
    Trigger(s.w, "menuPaste");

    QCOMPARE(s.ShownStatuses(), ReadStatuses(Record(image, 3)));
    QCOMPARE(s.ShownEntries(), EntriesOf(Record(image, 3)));
    QCOMPARE(s.w.get<QComboBox>("cmbChara")->currentIndex(), 7);
    QVERIFY(!s.w.get<QCheckBox>("chkSkilSet")->isChecked());
    QVERIFY(s.w.frm->image() == image);  // a paste writes nothing
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    WriteStatuses(Record(expected, 7), ReadStatuses(Record(image, 3)));
    for (std::size_t p = 0; p < kEquipPartCount; ++p) {
      const EquipPart part = kEquipParts[p].part;
      WriteEquipmentCode(Record(expected, 7), part, CodeForListIndex(part, CodeToListIndex(part, codes3[p]), codes7[p]));
    }
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
    const std::array<std::uint8_t, 6> saved = {40, 1, 2, 131, 4, 250};
    for (std::size_t p = 0; p < kEquipPartCount; ++p)
      QCOMPARE(ReadEquipmentCode(Record(expected, 7), kEquipParts[p].part), saved[p]);
  }

  void pasteThenUndo() {
    SaveImage image = SettledImage(38);
    Session s(image);
    s.PickCharacter(3);
    Trigger(s.w, "menuCopy");
    s.PickCharacter(7);
    Trigger(s.w, "menuPaste");
    Trigger(s.w, "menuUndo");
    QCOMPARE(s.ShownStatuses(), ReadStatuses(Record(image, 7)));
    QCOMPARE(s.ShownEntries(), EntriesOf(Record(image, 7)));
    QVERIFY(SaveAnsweringYes(s.w));
    CheckFile(s.save, s.save.bytes);
  }

  // The pasted values go to the character shown when another is picked; undo
  // stays available and then only re-reads the character now shown.
  void pasteThenPickAnother() {
    SaveImage image = SettledImage(39);
    Session s(image);
    s.PickCharacter(3);
    Trigger(s.w, "menuCopy");
    s.PickCharacter(7);
    Trigger(s.w, "menuPaste");
    s.PickCharacter(9);
    QVERIFY(s.w.get<QAction>("menuUndo")->isEnabled());
    TypeIntoCell(s.status(), 1, QStringLiteral("1"));
    Trigger(s.w, "menuUndo");
    QCOMPARE(s.ShownStatuses(), ReadStatuses(Record(image, 9)));
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    WriteStatuses(Record(expected, 7), ReadStatuses(Record(image, 3)));
    for (std::size_t p = 0; p < kEquipPartCount; ++p) {
      const EquipPart part = kEquipParts[p].part;
      WriteEquipmentCode(Record(expected, 7), part,
                         CodeForListIndex(part, CodeToListIndex(part, ReadEquipmentCode(Record(image, 3), part)),
                                          ReadEquipmentCode(Record(image, 7), part)));
    }
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  // Paste shows the copied character as the image holds it when pasting, not
  // as it was at the copy.
  void pasteReadsTheRecordAsStoredNow() {
    Session s(SettledImage(40));
    s.PickCharacter(3);
    Trigger(s.w, "menuCopy");
    s.PickCharacter(5);
    s.PickCharacter(3);
    TypeIntoCell(s.status(), 1, QStringLiteral("42"));
    s.PickCharacter(7);
    Trigger(s.w, "menuPaste");
    QCOMPARE(s.status()->Cell(1, 1), QStringLiteral("42"));
  }

  // Copy right after a paste stores the pasted values into the character
  // shown and makes it the copied one.
  void pasteThenCopy() {
    SaveImage image = SettledImage(41);
    Session s(image);
    s.PickCharacter(3);
    Trigger(s.w, "menuCopy");
    s.PickCharacter(7);
    Trigger(s.w, "menuPaste");
    TypeIntoCell(s.status(), 1, QStringLiteral("77"));
    Trigger(s.w, "menuCopy");
    QVERIFY(!s.w.get<QAction>("menuUndo")->isEnabled());
    QCOMPARE(ReadStatus(CharacterRecord(s.w.frm->image().Slot(0), 7), Status::Lv), 77u);
    QCOMPARE(ReadStatus(CharacterRecord(s.w.frm->image().Slot(0), 7), Status::Exp),
             ReadStatus(Record(image, 3), Status::Exp));
    s.PickCharacter(9);
    Trigger(s.w, "menuPaste");
    QCOMPARE(s.status()->Cell(1, 1), QStringLiteral("77"));
  }

  // The enabled states of copy, paste and undo along one session.
  void editCommandStates() {
    SaveOnDisk save(SettledImage(42));
    Window w;
    w.ShowActive();
    struct Step {
      const char* event;
      bool copy, paste, undo;
    };
    const Step steps[] = {
        {"start", false, false, false}, {"open", true, false, false},   {"copy", true, true, false},
        {"paste", true, true, true},    {"pick", true, true, true},     {"undo", true, true, false},
        {"paste", true, true, true},    {"copy", true, true, false},    {"switch", true, false, false},
        {"copy", true, true, false},    {"paste", true, true, true},    {"open", true, false, false},
    };
    int character = 0;
    for (const Step& step : steps) {
      const QByteArray event = step.event;
      if (event == "open") OpenFile(w, save);
      if (event == "copy") Trigger(w, "menuCopy");
      if (event == "paste") Trigger(w, "menuPaste");
      if (event == "undo") Trigger(w, "menuUndo");
      if (event == "pick") Pick(w, "cmbChara", ++character);
      if (event == "switch") Trigger(w, "menuSelSav2");
      QVERIFY2(w.get<QAction>("menuCopy")->isEnabled() == step.copy, step.event);
      QVERIFY2(w.get<QAction>("menuPaste")->isEnabled() == step.paste, step.event);
      QVERIFY2(w.get<QAction>("menuUndo")->isEnabled() == step.undo, step.event);
    }
  }

  // The shortcuts reach the same commands, and each closes an open cell
  // editor first, so its clamped value is what gets stored.
  void commandsCloseTheCellEditor() {
    SaveImage image = SettledImage(43);
    Session s(image);
    s.PickCharacter(6);
    TypeIntoCell(s.status(), 11, QStringLiteral("99"));  // MOV
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(s.w.get<QTabWidget>("pgCtrl")->hasFocus());
    QCOMPARE(s.status()->Cell(1, 11), QStringLiteral("15"));
    SaveImage expected = image;
    WriteStatus(Record(expected, 6), Status::Mov, 15);
    QVERIFY(s.w.frm->image() == expected);
    QVERIFY(s.w.get<QAction>("menuPaste")->isEnabled());
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::CharacterEditorTest)
#include "character_editor_test.moc"
