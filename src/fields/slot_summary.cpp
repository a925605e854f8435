#include "fields/slot_summary.h"

#include "fields/hero_name.h"
#include "fields/progress.h"
#include "format/file_layout.h"
#include "format/save_image.h"

namespace kestrow {

std::array<SlotSummary, kSlotCount> SummarizeSave(std::string_view savePath, std::span<const std::uint8_t> bytes,
                                                  bool* isSave) {
  std::array<SlotSummary, kSlotCount> slots{};
  bool save = false;
  if (SizeQualifies(bytes.size())) {
    const std::size_t b = ImageOffsetFor(savePath, bytes.size());
    const SaveImage image = ImageFromFile(bytes, b);
    if (HeaderValid(image)) {
      for (std::size_t s = 0; s < kSlotCount; ++s) {
        const ConstSlotSpan slot = image.Slot(s);
        if (!SlotPresent(slot)) continue;
        save = true;
        slots[s] = SlotSummary{true, HeroNameText(ReadHeroName(slot)), ReadHours(slot), ReadMinutes(slot),
                               ReadMoney(slot)};
      }
    }
  }
  if (isSave) *isSave = save;
  return slots;
}

}  // namespace kestrow
