#include "controls/numeric_text.h"

namespace kestrow::gui {

std::int32_t TextToInt(const QString& text) { return ::kestrow::TextToInt(text.toStdString()); }

}  // namespace kestrow::gui
