#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "format/byte_order.h"
#include "format/crc32.h"
#include "format/save_image.h"

namespace kestrow {
namespace {

std::uint32_t CrcOf(const std::string& s) {
  return Crc32(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

TEST(Crc32, StandardCheckValues) {
  EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
  EXPECT_EQ(CrcOf(""), 0x00000000u);
  EXPECT_EQ(CrcOf("a"), 0xE8B7BE43u);
  EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// The fast paths (sliced steps, two halves joined) must agree with the plain
// byte-at-a-time definition for every length, short and long.
TEST(Crc32, MatchesBytewiseDefinitionForEveryLength) {
  const auto data = test::NoiseBytes(kSlotSize + 40, 3);
  for (std::size_t n = 0; n <= data.size(); ++n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) crc = detail::kCrc32Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    EXPECT_EQ(Crc32(std::span(data.data(), n)), ~crc) << "length " << n;
  }
}

TEST(SlotCrc, StoredValueIsCrcOfSlotWithZeroedField) {
  SaveImage image = test::MakeImage(11);
  auto slot = image.Slot(1);
  slot[100] ^= 0x5A;
  UpdateSlotCrc(slot);
  std::array<std::uint8_t, kSlotSize> copy;
  std::copy(slot.begin(), slot.end(), copy.begin());
  std::fill_n(copy.begin() + kSlotCrcOffset, 4, 0);
  EXPECT_EQ(StoredSlotCrc(slot), Crc32(copy));
  EXPECT_EQ(ComputeSlotCrc(slot), StoredSlotCrc(slot));
}

TEST(SlotCrc, ChangesOnlyTheChecksumBytesOfItsOwnSlot) {
  SaveImage image = test::MakeImage(5);
  const SaveImage before = image;
  image.Slot(0)[7] ^= 1;
  UpdateSlotCrc(image.Slot(0));
  for (std::size_t i = 0; i < kSlotAreaSize; ++i) {
    if (i == 7 || (i >= kSlotCrcOffset && i < kSlotCrcOffset + 4)) continue;
    ASSERT_EQ(image.slots[i], before.slots[i]) << "slot area byte " << i;
  }
  EXPECT_EQ(image.common, before.common);
}

TEST(BlockCrc, CoversAll48BytesWithZeroedField) {
  SaveImage image = test::MakeImage(9);
  image.common[47] ^= 0xFF;
  UpdateBlockCrc(image.Common());
  std::array<std::uint8_t, kCommonSize> copy = image.common;
  std::fill_n(copy.begin() + kCommonCrcOffset, 4, 0);
  EXPECT_EQ(StoredBlockCrc(image.common), Crc32(copy));
  EXPECT_EQ(image.common[kCommonCrcOffset], static_cast<std::uint8_t>(Crc32(copy)));
}

TEST(LittleEndian, WorkedExamples) {
  std::array<std::uint8_t, 6> bytes{0xEE, 0, 0, 0, 0, 0xEE};
  WriteLE(bytes, 1, 4, 100000);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 6>{0xEE, 0xA0, 0x86, 0x01, 0x00, 0xEE}));
  const std::array<std::uint8_t, 4> high{0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(ReadLE(high, 0, 4), 2147483648u);
  const std::array<std::uint8_t, 4> all{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ReadLE(all, 0, 4), 4294967295u);
  EXPECT_EQ(ReadLE(all, 1, 2), 0xFFFFu);
}

struct HeaderCase {
  const char* title;
  bool valid;
};

class Header : public testing::TestWithParam<HeaderCase> {};

TEST_P(Header, ComparesOnlyFiveUpperCaseLetters) {
  SaveImage image = test::MakeImage(2);
  const std::string title = GetParam().title;
  std::copy(title.begin(), title.end(), image.header.begin());
  EXPECT_EQ(HeaderValid(image), GetParam().valid) << title;
}

INSTANTIATE_TEST_SUITE_P(Titles, Header,
                         testing::Values(HeaderCase{"KESTROWMANDA", true}, HeaderCase{"KESxxxxMAyyy", true},
                                         HeaderCase{"KES____MA___", true}, HeaderCase{"kestrowmanda", false},
                                         HeaderCase{"KEStrowmaNDA", false}, HeaderCase{"KESTROWMXNDA", false},
                                         HeaderCase{"XESTROWMANDA", false}, HeaderCase{"KESTROWNANDA", false}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(SlotPresent, ReadsByte39OfEachSlot) {
  SaveImage image = test::MakeImage(4, true, false);
  EXPECT_TRUE(SlotPresent(image.Slot(0)));
  EXPECT_FALSE(SlotPresent(image.Slot(1)));
  image.slots[2272 + 39] = 0x80;  // slot 2's present byte, as the slot area counts it
  EXPECT_TRUE(SlotPresent(image.Slot(1)));
}

}  // namespace
}  // namespace kestrow
