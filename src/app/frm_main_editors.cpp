// The editors' Show and Commit operations and their handlers. The window
// calls them in a fixed order (open: the three Shows; slot switch: the three
// Commits into the slot being left, then the Shows; save: the Commits, then
// the completion flags), so filling them in changes nothing else.
#include "app/frm_main.h"

namespace kestrow::gui {

void TFrmMain::ShowCharacter() {}
void TFrmMain::CommitCharacter() {}
void TFrmMain::ShowInventory() {}
void TFrmMain::CommitInventory() {}
void TFrmMain::ShowProgress() {}
void TFrmMain::CommitProgress() {}

void TFrmMain::cmbCharaClick() {}
void TFrmMain::cmbItemSetClick() {}
void TFrmMain::btnSetStatusClick(int) {}
// The radio buttons are enabled exactly while the box is ticked.
void TFrmMain::chkSkilSetClick() { UpdateEnabledStates(); }
void TFrmMain::btnRenameClick() {}
void TFrmMain::btnSetItemClick() {}
void TFrmMain::clstMemberKeyDown(int) {}
void TFrmMain::menuUndoClick() {}
void TFrmMain::menuCopyClick() {}
void TFrmMain::menuPasteClick() {}
void TFrmMain::menuEventClick() {}

}  // namespace kestrow::gui
