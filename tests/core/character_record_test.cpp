#include <gtest/gtest.h>

#include <vector>

#include "fields/character_record.h"
#include "fields/presets.h"
#include "fields/skills.h"
#include "fixtures.h"

namespace kestrow {
namespace {

using Record = std::array<std::uint8_t, kCharacterRecordSize>;

Record Filled(std::uint8_t b) {
  Record r;
  r.fill(b);
  return r;
}

// Which bytes a maximal value sets, starting from zero: the layout of every
// field, byte by byte.
struct FieldLayout {
  Status status;
  std::vector<std::pair<std::size_t, std::uint8_t>> bytesSet;
};

class StatusLayout : public testing::TestWithParam<FieldLayout> {};

TEST_P(StatusLayout, MaximumSetsExactlyItsBits) {
  const FieldLayout& c = GetParam();
  Record r = Filled(0);
  WriteStatus(r, c.status, FieldOf(c.status).Max());
  Record expected = Filled(0);
  for (auto [byte, bits] : c.bytesSet) expected[byte] = bits;
  EXPECT_EQ(r, expected) << FieldOf(c.status).key;

  // And from all ones, zero clears exactly the same bits.
  Record ones = Filled(0xFF);
  WriteStatus(ones, c.status, 0);
  for (std::size_t i = 0; i < r.size(); ++i)
    EXPECT_EQ(ones[i], static_cast<std::uint8_t>(~expected[i])) << FieldOf(c.status).key << " byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, StatusLayout,
    testing::Values(FieldLayout{Status::Lv, {{0, 0xFF}}}, FieldLayout{Status::Exp, {{1, 0xFF}}},
                    FieldLayout{Status::MaxHp, {{2, 0xFF}, {3, 0x03}}},
                    FieldLayout{Status::MaxMp, {{4, 0xFF}, {5, 0x03}}},
                    FieldLayout{Status::Str, {{5, 0xFC}, {6, 0x0F}}},
                    FieldLayout{Status::Vit, {{6, 0xF0}, {7, 0x3F}}},
                    FieldLayout{Status::Int, {{8, 0xFF}, {9, 0x03}}},
                    FieldLayout{Status::Mem, {{9, 0xFC}, {10, 0x0F}}},
                    FieldLayout{Status::Dex, {{10, 0xF0}, {11, 0x3F}}},
                    FieldLayout{Status::Agi, {{12, 0xFF}, {13, 0x03}}}, FieldLayout{Status::Mov, {{13, 0x3C}}},
                    FieldLayout{Status::Jmp, {{13, 0xC0}, {14, 0x03}}},
                    FieldLayout{Status::Sexy, {{14, 0xFC}, {15, 0x03}}}, FieldLayout{Status::Cute, {{16, 0xFF}}},
                    FieldLayout{Status::Wicked, {{17, 0xFF}}}, FieldLayout{Status::Health, {{18, 0xFF}}}),
    [](const auto& info) { return std::string(FieldOf(info.param.status).key); });

TEST(StatusFields, SplitValuesReadBack) {
  Record r = Filled(0x5A);
  WriteStatus(r, Status::MaxHp, 1023);
  EXPECT_EQ(r[2], 0xFF);
  EXPECT_EQ(r[3], (0x5A & 0xFC) | 0x03);
  WriteStatus(r, Status::Sexy, 255);
  EXPECT_EQ(r[14] & 0xFC, 0xFC);
  EXPECT_EQ(r[15], (0x5A & 0xFC) | 0x03);
  WriteStatus(r, Status::Mov, 15);
  WriteStatus(r, Status::Jmp, 0);
  EXPECT_EQ(r[13], (0x5A & 0x03) | 0x3C);
  const StatusValues values{200, 7, 1000, 513, 777, 345, 1, 1022, 600, 999, 9, 13, 201, 0, 255, 128};
  WriteStatuses(r, values);
  EXPECT_EQ(ReadStatuses(r), values);
}

TEST(StatusFields, DigitsAndMaxima) {
  EXPECT_EQ(FieldOf(Status::Lv).Digits(), 3u);
  EXPECT_EQ(FieldOf(Status::MaxHp).Digits(), 4u);
  EXPECT_EQ(FieldOf(Status::Mov).Digits(), 2u);
  EXPECT_EQ(FieldOf(Status::MaxHp).Max(), 1023u);
  EXPECT_EQ(StatusFromKey("wicked"), Status::Wicked);
  EXPECT_FALSE(StatusFromKey("WICKED").has_value());
}

// Reading every field and writing it back leaves all 32 bytes as they were,
// also the bits between the fields and the trailing seven bytes.
TEST(CharacterRecord, ReadThenWriteKeepsEveryByte) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    const auto noise = test::NoiseBytes(kCharacterRecordSize, seed);
    Record r;
    std::copy(noise.begin(), noise.end(), r.begin());
    const Record before = r;
    WriteStatuses(r, ReadStatuses(r));
    for (const auto& part : kEquipParts) {
      const std::uint8_t code = ReadEquipmentCode(r, part.part);
      WriteEquipmentCode(r, part.part, CodeForListIndex(part.part, CodeToListIndex(part.part, code), code));
    }
    ASSERT_EQ(r, before) << "seed " << seed;
  }
}

