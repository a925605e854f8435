#include "fields/completion.h"

#include <algorithm>

namespace kestrow {

void ApplyCompletionFlags(SaveImage& image, std::size_t slot, const CompletionFlags& flags) {
  auto set = [](auto region, std::size_t offset, std::size_t size) {
    std::fill_n(region.begin() + static_cast<std::ptrdiff_t>(offset), size, std::uint8_t{0xFF});
  };
  if (flags.units) set(image.Common(), kUnitFlagsOffset, kUnitFlagsSize);
  if (flags.costumes) set(image.Common(), kCostumeFlagsOffset, kCostumeFlagsSize);
  if (flags.events) set(image.Common(), kEventFlagsOffset, kEventFlagsSize);
  if (flags.skills) set(image.Slot(slot), kSkillDisplayOffset, kSkillDisplaySize);
}

}  // namespace kestrow
