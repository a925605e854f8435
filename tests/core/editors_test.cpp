// The editors' Show and Commit as every front end runs them: what is shown
// goes back byte for byte, a stored value beyond what a user may enter is
// shown as its box would bring it, and a commit touches its own fields only.
#include <gtest/gtest.h>

#include <string>

#include "fields/editors.h"
#include "fields/entry_rules.h"
#include "fields/inventory.h"
#include "fixtures.h"

namespace kestrow {
namespace {

template <std::size_t N, typename Values>
std::array<std::string, N> Texts(const Values& values) {
  std::array<std::string, N> texts;
  for (std::size_t i = 0; i < N; ++i) texts[i] = std::to_string(values[i]);
  return texts;
}

std::vector<std::string> Texts(const std::vector<std::uint32_t>& values) {
  std::vector<std::string> texts;
  for (const std::uint32_t v : values) texts.push_back(std::to_string(v));
  return texts;
}

CharacterEntries EntriesOf(const CharacterShown& shown) {
  CharacterEntries entries{Texts<kStatusCount>(shown.statuses), {}, std::nullopt};
  for (std::size_t p = 0; p < kEquipPartCount; ++p) entries.equipment[p] = static_cast<int>(shown.equipment[p]);
  return entries;
}

ProgressEntries EntriesOf(const ProgressShown& shown) {
  return {Texts<kScalarCount>(shown.scalars), shown.heroName, shown.party};
}

// Noise everywhere, so that a commit that rewrites a bit it does not own shows.
TEST(Editors, ShownCharacterCommitsBackEveryByte) {
  const SaveImage before = test::MakeImage(71);
  for (std::size_t c = 0; c < kCharacterCount; ++c) {
    SaveImage image = before;
    CommitCharacter(image.Slot(1), c, EntriesOf(ShowCharacter(image.Slot(1), c)));
    ASSERT_EQ(image.slots, before.slots) << "character " << c;
  }
}

TEST(Editors, ShownCountsCommitBackEveryByte) {
  const SaveImage before = test::MakeImage(72);
  for (std::size_t cat = 0; cat < kCategoryCount; ++cat) {
    SaveImage image = before;
    CommitCounts(image.Slot(0), cat, Texts(ShowCounts(image.Slot(0), cat)));
    ASSERT_EQ(image.slots, before.slots) << "category " << cat;
  }
}

// Progress in the form an untouched window leaves it (values in range, the
// party in ascending order) goes back unchanged.
TEST(Editors, ShownProgressCommitsBackEveryByte) {
  SaveImage image = test::MakeImage(73);
  const SlotSpan slot = image.Slot(0);
  for (const ScalarField& f : kScalarFields) WriteScalar(slot, f.scalar, f.maxTyped - 1);
  WriteHeroName(slot, {1, 2, 3, 0, 0, 0});
  PartyMembers party{};
  party[0] = party[4] = party[20] = true;
  WriteParty(slot, party);
  const SaveImage before = image;
  CommitProgress(slot, EntriesOf(ShowProgress(slot)));
  EXPECT_EQ(image.slots, before.slots);
}

struct StoredScalar {
  Scalar scalar;
  std::uint32_t stored;
  std::uint32_t shown;
};

TEST(Editors, StoredScalarsAreShownAsTheirBoxesBringThem) {
  const StoredScalar rows[] = {
      {Scalar::Hours, 120, 99},
      {Scalar::Hours, 99, 99},
      {Scalar::Minutes, 75, 59},
      {Scalar::Minutes, 0, 0},
      {Scalar::Money, 2100000000, 2100000000},
      {Scalar::Money, 2100000001, 2100000000},
      {Scalar::Money, 4294967295, 2100000000},
      {Scalar::Actions, 255, 255},
  };
  for (const StoredScalar& row : rows) {
    SaveImage image = test::MakeImage(74);
    const SlotSpan slot = image.Slot(1);
    WriteScalar(slot, row.scalar, row.stored);
    const auto place = static_cast<std::size_t>(row.scalar);
    const ProgressShown shown = ShowProgress(slot);
    EXPECT_EQ(shown.scalars[place], row.shown) << FieldOf(row.scalar).key << " " << row.stored;
    // The same value the box's own rule makes of the stored number's text.
    EXPECT_EQ(shown.scalars[place], EntryBoxValue(static_cast<int>(place), std::to_string(row.stored), 0));
    // And that is what is saved.
    CommitProgress(slot, EntriesOf(shown));
    EXPECT_EQ(ReadScalar(slot, row.scalar), row.shown);
  }
}

// A commit writes its character's record (and skills when asked) and nothing else.
TEST(Editors, CharacterCommitTouchesOnlyItsRecords) {
  const std::size_t c = 7;
  for (const bool withSkills : {false, true}) {
    SaveImage image = test::MakeImage(75);
    const SaveImage before = image;
    CharacterEntries entries{};
    entries.statuses.fill("0");
    entries.equipment.fill(1);
    if (withSkills) entries.skills = SkillOperation::ForgetAll;
    CommitCharacter(image.Slot(0), c, entries);
    const std::size_t record = kCharacterRecordsOffset + c * kCharacterRecordSize;
    const std::size_t skills = kSkillRecordsOffset + c * kSkillRecordSize;
    for (std::size_t i = 0; i < image.slots.size(); ++i) {
      const bool own = (i >= record && i < record + kCharacterRecordSize) ||
                       (withSkills && i >= skills && i < skills + kSkillRecordSize);
      if (own) continue;
      ASSERT_EQ(image.slots[i], before.slots[i]) << "byte " << i;
    }
    EXPECT_EQ(ReadStatuses(CharacterRecord(image.Slot(0), c)), StatusValues{});
  }
}

// No list selection (-1) counts as "nothing worn": the none code for a piece,
// while a code the list cannot show stays as the game wrote it.
TEST(Editors, NoSelectionKeepsAnUnlistedCode) {
  SaveImage image = test::MakeImage(76);
  const RecordSpan record = CharacterRecord(image.Slot(0), 3);
  WriteEquipmentCode(record, EquipPart::Head, 7);    // a head piece
  WriteEquipmentCode(record, EquipPart::Body, 255);  // no body piece
  CharacterEntries entries = EntriesOf(ShowCharacter(image.Slot(0), 3));
  entries.equipment.fill(-1);
  CommitCharacter(image.Slot(0), 3, entries);
  EXPECT_EQ(ReadEquipmentCode(record, EquipPart::Head), InfoOf(EquipPart::Head).noneCode);
  EXPECT_EQ(ReadEquipmentCode(record, EquipPart::Body), 255);
}

TEST(Editors, CountsWithoutATextKeepTheirValue) {
  SaveImage image = test::MakeImage(77);
  const std::vector<std::uint32_t> before = ReadCounts(image.Slot(0), kItemCategory);
  const std::vector<std::string> cells = {"5", "x"};  // "x" is no number: 0
  CommitCounts(image.Slot(0), kItemCategory, cells);
  std::vector<std::uint32_t> expected = before;
  expected[0] = 5;
  expected[1] = 0;
  EXPECT_EQ(ReadCounts(image.Slot(0), kItemCategory), expected);
}

}  // namespace
}  // namespace kestrow
