// Whole sessions across both pages: many edits, a save, and a file that holds
// exactly those edits with fresh checksums; and edits carried across a slot
// switch into the slot they were made in.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include "controls/myedit.h"
#include "editor_fixtures.h"
#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"

namespace kestrow::gui::test {

namespace {

void RenameTo(Window& w, const QString& keys) {
  QTimer::singleShot(0, w.nameDialog.get(), [&w, keys] {
    if (QTest::qWaitFor([&w] { return QApplication::activeWindow() == w.nameDialog.get(); })) {
      Type(keys);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    if (w.nameDialog->isVisible()) w.nameDialog->reject();
  });
  QTest::mouseClick(w.get<QPushButton>("btnRename"), Qt::LeftButton);
  // A window manager gives the keyboard back to the window; offscreen has none.
  w.frm->activateWindow();
  QVERIFY(QTest::qWaitFor([&w] { return QApplication::activeWindow() == w.frm.get(); }));
}

}  // namespace

class EditingSessionTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  // Slot 2 of a prefixed .sav: copy character 2 onto 6, change its level and
  // weapon, learn all its skills, 99 of every item, a new hero name, money,
  // unit data and skill display complete.
  void everyEditorThenSave() {
    const SaveImage image = SettledImage(81);
    SaveOnDisk save(image, "game.sav", 8346, 154);
    Window w;
    w.ShowActive();
    OpenFile(w, save);
    Trigger(w, "menuSelSav2");

    Pick(w, "cmbChara", 2);
    Trigger(w, "menuCopy");
    Pick(w, "cmbChara", 6);
    Trigger(w, "menuPaste");
    TypeIntoCell(w.get<ValueGrid>("sGrid1"), 1, QStringLiteral("50"));
    Pick(w, "cmbSoubi1", 12);
    QTest::mouseClick(w.get<QCheckBox>("chkSkilSet"), Qt::LeftButton);
    QTest::mouseClick(w.get<QRadioButton>("optSkil2"), Qt::LeftButton);

    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    Pick(w, "cmbItemSet", 6);
    TypeIntoBox(w.get<TMyEdit>("edtSt4"), QStringLiteral("99"));
    QTest::mouseClick(w.get<QPushButton>("btnSetItem"), Qt::LeftButton);
    RenameTo(w, QStringLiteral("リナ"));
    TypeIntoBox(w.get<TMyEdit>("edtSt0"), QStringLiteral("5000"));
    Trigger(w, "menuEvent1");
    Trigger(w, "menuEvent4");
    QVERIFY(SaveAnsweringYes(w));

    SaveImage expected = image;
    SlotSpan slot = expected.Slot(1);
    const ConstRecordSpan from = CharacterRecord(image.Slot(1), 2);
    const RecordSpan to = CharacterRecord(slot, 6);
    StatusValues values = ReadStatuses(from);
    values[0] = 50;
    WriteStatuses(to, values);
    for (std::size_t p = 1; p < kEquipPartCount; ++p) {
      const EquipPart part = kEquipParts[p].part;
      WriteEquipmentCode(to, part, CodeForListIndex(part, CodeToListIndex(part, ReadEquipmentCode(from, part)),
                                                    ReadEquipmentCode(to, part)));
    }
    WriteEquipmentCode(to, EquipPart::Weapon, 12);
    ApplySkillOperation(SkillRecord(slot, 6), SkillOperation::LearnAll);
    WriteCounts(slot, 6, std::vector<std::uint32_t>(49, 99));
    WriteHeroName(slot, HeroName{CharToIndex("リ"), CharToIndex("ナ"), 0, 0, 0, 0});
    WriteMoney(slot, 5000);
    CompletionFlags flags;
    flags.units = true;
    flags.skills = true;
    ApplyCompletionFlags(expected, 1, flags);
    CheckFile(save, save.AfterSaving(expected, 1, true));
  }

  // Edits go into the slot they were made in when it is left, come back when
  // it is chosen again, and reach the file only with that slot's save.
  void slotSwitchCarriesEdits() {
    const SaveImage image = SettledImage(82);
    SaveOnDisk save(image);
    Window w;
    w.ShowActive();
    OpenFile(w, save);
    auto* status = w.get<ValueGrid>("sGrid1");
    auto* money = w.get<TMyEdit>("edtSt0");
    Pick(w, "cmbChara", 3);
    TypeIntoCell(status, 2, QStringLiteral("11"));
    w.get<QTabWidget>("pgCtrl")->setCurrentIndex(1);
    TypeIntoBox(money, QStringLiteral("111"));
    Pick(w, "cmbItemSet", 2);
    TypeIntoCell(w.get<ValueGrid>("sGrid2"), 1, QStringLiteral("1"));

    Trigger(w, "menuSelSav2");
    // The same character and category, from slot 2.
    QCOMPARE(status->Cell(1, 2), QString::number(ReadStatus(CharacterRecord(image.Slot(1), 3), Status::Exp)));
    QCOMPARE(money->text(), QString::number(ReadMoney(image.Slot(1))));
    QCOMPARE(w.get<ValueGrid>("sGrid2")->Cell(1, 1), QString::number(ReadCounts(image.Slot(1), 2)[0]));
    TypeIntoBox(money, QStringLiteral("222"));

    Trigger(w, "menuSelSav1");
    QCOMPARE(status->Cell(1, 2), QStringLiteral("11"));
    QCOMPARE(money->text(), QStringLiteral("111"));
    QCOMPARE(w.get<ValueGrid>("sGrid2")->Cell(1, 1), QStringLiteral("1"));
    QVERIFY(SaveAnsweringYes(w));

    SaveImage expected = image;
    WriteStatus(CharacterRecord(expected.Slot(0), 3), Status::Exp, 11);
    WriteMoney(expected.Slot(0), 111);
    std::vector<std::uint32_t> bodies = ReadCounts(image.Slot(0), 2);
    bodies[0] = 1;
    WriteCounts(expected.Slot(0), 2, bodies);
    const Bytes slot1Saved = save.AfterSaving(expected, 0);
    CheckFile(save, slot1Saved);

    Trigger(w, "menuSelSav2");
    QVERIFY(SaveAnsweringYes(w));
    WriteMoney(expected.Slot(1), 222);
    Bytes slot2Saved = slot1Saved;
    UpdateSlotCrc(expected.Slot(1));
    std::copy(expected.Slot(1).begin(), expected.Slot(1).end(),
              slot2Saved.begin() + static_cast<std::ptrdiff_t>(SlotFileOffset(0, 1)));
    CheckFile(save, slot2Saved);
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::EditingSessionTest)
#include "editing_session_test.moc"
