// The item page with a save open: inventory counts by category, the bulk
// count, money, play time and action count, the party list with F11/F12, and
// the completion commands, driven through the widgets and checked on the
// whole saved file.
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "controls/myedit.h"
#include "editor_fixtures.h"
#include "fields/completion.h"
#include "fields/display_names.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "format/packed_list.h"

namespace kestrow::gui::test {

namespace {

struct Session : OpenWindow {
  explicit Session(const SaveImage& image) : OpenWindow(image, 1) {}
  ValueGrid* grid() const { return w.get<ValueGrid>("sGrid2"); }
  TMyEdit* box(int tag) const { return w.get<TMyEdit>(Name("edtSt", tag).constData()); }
  QListWidget* members() const { return w.get<QListWidget>("clstMember"); }
  void PickCategory(int category) { Pick(w, "cmbItemSet", category); }
  void SetAll(const QString& count) {
    TypeIntoBox(box(4), count);
    QTest::mouseClick(w.get<QPushButton>("btnSetItem"), Qt::LeftButton);
  }
  std::vector<std::uint32_t> ShownCounts() const {
    std::vector<std::uint32_t> counts;
    for (int row = 1; row < grid()->RowCount(); ++row) counts.push_back(grid()->Cell(1, row).toUInt());
    return counts;
  }
  QString Checked() const {
    QStringList checked;
    for (int i = 0; i < members()->count(); ++i)
      if (members()->item(i)->checkState() == Qt::Checked) checked << QString::number(i);
    return checked.join(u' ');
  }
};

std::vector<std::uint32_t> Numbers(const QString& spaced) {
  std::vector<std::uint32_t> values;
  for (const QString& part : spaced.split(u' ', Qt::SkipEmptyParts)) values.push_back(part.toUInt());
  return values;
}

// A party list of 21 places: the given values, then 31.
std::vector<std::uint32_t> PartyPlaces(const QString& leading) {
  std::vector<std::uint32_t> places = Numbers(leading);
  places.resize(kPartyList.length, kEmptyPartyPlace);
  return places;
}

SaveImage WithParty(const SaveImage& base, const std::vector<std::uint32_t>& places) {
  SaveImage image = base;
  WritePackedList(image.Slot(0), kPartyList, places);
  UpdateSlotCrc(image.Slot(0));
  return image;
}

}  // namespace

class ItemEditorTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  // --- Inventory ------------------------------------------------------------------------

  // Categories that share a word: setting all counts of one and moving to
  // the other leaves the other's counts as they were.
  void neighbouringCategories_data() {
    QTest::addColumn<int>("edited");
    QTest::addColumn<int>("neighbour");
    QTest::newRow("2, then 3") << 2 << 3;
    QTest::newRow("3, then 2") << 3 << 2;
    QTest::newRow("4, then 5") << 4 << 5;
    QTest::newRow("5, then 4") << 5 << 4;
  }
  void neighbouringCategories() {
    QFETCH(int, edited);
    QFETCH(int, neighbour);
    const auto e = static_cast<std::size_t>(edited);
    SaveImage image = SettledImage(51);
    Session s(image);
    s.PickCategory(edited);
    s.SetAll(QStringLiteral("17"));
    s.PickCategory(neighbour);
    QCOMPARE(s.ShownCounts(), ReadCounts(image.Slot(0), static_cast<std::size_t>(neighbour)));
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    WriteCounts(expected.Slot(0), e, std::vector<std::uint32_t>(kCategories[e].list.length, 17));
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  // 99 for every item, then save: the two 7-bit fields after the last item
  // in the word at 564 belong to something else and stay.
  void bulkCountOnTheItemList() {
    SaveImage image = SettledImage(52);
    Session s(image);
    s.PickCategory(6);
    s.SetAll(QStringLiteral("99"));
    QCOMPARE(s.grid()->RowCount(), 50);
    QCOMPARE(s.ShownCounts(), std::vector<std::uint32_t>(49, 99));
    QVERIFY(s.w.frm->image() == image);  // the grid only, until a commit
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    WriteCounts(expected.Slot(0), 6, std::vector<std::uint32_t>(49, 99));
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
    const PackedList tail{564, 2, Packing::Bits7, 2};
    QCOMPARE(ReadPackedList(expected.Slot(0), tail), ReadPackedList(image.Slot(0), tail));
  }

  // The bulk count box's range follows the category: up to 99 for the item
  // list, 31 otherwise, lowered when the item list is left.
  void bulkCountFollowsTheCategory_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("typedShows");
    QTest::addColumn<int>("to");  // -1: stay
    QTest::addColumn<QString>("shown");
    QTest::newRow("45 in the item list") << 6 << "45" << "45" << -1 << "45";
    QTest::newRow("45 for head parts") << 1 << "45" << "31" << -1 << "31";
    QTest::newRow("50 lowered leaving the item list") << 6 << "50" << "50" << 0 << "31";
    QTest::newRow("99 lowered for foot parts") << 6 << "99" << "99" << 5 << "31";
    QTest::newRow("31 leaving the item list") << 6 << "31" << "31" << 1 << "31";
    QTest::newRow("20 leaving the item list") << 6 << "20" << "20" << 2 << "20";
    QTest::newRow("31 entering the item list") << 0 << "31" << "31" << 6 << "31";
  }
  void bulkCountFollowsTheCategory() {
    QFETCH(int, from);
    QFETCH(QString, typed);
    QFETCH(QString, typedShows);
    QFETCH(int, to);
    QFETCH(QString, shown);
    Session s(SettledImage(53));
    if (from != 0) s.PickCategory(from);
    TypeIntoBox(s.box(4), typed);
    QCOMPARE(s.box(4)->text(), typedShows);
    if (to >= 0) s.PickCategory(to);
    QCOMPARE(s.box(4)->text(), shown);
  }

