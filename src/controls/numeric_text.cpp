#include "controls/numeric_text.h"

namespace kestrow::gui {

std::int32_t TextToInt(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : 0;
}

}  // namespace kestrow::gui

namespace kestrow::gui {

int DecimalDigits(std::uint32_t value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

}  // namespace kestrow::gui
