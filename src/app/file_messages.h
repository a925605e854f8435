#pragma once
// The window's words for what the core reports about a file, in one place:
// the core gives codes and the system's detail, this turns them into the
// messages the user reads (the table of texts in texts/window_texts.h).

#include <QString>
#include <cstdint>
#include <span>
#include <string>

#include "storage/save_file.h"
#include "storage/save_guard.h"

namespace kestrow::gui {

// The message for a problem, with the system's reason on a line below where
// it helps the user; the fixed texts of an unsupported file stand alone.
QString ProblemText(const FileProblem& problem, FileChange change = FileChange::None);

// The same for a file that could not be opened: another writer's lock is
// reported as keeping it from being read.
QString OpenProblemText(const FileProblem& problem);

// A save or restore that failed: what failed, the reason, in what state the
// file is and, when it may be damaged, which kept version brings it back.
QString SaveFailureText(const SaveOutcome& outcome);

// What a file's bytes hold, one line per slot ("セーブ1：リオ 12時間05分 所持金 500"),
// or that they hold no save: what a restore without keeping them throws away.
QString CurrentDataText(const std::string& savePath, std::span<const std::uint8_t> bytes);

// The parts of a save a change names ("セーブ2、共通データ").
QString RegionsText(unsigned regions);

}  // namespace kestrow::gui
