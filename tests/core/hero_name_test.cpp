#include "fields/hero_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fixtures.h"

namespace kestrow {
namespace {

using test::Bytes;

struct FieldRow {
  const char* name;
  Bytes field;         // the 12 bytes as stored
  HeroName indices;    // what ReadHeroName gives
  const char* text;    // what HeroNameText shows
  Bytes written;       // what WriteHeroName stores for those indices
};

Bytes Zeros() { return Bytes(kHeroNameSize, 0x00); }

const std::vector<FieldRow>& FieldRows() {
  static const std::vector<FieldRow> rows = {
      {"twelve zeros", Zeros(), {0, 0, 0, 0, 0, 0}, "", Zeros()},
      {"two hiragana",
       {0x82, 0xA0, 0x82, 0xA2, 0, 0, 0, 0, 0, 0, 0, 0},
       {77, 79, 0, 0, 0, 0},
       "あい",
       {0x82, 0xA0, 0x82, 0xA2, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"empty first position stays empty",
       {0, 0, 0x82, 0xA0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 77, 0, 0, 0, 0},
       "あ",
       {0, 0, 0x82, 0xA0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"wa and small wa",
       {0x82, 0xED, 0x82, 0xEC, 0x83, 0x8F, 0x83, 0x8E, 0, 0, 0, 0},
       {153, 1, 233, 1, 0, 0},
       "わ\u3000ワ\u3000",
       {0x82, 0xED, 0x81, 0x40, 0x83, 0x8F, 0x81, 0x40, 0, 0, 0, 0}},
      {"only the low three bits of the high byte count",
       {0x02, 0xA0, 0x88, 0x9F, 0x89, 0x48, 0x8A, 0xA0, 0xF8, 0x00, 0, 0},
       {77, 1, 2, 77, 0, 0},
       "あ\u3000？あ",
       {0x82, 0xA0, 0x81, 0x40, 0x81, 0x48, 0x82, 0xA0, 0, 0, 0, 0}},
      {"semi-voiced and last entry",
       {0x82, 0xCF, 0x82, 0xD2, 0x87, 0x5D, 0x87, 0x54, 0x81, 0x40, 0x83, 0x93},
       {124, 127, 245, 236, 1, 235},
       "ぱぴⅩⅠ\u3000ン",
       {0x82, 0xCF, 0x82, 0xD2, 0x87, 0x5D, 0x87, 0x54, 0x81, 0x40, 0x83, 0x93}},
  };
  return rows;
}

TEST(HeroName, ReadShowWrite) {
  for (const FieldRow& row : FieldRows()) {
    SCOPED_TRACE(row.name);
    SaveImage image = test::MakeImage(3);
    SlotSpan slot = image.Slot(1);
    std::copy(row.field.begin(), row.field.end(), slot.begin() + kHeroNameOffset);

    const HeroName name = ReadHeroName(slot);
    EXPECT_EQ(name, row.indices);
    EXPECT_EQ(HeroNameText(name), row.text);

    WriteHeroName(slot, name);
    EXPECT_EQ(Bytes(slot.begin() + kHeroNameOffset, slot.begin() + kHeroNameOffset + kHeroNameSize), row.written);
  }
}

TEST(HeroName, EveryIndexSurvivesWriteAndRead) {
  SaveImage image = test::MakeImage(4);
  for (int index = 0; index <= kNameCharCount; ++index) {
    const HeroName name = {index, 0, index, 1, kNameCharCount, index};
    WriteHeroName(image.Slot(0), name);
    EXPECT_EQ(ReadHeroName(image.Slot(0)), name) << "index " << index;
  }
}

TEST(HeroName, IndicesOutsideTheTableWriteTheFullWidthSpace) {
  SaveImage image = test::MakeImage(5);
  WriteHeroName(image.Slot(0), {246, -1, 1000, 0, 77, 0});
  const Bytes field(image.Slot(0).begin(), image.Slot(0).begin() + kHeroNameSize);
  EXPECT_EQ(field, (Bytes{0x81, 0x40, 0x81, 0x40, 0x81, 0x40, 0, 0, 0x82, 0xA0, 0, 0}));
}

TEST(HeroName, WriteTouchesOnlyTheNameField) {
  SaveImage image = test::MakeImage(6);
  const SaveImage before = image;
  WriteHeroName(image.Slot(1), {77, 0, 245, 1, 246, 153});

  Bytes expected(before.slots.begin(), before.slots.end());
  const Bytes field = {0x82, 0xA0, 0, 0, 0x87, 0x5D, 0x81, 0x40, 0x81, 0x40, 0x82, 0xED};
  std::copy(field.begin(), field.end(), expected.begin() + kSlotSize + kHeroNameOffset);
  const Bytes actual(image.slots.begin(), image.slots.end());
  EXPECT_EQ(actual, expected) << test::DiffRanges(actual, expected);
  EXPECT_EQ(image.header, before.header);
  EXPECT_EQ(image.common, before.common);
}

}  // namespace
}  // namespace kestrow
