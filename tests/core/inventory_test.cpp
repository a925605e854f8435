#include <gtest/gtest.h>

#include "fields/completion.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fixtures.h"

namespace kestrow {
namespace {

TEST(Inventory, CategoryTableMatchesTheSlotMap) {
  const std::size_t lengths[] = {81, 54, 70, 44, 35, 42, 49};
  for (std::size_t c = 0; c < kCategoryCount; ++c) EXPECT_EQ(kCategories[c].list.length, lengths[c]);
  // Where each list starts, as the game lays them out.
  const std::size_t words[] = {296, 352, 388, 432, 464, 484, 516};
  const unsigned fields[] = {0, 0, 0, 4, 0, 5, 1};
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    EXPECT_EQ(kCategories[c].list.wordOffset, words[c]) << c;
    EXPECT_EQ(kCategories[c].list.firstField, fields[c]) << c;
  }
  // Categories 3 and 5 begin right after the last value of 2 and 4.
  const auto& c2 = kCategories[2].list;
  const auto& c3 = kCategories[3].list;
  EXPECT_EQ((c2.firstField + c2.length) % 6, c3.firstField);
  EXPECT_EQ(c2.wordOffset + 4 * ((c2.firstField + c2.length) / 6), c3.wordOffset);
  const auto& c4 = kCategories[4].list;
  const auto& c5 = kCategories[5].list;
  EXPECT_EQ((c4.firstField + c4.length) % 6, c5.firstField);
  EXPECT_EQ(c4.wordOffset + 4 * ((c4.firstField + c4.length) / 6), c5.wordOffset);
}

// Writing one category changes only the bits of its own values: every other
// bit of the slot, neighbours in a shared word included, stays.
TEST(Inventory, WritingACategoryTouchesOnlyItsOwnBits) {
  for (std::size_t cat = 0; cat < kCategoryCount; ++cat) {
    SaveImage image = test::MakeImage(20 + static_cast<std::uint32_t>(cat));
    auto slot = image.Slot(0);
    const SaveImage before = image;
    const auto& info = kCategories[cat];
    std::vector<std::uint32_t> counts(info.list.length);
    for (std::size_t j = 0; j < counts.size(); ++j) counts[j] = (j * 7 + 3) % (info.maxTyped + 1);
    WriteCounts(slot, cat, counts);
    EXPECT_EQ(ReadCounts(slot, cat), counts);
    for (std::size_t other = 0; other < kCategoryCount; ++other) {
      if (other != cat) {
        EXPECT_EQ(ReadCounts(slot, other), ReadCounts(before.Slot(0), other)) << cat << "/" << other;
      }
    }
    // Put the old values back: the whole slot must be as before.
    WriteCounts(slot, cat, ReadCounts(before.Slot(0), cat));
    EXPECT_EQ(image, before) << "category " << cat;
  }
}

TEST(Inventory, ItemListKeepsTheForeignFieldsAroundIt) {
  SaveImage image = test::MakeImage(8);
  auto slot = image.Slot(0);
  const std::uint8_t first = slot[516] & 0x7F;
  const std::uint32_t tail = (slot[564] | slot[565] << 8 | slot[566] << 16 | slot[567] << 24) & 0xFFFFC000u;
  WriteCounts(slot, kItemCategory, std::vector<std::uint32_t>(49, 99));
  EXPECT_EQ(slot[516] & 0x7F, first);
  EXPECT_EQ((slot[564] | slot[565] << 8 | slot[566] << 16 | slot[567] << 24) & 0xFFFFC000u, tail);
  for (const auto v : ReadCounts(slot, kItemCategory)) EXPECT_EQ(v, 99u);
}

struct PartyCase {
  const char* name;
  std::vector<std::uint32_t> stored;  // the 21 places as stored
  std::vector<std::size_t> members;   // who reads as joined
};

class Party : public testing::TestWithParam<PartyCase> {};

// Reads the members, and writes them in ascending order followed by 31s.
TEST_P(Party, ReadAndWrite) {
  const PartyCase& c = GetParam();
  SaveImage image = test::MakeImage(30);
  auto slot = image.Slot(0);
  WritePackedList(slot, kPartyList, c.stored);
  const PartyMembers members = ReadParty(slot);
  for (std::size_t i = 0; i < kCharacterCount; ++i)
    EXPECT_EQ(members[i], std::find(c.members.begin(), c.members.end(), i) != c.members.end()) << i;
  WriteParty(slot, members);
  std::vector<std::uint32_t> expected(21, 31);
  std::copy(c.members.begin(), c.members.end(), expected.begin());
  EXPECT_EQ(ReadPartyRaw(slot), expected);
}

std::vector<std::uint32_t> Places(std::vector<std::uint32_t> head) {
  head.resize(21, 31);
  return head;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Party,
    testing::Values(PartyCase{"unordered", Places({5, 0, 3}), {0, 3, 5}},
                    PartyCase{"duplicates", Places({4, 4, 2, 4}), {2, 4}},
                    PartyCase{"nobody_21_to_30", Places({21, 30, 25, 7}), {7}},
                    PartyCase{"everyone", {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
                    PartyCase{"empty", Places({}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Party, NobodyOverZeroWordsGivesTheKnownBytes) {
  SaveImage image = test::MakeImage(31);
  auto slot = image.Slot(0);
  std::fill_n(slot.begin() + 568, 16, 0);
  WriteParty(slot, PartyMembers{});
  const std::vector<std::uint8_t> expected{0xFF, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0xFF, 0x3F,
                                           0xFF, 0xFF, 0xFF, 0x3F, 0xFF, 0x7F, 0x00, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(slot.begin() + 568, slot.begin() + 584), expected);
}

TEST(Progress, FieldsAtTheirBytes) {
  SaveImage image = test::MakeImage(32);
  auto slot = image.Slot(1);
  const SaveImage before = image;
  WriteMoney(slot, 100000);
  WriteHours(slot, 120);
  WriteMinutes(slot, 75);
  WriteActions(slot, 256 + 7);  // low 8 bits
  EXPECT_EQ(slot[32], 0xA0);
  EXPECT_EQ(slot[33], 0x86);
  EXPECT_EQ(slot[34], 0x01);
  EXPECT_EQ(slot[35], 0x00);
  EXPECT_EQ(ReadHours(slot), 120);
  EXPECT_EQ(ReadMinutes(slot), 75);
  EXPECT_EQ(ReadActions(slot), 7);
  EXPECT_EQ(ReadMoney(slot), 100000u);
  for (std::size_t i = 0; i < kSlotAreaSize; ++i) {
    const std::size_t k = i >= kSlotSize ? i - kSlotSize : i;
    if (i >= kSlotSize && (k == 32 || k == 33 || k == 34 || k == 35 || k == 36 || k == 37 || k == 157)) continue;
    ASSERT_EQ(image.slots[i], before.slots[i]) << i;
  }
}

TEST(Completion, EachFlagSetsOnlyItsRun) {
  struct Case {
    CompletionFlags flags;
    std::size_t commonFrom, commonTo, slotFrom, slotTo;
  };
  const Case cases[] = {
      {{true, false, false, false}, 12, 18, 0, 0},
      {{false, true, false, false}, 18, 27, 0, 0},
      {{false, false, true, false}, 27, 31, 0, 0},
      {{false, false, false, true}, 0, 0, 2232, 2264},
  };
  for (const Case& c : cases) {
    SaveImage image = test::MakeImage(40);
    const SaveImage before = image;
    ApplyCompletionFlags(image, 1, c.flags);
    for (std::size_t i = 0; i < kCommonSize; ++i)
      EXPECT_EQ(image.common[i], i >= c.commonFrom && i < c.commonTo ? 0xFF : before.common[i]) << i;
    for (std::size_t i = 0; i < kSlotAreaSize; ++i) {
      const bool inRun = i >= kSlotSize + c.slotFrom && i < kSlotSize + c.slotTo;
      ASSERT_EQ(image.slots[i], inRun ? 0xFF : before.slots[i]) << i;
    }
    EXPECT_EQ(c.flags.TouchesCommonBlock(), !c.flags.skills);
  }
}

}  // namespace
}  // namespace kestrow
