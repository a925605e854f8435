#pragma once
// How the window reads numbers from its texts: a signed 32-bit decimal, or 0
// when the text is empty or no such number.

#include <QString>
#include <cstdint>

namespace kestrow::gui {

std::int32_t TextToInt(const QString& text);

}  // namespace kestrow::gui

namespace kestrow::gui {

// Digits of the decimal form of value: how many a user needs to type it.
int DecimalDigits(std::uint32_t value);

}  // namespace kestrow::gui
