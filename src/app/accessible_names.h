#pragma once
// Naming a control for screen readers after the label the user sees beside
// it. Without a name of its own, Qt names an unlabelled box after its group
// ("行動ステータス" for all four boxes of that group), a drop-down list by
// its current entry and a grid not at all.

#include <QLabel>
#include <QString>

namespace kestrow::gui {

// A label's words without the separator that follows them on the screen:
// "所持金額 : " names the money box 所持金額.
inline QString LabelWords(const QString& caption) {
  QString words = caption.trimmed();
  while (words.endsWith(QLatin1Char(':')) || words.endsWith(QChar(0xFF1A))) words = words.chopped(1).trimmed();
  return words;
}

// The label points at its control (its buddy: AT-SPI's "labelled by"
// relation, which is how a screen reader on Linux learns a drop-down list's
// label, Qt naming the list itself by its current entry there), and the
// control is named with the label's words.
inline void NameByLabel(QLabel* label, QWidget* control) {
  label->setBuddy(control);
  control->setAccessibleName(LabelWords(label->text()));
}

}  // namespace kestrow::gui
