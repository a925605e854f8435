#pragma once
// How the window reads numbers from its texts: the core's rule (a signed
// 32-bit decimal, or 0 when the text is empty or no such number), for QString.

#include <QString>
#include <cstdint>

#include "fields/entry_rules.h"

namespace kestrow::gui {

std::int32_t TextToInt(const QString& text);

}  // namespace kestrow::gui
