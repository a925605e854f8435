#pragma once
// The change rule shared by the window's five numeric entry boxes: every text
// becomes a plain number no larger than the box's maximum. The rule and the
// boxes' maxima are the core's (fields/entry_rules.h); this is its QString face.

#include <QString>
#include <cstddef>

#include "fields/entry_rules.h"

namespace kestrow::gui {

// The text the box shows after its change rule has run on `text`.
QString EntryBoxText(int tag, const QString& text, std::size_t category);

}  // namespace kestrow::gui
