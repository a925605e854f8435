#pragma once
// Answers the window's questions from a script and records what it showed.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "app/prompts.h"

namespace kestrow::gui::test {

class ScriptedPrompts : public Prompts {
 public:
  struct Shown {
    QString caption;
    QString text;
    Icon icon;
  };

  void Report(const QString& caption, const QString& text, Icon icon) override {
    reports.push_back({caption, text, icon});
  }
  bool AskYesNo(const QString& caption, const QString& text) override {
    questions.push_back({caption, text, Icon::Question});
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  std::optional<QString> ChooseOpenFile() override {
    ++fileChoices;
    if (files.empty()) return std::nullopt;
    const QString next = files.front();
    files.pop_front();
    if (next.isEmpty()) return std::nullopt;
    return next;
  }

  std::deque<bool> answers;                   // Yes = true
  std::deque<QString> files;                  // an empty name: Cancel
  std::vector<Shown> reports;
  std::vector<Shown> questions;
  int fileChoices = 0;                        // times the open dialog was shown
};

}  // namespace kestrow::gui::test
