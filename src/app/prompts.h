#pragma once
// Everything the window asks of the user or tells the user goes through this
// interface, so that tests can answer instead of a person.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <vector>

#include "storage/version_store.h"

class QWidget;

namespace kestrow::gui {

class Prompts {
 public:
  enum class Icon { Information, Question, Warning, Critical };

  virtual ~Prompts() = default;
  // The window the boxes belong to; called once it exists.
  virtual void AttachTo(QWidget* window) { (void)window; }
  // A message box with an OK button.
  virtual void Report(const QString& caption, const QString& text, Icon icon) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
  // The open dialog; nothing when the user cancels.
  virtual std::optional<QString> ChooseOpenFile() = 0;
  // A question with buttons of its own; the index of the button chosen.
  // Enter takes defaultButton, and so do Escape and the close box: the safe
  // answer must be the one a hurried key press gives.
  virtual int Ask(const QString& caption, const QString& text, const QStringList& buttons, int defaultButton,
                  Icon icon) = 0;
  // The restore dialog: the index of the version to put back, or nothing.
  virtual std::optional<std::size_t> ChooseVersion(const QString& fileName,
                                                   const std::vector<KeptVersion>& versions) = 0;
};

// The description shown, and the patterns that choose the files.
QString SaveFilterDescription();
QStringList SaveFilterPatterns();
// Whether the open dialog lists a file of this name. The letter case does not
// matter, as the game's own tools write SAVE.SAV as readily as game.sav.
bool MatchesSaveFilter(const QString& fileName);

// The box that shows an exception no handler caught, captioned with the
// editor's title, over `parent` (may be null).
void ShowExceptionBox(QWidget* parent, const QString& text);

// Real message boxes and the real open dialog.
class DialogPrompts : public Prompts {
 public:
  void AttachTo(QWidget* window) override { window_ = window; }
  void Report(const QString& caption, const QString& text, Icon icon) override;
  bool AskYesNo(const QString& caption, const QString& text) override;
  std::optional<QString> ChooseOpenFile() override;
  int Ask(const QString& caption, const QString& text, const QStringList& buttons, int defaultButton,
          Icon icon) override;
  std::optional<std::size_t> ChooseVersion(const QString& fileName, const std::vector<KeptVersion>& versions) override;

 private:
  QWidget* window_ = nullptr;
};

}  // namespace kestrow::gui