struct EquipCase {
  EquipPart part;
  std::uint8_t storedCode;
  std::size_t listIndexShown;
  std::size_t listIndexChosen;
  std::uint8_t codeStored;
};

class Equipment : public testing::TestWithParam<EquipCase> {};

TEST_P(Equipment, ShowAndCommit) {
  const EquipCase& c = GetParam();
  EXPECT_EQ(CodeToListIndex(c.part, c.storedCode), c.listIndexShown);
  EXPECT_EQ(CodeForListIndex(c.part, c.listIndexChosen, c.storedCode), c.codeStored);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Equipment,
    testing::Values(
        // foreign none codes and garbage show as nothing and are kept
        EquipCase{EquipPart::Head, 3, 0, 0, 3}, EquipCase{EquipPart::Head, 0, 0, 0, 0},
        EquipCase{EquipPart::Head, 60, 0, 0, 60}, EquipCase{EquipPart::Head, 251, 0, 0, 251},
        EquipCase{EquipPart::Weapon, 101, 0, 0, 101},
        // choosing nothing for a worn piece stores the part's none code
        EquipCase{EquipPart::Weapon, 1, 1, 0, 0}, EquipCase{EquipPart::Head, 6, 1, 0, 1},
        EquipCase{EquipPart::Body, 129, 70, 0, 2}, EquipCase{EquipPart::Waist, 130, 1, 0, 3},
        EquipCase{EquipPart::Leg, 208, 35, 0, 4}, EquipCase{EquipPart::Foot, 250, 42, 0, 5},
        // the last entries of the lists
        EquipCase{EquipPart::Head, 1, 0, 54, 59}, EquipCase{EquipPart::Weapon, 0, 0, 100, 100},
        EquipCase{EquipPart::Foot, 5, 0, 42, 250}, EquipCase{EquipPart::Body, 2, 0, 1, 60}),
    // The part, the code stored, and the list entry then chosen.
    [](const auto& info) {
      const EquipCase& c = info.param;
      return std::string(InfoOf(c.part).key) + "_" + std::to_string(c.storedCode) + "_pick_" +
             std::to_string(c.listIndexChosen);
    });

TEST(Equipment, ListSizesAndNameGroups) {
  const std::size_t sizes[] = {101, 55, 71, 45, 36, 43};
  for (std::size_t i = 0; i < kEquipPartCount; ++i) EXPECT_EQ(kEquipParts[i].ListSize(), sizes[i]);
  EXPECT_TRUE(CodeAllowed(EquipPart::Head, 1));
  EXPECT_FALSE(CodeAllowed(EquipPart::Head, 2));
  EXPECT_TRUE(CodeAllowed(EquipPart::Weapon, 0));
  EXPECT_FALSE(CodeAllowed(EquipPart::Weapon, 101));
}

struct SkillCase {
  const char* name;
  SkillOperation op;
  std::uint8_t acquired;  // expected value of bytes 0..14, or 0xAB for untouched
};

class Skills : public testing::TestWithParam<SkillCase> {};

TEST_P(Skills, OperationsNeverTouchByte15) {
  std::array<std::uint8_t, kSkillRecordSize> r;
  r.fill(0xAB);
  ApplySkillOperation(r, GetParam().op);
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(r[i], GetParam().acquired) << i;
  EXPECT_EQ(r[15], 0xAB);
  for (std::size_t i = 16; i < 48; ++i) EXPECT_EQ(r[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Operations, Skills,
                         testing::Values(SkillCase{"master", SkillOperation::MasterAcquired, 0xAB},
                                         SkillCase{"learn_all", SkillOperation::LearnAll, 0xFF},
                                         SkillCase{"forget", SkillOperation::ForgetAll, 0x00}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Skills, RecordOfCharacter20HoldsTheDisplayFlags) {
  SaveImage image = test::MakeImage(3);
  auto slot = image.Slot(1);
  slot[2216 + 15] = 0x77;
  ApplySkillOperation(SkillRecord(slot, 20), SkillOperation::ForgetAll);
  for (std::size_t i = kSkillDisplayOffset; i < kSkillDisplayOffset + kSkillDisplaySize; ++i) EXPECT_EQ(slot[i], 0);
  EXPECT_EQ(slot[2216 + 15], 0x77);
  EXPECT_EQ(SkillRecord(slot, 0).data(), slot.data() + 1256);
}

TEST(Presets, Values) {
  const StatusValues rec{99, 99, 999, 999, 999, 999, 999, 999, 999, 999, 9, 9, 255, 255, 255, 255};
  const StatusValues max{255, 255, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 15, 15, 255, 255, 255, 255};
  StatusValues min{};
  min.fill(1);
  EXPECT_EQ(PresetValues(StatusPreset::Recommended), rec);
  EXPECT_EQ(PresetValues(StatusPreset::Minimum), min);
  EXPECT_EQ(PresetValues(StatusPreset::Maximum), max);
  for (const auto preset : {StatusPreset::Recommended, StatusPreset::Minimum, StatusPreset::Maximum})
    for (std::size_t i = 0; i < kStatusCount; ++i) EXPECT_LE(PresetValues(preset)[i], kStatusFields[i].Max());
}

}  // namespace
}  // namespace kestrow
