#include "fields/presets.h"

namespace kestrow {

StatusValues PresetValues(StatusPreset preset) {
  switch (preset) {
    case StatusPreset::Minimum: {
      StatusValues values{};
      values.fill(1);
      return values;
    }
    case StatusPreset::Maximum: {
      StatusValues values{};
      for (std::size_t i = 0; i < kStatusCount; ++i) values[i] = kStatusFields[i].Max();
      return values;
    }
    case StatusPreset::Recommended:
      break;
  }
  // In grid row order: LV, EXP; the eight 10-bit values; MOV, JMP; SEXY..HEALTH.
  return {99, 99, 999, 999, 999, 999, 999, 999, 999, 999, 9, 9, 255, 255, 255, 255};
}

}  // namespace kestrow
