// What a screen reader calls each control of the main window: the words of
// the label beside it (accessible_names.h), or words of its own where the
// screen shows none.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/accessible_names.h"
#include "app/frm_main.h"
#include "controls/entry_box_rule.h"
#include "controls/myedit.h"
#include "controls/qt_text.h"
#include "controls/value_grid.h"
#include "texts/window_texts.h"

namespace kestrow::gui {

void TFrmMain::NameControlsForScreenReaders() {
  NameByLabel(lblChara, cmbChara);
  for (std::size_t p = 0; p < lblSoubi.size(); ++p) NameByLabel(lblSoubi[p], cmbSoubi[p]);
  NameByLabel(lblStatus[0], edtSt[kMoneyBox]);
  NameByLabel(lblStatus[1], edtSt[kHoursBox]);
  NameByLabel(lblStatus[3], editCharaName);
  NameByLabel(lblStatus[4], edtSt[kActionsBox]);
  NameByLabel(lblItemSet, cmbItemSet);
  // The colon between hours and minutes labels nothing; "個に" follows the
  // bulk box as the end of a sentence. Both boxes get words of their own.
  lblStatus[2]->setBuddy(edtSt[kMinutesBox]);
  edtSt[kMinutesBox]->setAccessibleName(Text(texts::kAccMinutes));
  lblStatus[5]->setBuddy(edtSt[kBulkCountBox]);
  edtSt[kBulkCountBox]->setAccessibleName(Text(texts::kAccBulkCount));
  btnRename->setAccessibleName(Text(texts::kAccRename));  // its caption is "..."
  // The party list is all its group holds: the group's title is its label.
  clstMember->setAccessibleName(grp5->title());
  sGrid1->setAccessibleName(Text(texts::kAccStatusGrid));
  sGrid2->setAccessibleName(Text(texts::kAccItemGrid));
}

}  // namespace kestrow::gui
