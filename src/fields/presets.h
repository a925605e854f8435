#pragma once
// The three status presets of the character tab: sixteen fixed values each,
// which fill the status grid (a preset stores nothing by itself).

#include "fields/character_record.h"

namespace kestrow {

// The values are the presets' buttons' Tags.
enum class StatusPreset { Recommended = 1, Minimum = 2, Maximum = 3 };
StatusValues PresetValues(StatusPreset preset);

}  // namespace kestrow
