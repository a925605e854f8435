#include "controls/edit_keys.h"
#include "controls/qt_text.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>

namespace kestrow::gui {

namespace {

QKeySequence Pressed(const QKeyEvent& key) {
  return QKeySequence(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key.key())));
}

class HomeEditKeys : public QObject {
 public:
  HomeEditKeys(QLineEdit* edit, std::function<void()> paste)
      : QObject(edit), edit_(edit), paste_(std::move(paste)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_) return false;
    switch (event->type()) {
      case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsMenuShortcut(edit_->window(), *key)) return false;
        // Not overridden: the menu's shortcut runs when its command is enabled.
        key->ignore();
        return true;
      }
      case QEvent::KeyPress: {
        // A menu key arrives here only when its command is disabled.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsMenuShortcut(edit_->window(), *key) || IsForeignEditKey(*key)) {
          key->accept();
          return true;
        }
        if (key->matches(QKeySequence::Paste) && !edit_->isReadOnly()) {
          Paste();
          key->accept();
          return true;
        }
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
      case QEvent::ContextMenu: ShowContextMenu(*static_cast<QContextMenuEvent*>(event)); return true;
      default: return false;
    }
  }

 private:
  // The home platform's edit menu: one undo and no redo, the clipboard,
  // delete and select all. The actions carry the names Qt gives its own.
  void ShowContextMenu(const QContextMenuEvent& event) {
    auto* menu = new QMenu(edit_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !edit_->isReadOnly();
    const bool selected = edit_->hasSelectedText();
    const auto add = [menu](const char* name, const QString& text, bool enabled, auto slot) {
      QAction* action = menu->addAction(text);
      action->setObjectName(QString::fromLatin1(name));
      action->setEnabled(enabled);
      QObject::connect(action, &QAction::triggered, menu, slot);
    };
    add("edit-undo", Text(texts::kEditUndo), editable && edit_->isUndoAvailable(), [this] { edit_->undo(); });
    menu->addSeparator();
    add("edit-cut", Text(texts::kEditCut), editable && selected, [this] { edit_->cut(); });
    add("edit-copy", Text(texts::kEditCopy), selected, [this] { edit_->copy(); });
    add("edit-paste", Text(texts::kEditPaste),
        editable && !ClipboardLine().isEmpty(), [this] { Paste(); });
    add("edit-delete", Text(texts::kEditDelete), editable && selected, [this] { edit_->del(); });
    menu->addSeparator();
    add("select-all", Text(texts::kEditSelectAll),
        !edit_->text().isEmpty() && edit_->selectedText() != edit_->text(), [this] { edit_->selectAll(); });
    menu->popup(event.globalPos());
  }

  void Paste() {
    if (paste_)
      paste_();
    else
      PasteLine(edit_);
  }

  QLineEdit* edit_;
  std::function<void()> paste_;
};

}  // namespace

QString ClipboardLine() {
  QString text = QGuiApplication::clipboard()->text();
  const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
  if (end >= 0) text.truncate(end);
  return text;
}

void PasteLine(QLineEdit* edit) {
  const QString line = ClipboardLine();
  // Qt's own paste would still delete the selection.
  if (!line.isEmpty()) edit->insert(line);
}

bool IsMenuShortcut(const QWidget* window, const QKeyEvent& key) {
  if (!window) return false;
  const QKeySequence pressed = Pressed(key);
  for (const QAction* action : window->findChildren<QAction*>())
    if (action->shortcuts().contains(pressed)) return true;
  return false;
}

bool IsForeignEditKey(const QKeyEvent& key) {
  for (const QKeySequence::StandardKey bound :
       {QKeySequence::DeleteCompleteLine, QKeySequence::DeleteEndOfLine, QKeySequence::DeleteStartOfWord,
        QKeySequence::Redo, QKeySequence::Deselect})
    if (key.matches(bound)) return true;
  // The same keys spelt out, whichever keyboard scheme the desktop asks for.
  static const QList<QKeySequence> foreign = {
      QKeySequence(Qt::CTRL | Qt::Key_U),         QKeySequence(Qt::CTRL | Qt::Key_K),
      QKeySequence(Qt::CTRL | Qt::Key_D),         QKeySequence(Qt::CTRL | Qt::Key_E),
      QKeySequence(Qt::CTRL | Qt::Key_Y),         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
      QKeySequence(Qt::CTRL | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), QKeySequence(Qt::Key_F14),
      QKeySequence(Qt::Key_F16),                  QKeySequence(Qt::Key_F18),
      QKeySequence(Qt::Key_F20),
  };
  return foreign.contains(Pressed(key));
}

void UseHomeEditKeys(QLineEdit* edit, std::function<void()> paste) {
  edit->installEventFilter(new HomeEditKeys(edit, std::move(paste)));
}

}  // namespace kestrow::gui
