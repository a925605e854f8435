// TFrmName, the rename dialog.
#include "app/rename_dialog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QValidator>
#include <string>

#include "app/accessible_names.h"
#include "app/appearance.h"
#include "controls/edit_keys.h"
#include "controls/myedit.h"
#include "controls/numeric_text.h"
#include "controls/qt_text.h"
#include "fields/full_width.h"
#include "fields/name_table.h"
#include "fields/name_text.h"

namespace kestrow::gui {

namespace {

// Length in UTF-16 units of the character that ends at `pos`.
int CharBefore(const QString& text, int pos) {
  if (pos >= 2 && text[pos - 1].isLowSurrogate() && text[pos - 2].isHighSurrogate()) return 2;
  return 1;
}

// Keeps the text within the byte limit by cutting what was just typed or
// pasted (it ends at the cursor), from its end, so the text around the
// insertion stays. Text the program sets carries the cursor at its end and
// so loses its tail.
class ShiftJisLimitValidator : public QValidator {
 public:
  ShiftJisLimitValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}

  State validate(QString& input, int& pos) const override {
    int bytes = ShiftJisLength(input.toStdString());
    while (bytes > limit_ && pos > 0) {
      const int n = CharBefore(input, pos);
      bytes -= ShiftJisLength(input.mid(pos - n, n).toStdString());
      input.remove(pos - n, n);
      pos -= n;
    }
    while (bytes > limit_) {
      const int n = CharBefore(input, static_cast<int>(input.size()));
      bytes -= ShiftJisLength(input.right(n).toStdString());
      input.chop(n);
    }
    return Acceptable;
  }

