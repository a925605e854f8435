#pragma once
// What the editor tests share: a save on disk built by the core, the file the
// editor must leave after saving, and a user's hands on the window (picking
// list entries, typing into cells and boxes, menu commands, the save
// question answered Yes).

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>

#include "controls/value_grid.h"
#include "fields/hero_name.h"
#include "fields/progress.h"
#include "fixtures.h"
#include "format/file_layout.h"
#include "format/save_image.h"
#include "window_fixture.h"

namespace kestrow::gui::test {

using kestrow::test::Bytes;
using kestrow::test::DiffRanges;

// Brings a slot into the form the editors leave it in when nothing is edited:
// the boxes cap money and play time, the name is written back from its
// indices, and the party list is stored in ascending order. Everything else
// an untouched editor writes back exactly as read.
inline void SettleSlot(SlotSpan slot) {
  for (const ScalarField& f : kScalarFields)
    WriteScalar(slot, f.scalar, std::min(ReadScalar(slot, f.scalar), f.maxTyped));
  WriteHeroName(slot, ReadHeroName(slot));
  WriteParty(slot, ReadParty(slot));
}

// A noise image (every byte no editor should touch holds something) whose
// slots are settled, with valid checksums: saving it without an edit
// writes back the same bytes.
inline SaveImage SettledImage(std::uint32_t seed, bool slot1Present = true, bool slot2Present = true) {
  SaveImage image = kestrow::test::MakeImage(seed, slot1Present, slot2Present);
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    SettleSlot(image.Slot(s));
    UpdateSlotCrc(image.Slot(s));
  }
  return image;
}

// A save file in a directory of its own.
struct SaveOnDisk {
  explicit SaveOnDisk(const SaveImage& original, const std::string& name = "game.sav", std::size_t size = 8192,
                      std::size_t imageOffset = 0)
      : image(original),
        path(dir / name),
        offset(imageOffset),
        bytes(kestrow::test::MakeFileBytes(original, size, imageOffset)) {
    kestrow::test::WriteFile(path, bytes);
  }

  // The file as it must be after slot `slot` of `edited` was saved: that slot
  // with a fresh checksum, and the common block with a fresh one when it is
  // written too; every other byte as it was.
  Bytes AfterSaving(SaveImage edited, std::size_t slot, bool common = false) const {
    UpdateSlotCrc(edited.Slot(slot));
    Bytes after = bytes;
    const auto slotAt = static_cast<std::ptrdiff_t>(SlotFileOffset(offset, slot));
    std::copy(edited.Slot(slot).begin(), edited.Slot(slot).end(), after.begin() + slotAt);
    if (common) {
      UpdateBlockCrc(edited.Common());
      std::copy(edited.common.begin(), edited.common.end(),
                after.begin() + static_cast<std::ptrdiff_t>(CommonFileOffset(offset)));
    }
    return after;
  }

  Bytes Read() const { return kestrow::test::ReadFile(path); }

  kestrow::test::TempDir dir;
  SaveImage image;
  std::filesystem::path path;
  std::size_t offset;
  Bytes bytes;
};

// The saved file compared with what it must hold, naming the byte ranges
// that differ.
inline void CheckFile(const SaveOnDisk& save, const Bytes& expected) {
  const Bytes written = save.Read();
  QVERIFY2(written == expected, DiffRanges(written, expected).c_str());
}

inline QString PathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// "ファイルを開く(&O)..." and the file chosen in the dialog.
inline void OpenFile(Window& w, const SaveOnDisk& save) {
  w.prompts.files.push_back(PathText(save.path));
  w.get<QAction>("menuOpen")->trigger();
}

// "データ保存(&S)" answered Yes; true when nothing was reported.
inline bool SaveAnsweringYes(Window& w) {
  const std::size_t reports = w.prompts.reports.size();
  w.prompts.answers.push_back(true);
  w.get<QAction>("menuSave")->trigger();
  return w.prompts.reports.size() == reports;
}

// A shown window with a save open in it, on page `page` (0: characters,
// 1: items and the rest). The editor tests' sessions build on it.
struct OpenWindow {
  explicit OpenWindow(const SaveImage& image, int page = 0) : save(image) {
    w.ShowActive();
    OpenFile(w, save);
    if (page != 0) w.get<QTabWidget>("pgCtrl")->setCurrentIndex(page);
  }

  SaveOnDisk save;
  Window w;
};

inline void Trigger(Window& w, const char* action) { w.get<QAction>(action)->trigger(); }

inline QByteArray Name(const char* prefix, int number) { return prefix + QByteArray::number(number); }

// Picks entry `index` from a drop-down list with the mouse: the popup opens,
// the entry is scrolled into view and clicked, and the list takes the focus
// as a click does.
inline void Pick(QComboBox* combo, int index) {
  QVERIFY2(combo->isEnabled(), qPrintable(combo->objectName()));
  combo->setFocus(Qt::MouseFocusReason);
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  QVERIFY(QTest::qWaitForWindowExposed(view->window()));
  const QModelIndex entry = view->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
  view->scrollTo(entry);
  const QPoint at = view->visualRect(entry).center();
  QTest::mouseMove(view->viewport(), at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTRY_VERIFY(!view->window()->isVisible());
  QCOMPARE(combo->currentIndex(), index);
}

inline void Pick(Window& w, const char* combo, int index) { Pick(w.get<QComboBox>(combo), index); }

// Types into whichever control has the focus, as a user would: Tab and
// Backspace as keys, Latin-1 characters as key presses, and everything else
// (kana, kanji, half-width katakana) as an input method's committed text,
// which is how such characters reach an edit box.
inline void Type(const QString& keys) {
  for (const char32_t c : keys.toUcs4()) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    if (c == U'\t') {
      QTest::keyClick(target, Qt::Key_Tab);
    } else if (c == U'\b') {
      QTest::keyClick(target, Qt::Key_Backspace);
    } else if (c < 0x80) {
      QTest::keyClick(target, static_cast<char>(c));
    } else {
      QInputMethodEvent event;
      event.setCommitString(QString::fromUcs4(&c, 1));
      QApplication::sendEvent(target, &event);
    }
  }
}

// Clicks the value cell of `row` and types over it. The editor stays open:
// whatever comes next (a command, a click elsewhere) has to close it.
inline void TypeIntoCell(ValueGrid* grid, int row, const QString& digits) {
  const QModelIndex cell = grid->model()->index(row - 1, 1);
  grid->scrollTo(cell);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
  QCOMPARE(grid->CurrentRow(), row);
  QTest::keyClick(grid, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor && grid->isAncestorOf(editor));
  editor->selectAll();
  Type(digits);
}

// Replaces a numeric entry box's text as a user would: select all, type.
inline void TypeIntoBox(QLineEdit* box, const QString& digits) {
  box->setFocus(Qt::MouseFocusReason);
  box->selectAll();
  if (digits.isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
  Type(digits);
}

}  // namespace kestrow::gui::test
