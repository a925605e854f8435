#pragma once
// Answers the window's questions from a script and records what it showed.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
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
    if (onReport) onReport(reports.back());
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

  int Ask(const QString& caption, const QString& text, const QStringList& buttons, int defaultButton,
          Icon icon) override {
    choices.push_back({caption, text, icon, buttons, defaultButton});
    // What happens elsewhere while the question is open (another program writing the file).
    if (!whileAsked.empty()) {
      const std::function<void()> happen = std::move(whileAsked.front());
      whileAsked.pop_front();
      if (happen) happen();
    }
    if (onAsk) return onAsk(choices.back());
    if (buttonsChosen.empty()) return defaultButton;
    const int chosen = buttonsChosen.front();
    buttonsChosen.pop_front();
    return chosen;
  }
  std::optional<std::size_t> ChooseVersion(const QString& fileName,
                                           const std::vector<KeptVersion>& versions) override {
    versionLists.push_back({fileName, versions});
    // What happens elsewhere while the dialog is open (another program pruning the store).
    if (!whileChoosing.empty()) {
      const std::function<void()> happen = std::move(whileChoosing.front());
      whileChoosing.pop_front();
      if (happen) happen();
    }
    if (versionsChosen.empty()) return std::nullopt;
    const std::optional<std::size_t> chosen = versionsChosen.front();
    versionsChosen.pop_front();
    return chosen;
  }

  struct Choice {
    QString caption;
    QString text;
    Icon icon;
    QStringList buttons;
    int defaultButton;
  };
  struct VersionList {
    QString fileName;
    std::vector<KeptVersion> versions;
  };

  std::deque<bool> answers;                   // Yes = true
  std::deque<QString> files;                  // an empty name: Cancel
  std::vector<Shown> reports;
  std::vector<Shown> questions;
  std::deque<int> buttonsChosen;              // empty: the default button
  std::deque<std::function<void()>> whileAsked;  // run while the next Ask is open
  std::vector<Choice> choices;
  std::deque<std::optional<std::size_t>> versionsChosen;  // nothing: Cancel
  std::vector<VersionList> versionLists;
  std::deque<std::function<void()>> whileChoosing;  // run while the next restore dialog is open
  int fileChoices = 0;                        // times the open dialog was shown
  // When set: answers every Ask (the button's index) while it is shown, and
  // hears every Report, instead of the queues above.
  std::function<int(const Choice&)> onAsk;
  std::function<void(const Shown&)> onReport;
};

}  // namespace kestrow::gui::test
