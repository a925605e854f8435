#include "format/file_placement.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "format/file_layout.h"

namespace kestrow {
namespace {


// A save written from memory must land where the desktop's in-place write
// puts it: the slot at B + 80 (+ 2272 for slot 2), the common block at B + 32.
TEST(FilePlacement, Pieces) {
  for (const std::size_t offset : {std::size_t{0}, kSavPrefixSize}) {
    SCOPED_TRACE(offset);
    const SaveImage image = test::MakeImage(5);
    const auto slot2 = SavePieces(image, offset, 1, false);
    ASSERT_EQ(slot2.size(), 1u);
    EXPECT_EQ(slot2[0].position, offset + 80 + 2272);
    EXPECT_EQ(slot2[0].bytes.size(), kSlotSize);
    EXPECT_EQ(slot2[0].bytes.data(), image.Slot(1).data());

    const auto withCommon = SavePieces(image, offset, 0, true);
    ASSERT_EQ(withCommon.size(), 2u);
    EXPECT_EQ(withCommon[0].position, offset + 32);
    EXPECT_EQ(withCommon[0].bytes.size(), kCommonSize);
    EXPECT_EQ(withCommon[1].position, offset + 80);
  }
}

TEST(FilePlacement, DifferingRegions) {
  const SaveImage a = test::MakeImage(2);
  EXPECT_EQ(DifferingRegions(a, a), 0u);
  SaveImage b = a;
  b.header[11] ^= 1;
  b.slots[kSlotSize + 5] ^= 1;
  EXPECT_EQ(DifferingRegions(a, b), kRegionHeader | kRegionSlot2);
  b = a;
  b.common[0] ^= 1;
  b.slots[kSlotSize - 1] ^= 1;
  EXPECT_EQ(DifferingRegions(a, b), kRegionCommon | kRegionSlot1);
}

}  // namespace
}  // namespace kestrow
