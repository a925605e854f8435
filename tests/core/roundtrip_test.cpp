#include <gtest/gtest.h>

#include "fields/character_record.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fixtures.h"
#include "format/byte_order.h"

namespace kestrow {
namespace {

// Reading every field and list of a slot and writing the values back must
// leave every byte of the slot area and of the common block as it was, on any
// image. (The hero name and the party are rewritten in their canonical forms
// by design, so the party goes through its raw list here and the name is left
// to its own tests.)
TEST(RoundTrip, ReadingAndWritingBackEveryFieldChangesNothing) {
  for (std::uint32_t seed = 100; seed < 160; ++seed) {
    SaveImage image = test::MakeImage(seed);
    // Noise without valid checksums too: nothing here may look at them.
    const auto noise = test::NoiseBytes(kSlotAreaSize, seed * 3);
    std::copy(noise.begin(), noise.end(), image.slots.begin());
    const SaveImage before = image;
    for (std::size_t s = 0; s < kSlotCount; ++s) {
      auto slot = image.Slot(s);
      WriteMoney(slot, ReadMoney(slot));
      WriteHours(slot, ReadHours(slot));
      WriteMinutes(slot, ReadMinutes(slot));
      WriteActions(slot, ReadActions(slot));
      WritePackedList(slot, kPartyList, ReadPartyRaw(slot));
      for (std::size_t cat = 0; cat < kCategoryCount; ++cat) WriteCounts(slot, cat, ReadCounts(slot, cat));
      for (std::size_t c = 0; c < kCharacterCount; ++c) {
        auto record = CharacterRecord(slot, c);
        WriteStatuses(record, ReadStatuses(record));
        for (const auto& part : kEquipParts) {
          const std::uint8_t code = ReadEquipmentCode(record, part.part);
          WriteEquipmentCode(record, part.part,
                             CodeForListIndex(part.part, CodeToListIndex(part.part, code), code));
        }
      }
    }
    ASSERT_EQ(image, before) << "seed " << seed;
  }
}

}  // namespace
}  // namespace kestrow