 private:
  int limit_;
};

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The boxes mirror each other only when the focus moves to another control
// of the dialog, not when another window or a context menu takes it.
bool LeavesControl(const QFocusEvent* event) {
  return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

QString IndexText(int index) {
  const std::string_view c = IndexToChar(index);
  return QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
}

// Sets a text only when it differs, so the cursor of an unchanged box stays
// where it is and no change is signalled.
void SetTextIfChanged(QLineEdit* edit, const QString& text) {
  if (edit->text() != text) edit->setText(text);
}

}  // namespace

TFrmName::TFrmName(QWidget* parent) : QDialog(parent) {
  CreateWidgets();
  ConnectWidgets();
}

void TFrmName::CreateWidgets() {
  setWindowTitle(Text(texts::kRenameCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(282, 129);
  QFont font;
  font.setFamilies(JapaneseFamilies());
  font.setPixelSize(12);
  setFont(font);

  const auto label = [this](const char* name, const QString& caption, QRect place) {
    auto* l = new QLabel(caption, this);
    l->setObjectName(QString::fromLatin1(name));
    // Sized to their text, as auto-sized labels are: the places were laid out
    // for a slightly narrower font than the fallbacks here.
    l->setGeometry(QRect(place.topLeft(), l->sizeHint().expandedTo(place.size())));
    return l;
  };
  lblNm1_ = label("lblNm1", Text(texts::kLblNm1), {14, 16, 230, 12});
  lblNm2_ = label("lblNm2", Text(texts::kLblNm2), {14, 40, 30, 12});
  lblNm3_ = label("lblNm3", Text(texts::kLblNm3), {14, 64, 32, 12});

  // The input method stays available here, for typing kana; Qt cannot ask
  // it for hiragana mode.
  editSetName_ = new QLineEdit(this);
  editSetName_->setObjectName(QStringLiteral("editSetName"));
  editSetName_->setGeometry(52, 36, 139, 20);
  editSetName_->setValidator(new ShiftJisLimitValidator(kNameTextByteLimit, editSetName_));
  UseHomeEditKeys(editSetName_);

  for (int p = 0; p < kHeroNameLength; ++p) {
    auto* box = new TMyEdit(this);
    box->setObjectName(QStringLiteral("editNmCode%1").arg(p + 1));
    box->setGeometry(52 + 35 * p, 59, 34, 20);
    box->setTypingLimit(3);
    box->setText(QStringLiteral("0"));
    editNmCode_[static_cast<std::size_t>(p)] = box;
  }
  // For screen readers: the name box by its label, the code boxes as
  // "Code 1" to "Code 6", the label's word and their place.
  NameByLabel(lblNm2_, editSetName_);
  lblNm3_->setBuddy(editNmCode_[0]);
  for (int p = 0; p < kHeroNameLength; ++p)
    editNmCode_[static_cast<std::size_t>(p)]->setAccessibleName(LabelWords(lblNm3_->text()) + QLatin1Char(' ') +
                                                                 QString::number(p + 1));

  const auto button = [this](const char* name, const QString& caption, QRect place) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    // No default button: Enter belongs to the boxes' own handlers.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };
  btnNameOk_ = button("btnNameOk", Text(texts::kOk), {48, 93, 90, 21});
  btnNameNo_ = button("btnNameNo", Text(texts::kCancel), {145, 93, 90, 21});

  QWidget* previous = editSetName_;
  for (TMyEdit* box : editNmCode_) {
    setTabOrder(previous, box);
    previous = box;
  }
  setTabOrder(previous, btnNameOk_);
  setTabOrder(btnNameOk_, btnNameNo_);
}

void TFrmName::ConnectWidgets() {
  editSetName_->installEventFilter(this);
  for (TMyEdit* box : editNmCode_) {
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, [this, box] { editNmCodeChange(box); });
    connect(box, &TMyEdit::doubleClicked, this, [this, box] { editNmCodeDblClick(box); });
  }
  btnNameOk_->installEventFilter(this);
  btnNameNo_->installEventFilter(this);
  connect(btnNameOk_, &QPushButton::clicked, this, &TFrmName::btnNameOkClick);
  connect(btnNameNo_, &QPushButton::clicked, this, &TFrmName::btnNameNoClick);
}

void TFrmName::load(const kestrow::HeroName& indices, const QString& nameBoxText) {
  shownIndices_ = indices;
  shownText_ = nameBoxText;
}

void TFrmName::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

bool TFrmName::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // An Enter the handlers take is swallowed whole, so neither the box nor
    // the dialog's default-button logic sees it.
    if (watched == editSetName_) return editSetNameKeyDown(key);
    if (codeBoxIndex(watched) >= 0) return editNmCodeKeyDown(key);
    // Enter on a focused button presses it, as Space does.
    if ((watched == btnNameOk_ || watched == btnNameNo_) && IsEnter(key)) {
      static_cast<QPushButton*>(watched)->click();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut && LeavesControl(static_cast<QFocusEvent*>(event))) {
    if (watched == editSetName_) editSetNameExit();
    if (codeBoxIndex(watched) >= 0) editNmCodeExit();
  }
  return QDialog::eventFilter(watched, event);
}

int TFrmName::codeBoxIndex(const QObject* object) const {
  for (int p = 0; p < kHeroNameLength; ++p) {
    if (editNmCode_[static_cast<std::size_t>(p)] == object) return p;
  }
  return -1;
}

void TFrmName::FormShow() {
  for (int p = 0; p < kHeroNameLength; ++p) {
    editNmCode_[static_cast<std::size_t>(p)]->setText(QString::number(shownIndices_[static_cast<std::size_t>(p)]));
  }
  editSetName_->setText(shownText_);
  editSetName_->setFocus(Qt::OtherFocusReason);
  editSetName_->selectAll();
}

bool TFrmName::editSetNameKeyDown(int key) {
  if (!IsEnter(key)) return false;
  NameTextToIndices();
  IndicesToNameText();
  CommitName();
  return true;
}

void TFrmName::editSetNameExit() {
  NameTextToIndices();
  IndicesToNameText();
}

void TFrmName::editNmCodeChange(TMyEdit* box) {
  const int value = NameCodeValue(box->text().toStdString());
  SetTextIfChanged(box, QString::number(value));
  // A lone 0 is selected so that the next digit replaces it.
  if (value == 0) box->selectAll();
}

void TFrmName::editNmCodeDblClick(TMyEdit* box) { box->selectAll(); }

bool TFrmName::editNmCodeKeyDown(int key) {
  if (!IsEnter(key)) return false;
  // The boxes are what counts here: the text is rebuilt from them and not
  // read back.
  IndicesToNameText();
  CommitName();
  return true;
}

void TFrmName::editNmCodeExit() { IndicesToNameText(); }

void TFrmName::btnNameOkClick() { CommitName(); }

void TFrmName::btnNameNoClick() { reject(); }

void TFrmName::NameTextToIndices() {
  const HeroName indices = HeroNameFromText(editSetName_->text().toStdString());
  for (std::size_t p = 0; p < editNmCode_.size(); ++p) SetTextIfChanged(editNmCode_[p], QString::number(indices[p]));
}

void TFrmName::IndicesToNameText() {
  QString text;
  for (TMyEdit* box : editNmCode_) {
    const int index = TextToInt(box->text());
    if (index != 0) text += IndexText(index);
  }
  SetTextIfChanged(editSetName_, text);
}

void TFrmName::CommitName() {
  kestrow::HeroName indices{};
  for (std::size_t p = 0; p < editNmCode_.size(); ++p) indices[p] = TextToInt(editNmCode_[p]->text());
  Q_EMIT committed(indices, editSetName_->text());
  accept();
}

}  // namespace kestrow::gui
