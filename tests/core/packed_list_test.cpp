#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "format/packed_list.h"

namespace kestrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A slot of `fill` bytes with `word` at offset 8.
std::array<std::uint8_t, kSlotSize> SlotWith(const Bytes& word, std::uint8_t fill = 0) {
  std::array<std::uint8_t, kSlotSize> slot;
  slot.fill(fill);
  std::copy(word.begin(), word.end(), slot.begin() + 8);
  return slot;
}

struct WorkedExample {
  const char* name;
  Packing packing;
  Bytes start;
  std::vector<std::uint32_t> values;
  Bytes result;
};

class PackedWorkedExample : public testing::TestWithParam<WorkedExample> {};

// Writes the word's bytes exactly and reads the values back.
TEST_P(PackedWorkedExample, WriteAndRead) {
  const WorkedExample& c = GetParam();
  auto slot = SlotWith(c.start, 0xA5);
  const PackedList list{8, 0, c.packing, c.values.size()};
  WritePackedList(slot, list, c.values);
  EXPECT_EQ(Bytes(slot.begin() + 8, slot.begin() + 12), c.result);
  EXPECT_EQ(slot[7], 0xA5);
  EXPECT_EQ(slot[12], 0xA5);
  EXPECT_EQ(ReadPackedList(slot, list), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Words, PackedWorkedExample,
    testing::Values(
        WorkedExample{"bits5_into_zeros", Packing::Bits5, {0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {0x41, 0x0C, 0x52, 0x0C}},
        WorkedExample{"bits5_zeros_into_ones", Packing::Bits5, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0},
                      {0, 0, 0, 0xC0}},
        WorkedExample{"bits7_into_zeros", Packing::Bits7, {0, 0, 0, 0}, {10, 20, 30, 99}, {0x0A, 0x8A, 0x67, 0x0C}},
        WorkedExample{"bits7_zeros_into_ones", Packing::Bits7, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0},
                      {0, 0, 0, 0xF0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackedList, FirstFieldFourSpansBytesTwoAndThree) {
  auto slot = SlotWith({0, 0, 0, 0});
  const PackedList list{8, 4, Packing::Bits5, 3};
  WritePackedList(slot, list, {31, 31, 31});
  // field 4: byte 2 bits 4-7 and byte 3 bit 0; field 5: byte 3 bits 1-5; then field 0 of the next word.
  EXPECT_EQ(slot[10], 0xF0);
  EXPECT_EQ(slot[11], 0x3F);
  EXPECT_EQ(slot[12], 0x1F);
  EXPECT_EQ(slot[8], 0);
  EXPECT_EQ(slot[9], 0);
  EXPECT_EQ(slot[13], 0);
}

TEST(PackedList, FirstFieldFiveStartsInByteThree) {
  auto slot = SlotWith({0, 0, 0, 0});
  const PackedList list{8, 5, Packing::Bits5, 2};
  WritePackedList(slot, list, {31, 1});
  EXPECT_EQ(slot[11], 0x3E);
  EXPECT_EQ(slot[12], 0x01);
  EXPECT_EQ(ReadPackedList(slot, list), (std::vector<std::uint32_t>{31, 1}));
}

TEST(PackedList, ValuesAreReducedToTheFieldWidth) {
  auto slot = SlotWith({0, 0, 0, 0});
  WritePackedValue(slot, {8, 0, Packing::Bits5, 1}, 0, 32);
  EXPECT_EQ(ReadPackedValue(slot, {8, 0, Packing::Bits5, 1}, 0), 0u);
  WritePackedValue(slot, {8, 0, Packing::Bits7, 1}, 0, 130);
  EXPECT_EQ(ReadPackedValue(slot, {8, 0, Packing::Bits7, 1}, 0), 2u);
}

// Two lists sharing a word, written in either order, keep each other's values
// and never touch the word's foreign top bits.
TEST(PackedList, NeighboursSharingAWordAreIndependent) {
  for (const bool firstLeft : {true, false}) {
    auto slot = SlotWith({}, 0xFF);
    const PackedList left{8, 0, Packing::Bits5, 4};
    const PackedList right{8, 4, Packing::Bits5, 8};
    const std::vector<std::uint32_t> l{1, 2, 3, 4}, r{5, 6, 7, 8, 9, 10, 11, 12};
    if (firstLeft) WritePackedList(slot, left, l);
    WritePackedList(slot, right, r);
    if (!firstLeft) WritePackedList(slot, left, l);
    EXPECT_EQ(ReadPackedList(slot, left), l);
    EXPECT_EQ(ReadPackedList(slot, right), r);
    EXPECT_EQ(slot[11] & 0xC0, 0xC0);  // bits 30-31 of the shared word
    EXPECT_EQ(slot[15] & 0xC0, 0xC0);
    EXPECT_EQ(slot[19] & 0xC0, 0xC0);
  }
}

TEST(PackedList, SevenBitListKeepsTopFourBits) {
  auto slot = SlotWith({}, 0xFF);
  WritePackedList(slot, {8, 1, Packing::Bits7, 6}, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(slot[8] & 0x7F, 0x7F);  // field 0 of the first word is foreign
  EXPECT_EQ(slot[11] & 0xF0, 0xF0);
  EXPECT_EQ(slot[15] & 0xF0, 0xF0);
  EXPECT_EQ(slot[14] & 0xE0, 0xE0);  // field 3 of the second word follows the last value
}

TEST(PackedList, EndWordCoversTheLastValue) {
  EXPECT_EQ((PackedList{296, 0, Packing::Bits5, 81}.EndWord()), 352u);
  EXPECT_EQ((PackedList{432, 4, Packing::Bits5, 44}.EndWord()), 464u);
  EXPECT_EQ((PackedList{516, 1, Packing::Bits7, 49}.EndWord()), 568u);
}

}  // namespace
}  // namespace kestrow
