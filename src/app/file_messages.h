#pragma once
// The window's words for what the core reports about a file, in one place:
// the core gives codes and the system's detail, this turns them into the
// messages the user reads (the table of texts in texts/window_texts.h).

#include <QString>

#include "storage/save_file.h"
#include "storage/save_guard.h"

namespace kestrow::gui {

// The message for a problem, with the system's reason on a line below where
// it helps the user; the fixed texts of an unsupported file stand alone.
QString ProblemText(const FileProblem& problem, FileChange change = FileChange::None);

// A save or restore that failed: what failed, the reason, in what state the
// file is and, when it may be damaged, which kept version brings it back.
QString SaveFailureText(const SaveOutcome& outcome);

// The parts of a save a change names ("セーブ2、共通データ").
QString RegionsText(unsigned regions);

}  // namespace kestrow::gui