  // A typed count is clamped by the category shown, and saved.
  void typedCounts_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("item list 45") << 6 << 1 << "45" << 45;
    QTest::newRow("item list 99") << 6 << 49 << "99" << 99;
    QTest::newRow("waist parts 99") << 3 << 1 << "99" << 31;
    QTest::newRow("foot parts 0") << 5 << 42 << "0" << 0;
  }
  void typedCounts() {
    QFETCH(int, category);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    const auto c = static_cast<std::size_t>(category);
    SaveImage image = SettledImage(54);
    Session s(image);
    s.PickCategory(category);
    TypeIntoCell(s.grid(), row, typed);
    QVERIFY(SaveAnsweringYes(s.w));
    QCOMPARE(s.grid()->Cell(1, row), QString::number(stored));

    SaveImage expected = image;
    std::vector<std::uint32_t> counts = ReadCounts(image.Slot(0), c);
    counts[static_cast<std::size_t>(row - 1)] = static_cast<std::uint32_t>(stored);
    WriteCounts(expected.Slot(0), c, counts);
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  // Counts above what a user may type come only from the file; they are
  // shown and written back as they are.
  void storedCountsAboveTheRange() {
    SaveImage image = SettledImage(55);
    std::vector<std::uint32_t> items = ReadCounts(image.Slot(0), 6);
    items[0] = 120;
    items[48] = 127;
    WriteCounts(image.Slot(0), 6, items);
    UpdateSlotCrc(image.Slot(0));
    Session s(image);
    s.PickCategory(6);
    QCOMPARE(s.grid()->Cell(1, 1), QStringLiteral("120"));
    QCOMPARE(s.grid()->Cell(1, 49), QStringLiteral("127"));
    QVERIFY(SaveAnsweringYes(s.w));
    CheckFile(s.save, s.save.bytes);
  }

  // An edit is stored when the category is left, so it is there on the way
  // back; choosing the category shown keeps the grid as it is.
  void editsSurviveCategorySwitches() {
    SaveImage image = SettledImage(56);
    Session s(image);
    s.PickCategory(1);
    TypeIntoCell(s.grid(), 3, QStringLiteral("7"));
    s.PickCategory(0);
    s.PickCategory(1);
    QCOMPARE(s.grid()->Cell(1, 3), QStringLiteral("7"));
    QCOMPARE(s.grid()->CurrentRow(), 1);
    QCOMPARE(s.grid()->TopRow(), 1);
    TypeIntoCell(s.grid(), 4, QStringLiteral("5"));
    const SaveImage beforeRepick = s.w.frm->image();
    s.PickCategory(1);
    QCOMPARE(s.grid()->Cell(1, 4), QStringLiteral("5"));
    QVERIFY(s.w.frm->image() == beforeRepick);
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    std::vector<std::uint32_t> heads = ReadCounts(image.Slot(0), 1);
    heads[2] = 7;
    heads[3] = 5;
    WriteCounts(expected.Slot(0), 1, heads);
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  // The grid's rows follow the category: its names, one per count.
  void categoryRows_data() {
    QTest::addColumn<int>("category");
    for (int c = 0; c < 7; ++c) QTest::newRow(kCategories[static_cast<std::size_t>(c)].label) << c;
  }
  void categoryRows() {
    QFETCH(int, category);
    const InventoryCategory& cat = kCategories[static_cast<std::size_t>(category)];
    SaveImage image = SettledImage(57);
    Session s(image);
    s.PickCategory(category == 0 ? 6 : 0);
    s.PickCategory(category);
    QCOMPARE(s.grid()->RowCount(), static_cast<int>(cat.list.length) + 1);
    QCOMPARE(s.grid()->Cell(0, 1), QStringLiteral(" ") + QString::fromStdString(EquipmentName(static_cast<int>(cat.firstName))));
    QCOMPARE(s.grid()->Cell(0, s.grid()->RowCount() - 1),
             QStringLiteral(" ") +
                 QString::fromStdString(EquipmentName(static_cast<int>(cat.firstName + cat.list.length - 1))));
    QCOMPARE(s.ShownCounts(), ReadCounts(image.Slot(0), static_cast<std::size_t>(category)));
  }

  // --- Money, play time, action count ---------------------------------------------------------

  void storedProgressValues_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<uint>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("saved");
    QTest::newRow("hours 120") << 1 << 120u << "99" << 99u;
    QTest::newRow("hours 99") << 1 << 99u << "99" << 99u;
    QTest::newRow("minutes 75") << 2 << 75u << "59" << 59u;
    QTest::newRow("money 2,100,000,000") << 0 << 2100000000u << "2100000000" << 2100000000u;
    QTest::newRow("money 2,100,000,001") << 0 << 2100000001u << "2100000000" << 2100000000u;
    QTest::newRow("money 4,294,967,295") << 0 << 4294967295u << "2100000000" << 2100000000u;
    QTest::newRow("action count 255") << 3 << 255u << "255" << 255u;
    QTest::newRow("action count 0") << 3 << 0u << "0" << 0u;
  }
  void storedProgressValues() {
    QFETCH(int, tag);
    QFETCH(uint, stored);
    QFETCH(QString, shown);
    QFETCH(uint, saved);
    const auto write = [tag](SlotSpan slot, std::uint32_t value) {
      switch (tag) {
        case 0: WriteMoney(slot, value); break;
        case 1: WriteHours(slot, value); break;
        case 2: WriteMinutes(slot, value); break;
        default: WriteActions(slot, value); break;
      }
    };
    SaveImage image = SettledImage(58);
    write(image.Slot(0), stored);
    UpdateSlotCrc(image.Slot(0));
    Session s(image);
    QCOMPARE(s.box(tag)->text(), shown);
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    write(expected.Slot(0), saved);
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  void typedProgressValues() {
    SaveImage image = SettledImage(59);
    Session s(image);
    TypeIntoBox(s.box(0), QStringLiteral("123456789"));
    TypeIntoBox(s.box(1), QStringLiteral("12"));
    TypeIntoBox(s.box(2), QStringLiteral("34"));
    TypeIntoBox(s.box(3), QStringLiteral("999"));
    QCOMPARE(s.box(3)->text(), QStringLiteral("255"));
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    WriteMoney(expected.Slot(0), 123456789);
    WriteHours(expected.Slot(0), 12);
    WriteMinutes(expected.Slot(0), 34);
    WriteActions(expected.Slot(0), 255);
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  // --- Party ---------------------------------------------------------------------------------

  // Whatever order the game left, the list is saved as the joined characters
  // in ascending order and 31 in every other place.
  void partyLists_data() {
    QTest::addColumn<QString>("stored");   // leading places; the rest 31
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("saved");    // leading places; the rest 31
    QTest::newRow("5, 0, 3") << "5 0 3" << "0 3 5" << "0 3 5";
    QTest::newRow("a character twice") << "4 4 2 4" << "2 4" << "2 4";
    QTest::newRow("21 to 30 name nobody") << "21 7 30 25 31 26" << "7" << "7";
    QTest::newRow("everybody, backwards")
        << "20 19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 0"
        << "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"
        << "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20";
    QTest::newRow("nobody") << "" << "" << "";
  }
  void partyLists() {
    QFETCH(QString, stored);
    QFETCH(QString, checked);
    QFETCH(QString, saved);
    const SaveImage image = WithParty(SettledImage(60), PartyPlaces(stored));
    Session s(image);
    QCOMPARE(s.Checked(), checked);
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    WritePackedList(expected.Slot(0), kPartyList, PartyPlaces(saved));
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
  }

  // F12 unticks everybody: with the list's words zero before, the saved
  // bytes are 31 in every place and the foreign bits still zero. F11 ticks
  // everybody.
  void partyKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("bytes");  // slot bytes 568..581 after saving
    QTest::newRow("F12") << int{Qt::Key_F12} << QByteArray::fromHex("FFFFFF3FFFFFFF3FFFFFFF3FFF7F");
    QTest::newRow("F11") << int{Qt::Key_F11} << QByteArray();
  }
  void partyKeys() {
    QFETCH(int, key);
    QFETCH(QByteArray, bytes);
    SaveImage image = SettledImage(61);
    std::fill_n(image.Slot(0).begin() + kPartyOffset, 16, std::uint8_t{0});
    UpdateSlotCrc(image.Slot(0));
    Session s(image);
    QCOMPARE(s.Checked(), QStringLiteral("0"));  // 21 places naming character 0
    s.members()->setFocus();
    QTest::keyClick(s.members(), static_cast<Qt::Key>(key));
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    PartyMembers members{};
    if (key == Qt::Key_F11) members.fill(true);
    WriteParty(expected.Slot(0), members);
    CheckFile(s.save, s.save.AfterSaving(expected, 0));
    if (!bytes.isEmpty()) {
      const Bytes written = s.save.Read();
      const auto at = static_cast<std::ptrdiff_t>(SlotFileOffset(0, 0) + kPartyOffset);
      QCOMPARE(QByteArray(reinterpret_cast<const char*>(written.data()) + at, bytes.size()), bytes);
    }
  }

  void partyKeysNeedAFile() {
    Window w;
    w.ShowActive();
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    auto* members = w.get<QListWidget>("clstMember");
    members->item(2)->setCheckState(Qt::Checked);
    members->setFocus();
    for (Qt::Key key : {Qt::Key_F11, Qt::Key_F12}) {
      QTest::keyClick(members, key);
      for (int i = 0; i < members->count(); ++i)
        QCOMPARE(members->item(i)->checkState(), i == 2 ? Qt::Checked : Qt::Unchecked);
    }
  }

  // --- Completion commands ----------------------------------------------------------------------

  // A block checksum that is stale in the file shows whether the block was
  // written: only the first three commands write it.
  void completionCommands_data() {
    QTest::addColumn<QString>("clicks");  // menuEvent numbers, in click order
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("applied");
    QTest::newRow("checked and unchecked") << "1 1 4 4 2 2" << 1 << "";
    QTest::newRow("スキルデータ全表示 only") << "4" << 2 << "4";
    QTest::newRow("unit data in slot 2") << "1" << 2 << "1";
    QTest::newRow("event data, costume data checked twice") << "3 2 2 2" << 1 << "2 3";
  }
  void completionCommands() {
    QFETCH(QString, clicks);
    QFETCH(int, slot);
    QFETCH(QString, applied);
    const std::size_t si = static_cast<std::size_t>(slot - 1);
    SaveImage image = SettledImage(62);
    image.common[kCommonCrcOffset] ^= 0x77;
    Session s(image);
    if (slot == 2) Trigger(s.w, "menuSelSav2");
    for (const QString& n : clicks.split(u' ', Qt::SkipEmptyParts))
      Trigger(s.w, Name("menuEvent", n.toInt()).constData());
    QVERIFY(SaveAnsweringYes(s.w));

    SaveImage expected = image;
    CompletionFlags flags;
    flags.units = applied.contains(u'1');
    flags.costumes = applied.contains(u'2');
    flags.events = applied.contains(u'3');
    flags.skills = applied.contains(u'4');
    ApplyCompletionFlags(expected, si, flags);
    CheckFile(s.save, s.save.AfterSaving(expected, si, flags.TouchesCommonBlock()));
  }

  // The marks stay after a save, so the next save writes the same again;
  // unchecking later restores nothing an earlier save set.
  void completionAcrossSaves() {
    SaveImage image = SettledImage(63);
    Session s(image);
    Trigger(s.w, "menuEvent2");
    QVERIFY(SaveAnsweringYes(s.w));
    SaveImage expected = image;
    CompletionFlags flags;
    flags.costumes = true;
    ApplyCompletionFlags(expected, 0, flags);
    const Bytes first = s.save.AfterSaving(expected, 0, true);
    CheckFile(s.save, first);
    QVERIFY(s.w.get<QAction>("menuEvent2")->isChecked());
    QVERIFY(SaveAnsweringYes(s.w));
    CheckFile(s.save, first);
    Trigger(s.w, "menuEvent2");
    QVERIFY(SaveAnsweringYes(s.w));
    CheckFile(s.save, first);
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::ItemEditorTest)
#include "item_editor_test.moc"
