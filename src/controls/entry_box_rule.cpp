#include "controls/entry_box_rule.h"

namespace kestrow::gui {

QString EntryBoxText(int tag, const QString& text, std::size_t category) {
  return QString::number(EntryBoxValue(tag, text.toStdString(), category));
}

}  // namespace kestrow::gui
