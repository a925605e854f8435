#pragma once
// A text of the shared table as a QString.

#include <QString>
#include <string_view>

#include "texts/window_texts.h"

namespace kestrow::gui {

inline QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kestrow::gui
