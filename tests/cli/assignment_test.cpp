// The assignment parser on its own: what it refuses and why, and the edge
// values it must still take.

#include "cli/assignment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "fields/character_record.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/name_table.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "fixtures.h"

namespace kestrow::cli {
namespace {

struct RefusedRow {
  const char* text;
  const char* why;  // part of the error text
};

// The row's text can hold control characters and invalid UTF-8, so it is printed through Printable
// rather than raw.
void PrintTo(const RefusedRow& row, std::ostream* os) { *os << Printable(row.text); }

// A case name from the row's number and its assignment: letters and digits
// kept, every other run of characters one '_', cut short. The number keeps
// apart rows that differ only in such characters ("money=+5", "money=-5").
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  // The index comes first, so the name is never empty and the trailing-underscore loop below can't
  // empty it. Row 0 has the empty text: "0_" loses its underscore and becomes "0".
  std::string name = std::to_string(info.index) + "_";
  // Stops at the text's end or once the name reaches 24 characters; at most one character is added
  // each pass, so it never goes past 24.
  for (const char* p = info.param.text; *p != '\0' && name.size() < 24; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Bytes of 0x80 and above, the parts of UTF-8 characters, count as separators, so names keep
    // to ASCII letters, digits and underscores, as gtest requires. For example, row 7 "money=+5"
    // gives "7_money_5" and row 8 "money=-5" gives "8_money_5".
    if (c < 0x80 && std::isalnum(c)) {
      name += static_cast<char>(c);
    } else if (name.back() != '_') {
      name += '_';
    }
  }
  while (name.back() == '_') name.pop_back();
  return name;
}

class RefusedAssignment : public ::testing::TestWithParam<RefusedRow> {};

// Names the problem and changes nothing.
TEST_P(RefusedAssignment, SaysWhy) {
  const RefusedRow& row = GetParam();
  SaveImage image = test::MakeImage(3);
  // A copy to show afterwards that a refused assignment left the image untouched.
  const SaveImage before = image;
  CompletionFlags flags;
  // Every refused row is applied to slot index 0 with fresh flags.
  const std::string error = ApplyAssignmentText(row.text, image, 0, flags);
  EXPECT_NE(error.find(row.why), std::string::npos) << "error: " << error;
  // The error must be valid UTF-8 even when the assignment was not, as in the name=\xff rows.
  EXPECT_TRUE(IsValidUtf8(error)) << error;
  EXPECT_EQ(image, before);
  // A refusal must not collect any completion flag either.
  EXPECT_FALSE(flags.Any());
}

INSTANTIATE_TEST_SUITE_P(
    , RefusedAssignment,
    ::testing::Values(
        // shape
        RefusedRow{"", "KEY=VALUE"}, RefusedRow{"money", "KEY=VALUE"}, RefusedRow{"=5", "key before"},
        RefusedRow{"foo=1", "\"foo\" is not a key"}, RefusedRow{"Money=1", "\"Money\" is not a key"},
        RefusedRow{"money =1", "is not a key"},
        // numbers: digits only, no wrap-around
        RefusedRow{"money=", "number is missing"}, RefusedRow{"money=+5", "not a plain decimal"},
        RefusedRow{"money=-5", "not a plain decimal"}, RefusedRow{"money= 5", "not a plain decimal"},
        RefusedRow{"money=5 ", "not a plain decimal"}, RefusedRow{"money=0x10", "not a plain decimal"},
        RefusedRow{"money=1e3", "not a plain decimal"}, RefusedRow{"money=１", "not a plain decimal"},
        RefusedRow{"money=4294967296", "out of range 0..2100000000"},
        RefusedRow{"money=99999999999999999999999999", "out of range"},
        RefusedRow{"money=2100000001", "out of range 0..2100000000"},
        RefusedRow{"hours=100", "out of range 0..99"}, RefusedRow{"minutes=60", "out of range 0..59"},
        RefusedRow{"actions=256", "out of range 0..255"},
        // characters
        RefusedRow{"char.21.lv=1", "character: 21 is out of range 0..20"},
        RefusedRow{"char.-1.lv=1", "not a plain decimal"}, RefusedRow{"char..lv=1", "number is missing"},
        RefusedRow{"char.0=1", "expected char.C.FIELD"}, RefusedRow{"char.0.lv.x=1", "expected char.C.FIELD"},
        RefusedRow{"char.0.LV=1", "not a character field"}, RefusedRow{"char.0.hp=1", "not a character field"},
        RefusedRow{"char.0.lv=256", "out of range 0..255"}, RefusedRow{"char.0.max_hp=1024", "out of range 0..1023"},
        RefusedRow{"char.0.mov=16", "out of range 0..15"}, RefusedRow{"char.0.jmp=16", "out of range 0..15"},
        RefusedRow{"char.0.lv=", "number is missing"},
        // equipment: a piece of the part or the part's own none code
        RefusedRow{"char.0.weapon=101", "neither a weapon"}, RefusedRow{"char.0.head=0", "neither a head"},
        RefusedRow{"char.0.head=3", "neither a head"}, RefusedRow{"char.0.head=60", "neither a head"},
        RefusedRow{"char.0.foot=4", "neither a foot"}, RefusedRow{"char.0.foot=251", "neither a foot"},
        RefusedRow{"char.0.body=256", "out of range 0..255"},
        // inventory
        RefusedRow{"inv.7.0=1", "category: 7 is out of range 0..6"},
        RefusedRow{"inv.0.81=1", "entry of inventory category 0: 81 is out of range 0..80"},
        RefusedRow{"inv.6.49=1", "out of range 0..48"}, RefusedRow{"inv.5.42=1", "out of range 0..41"},
        RefusedRow{"inv.0.0=32", "out of range 0..31"}, RefusedRow{"inv.5.*=32", "out of range 0..31"},
        RefusedRow{"inv.6.0=100", "out of range 0..99"}, RefusedRow{"inv.0=1", "expected inv.CAT.J"},
        RefusedRow{"inv.0.**=1", "not a plain decimal"},
        // skills and completion
        RefusedRow{"skills.21=forget", "out of range 0..20"}, RefusedRow{"skills.0=all", "not master, learn-all"},
        RefusedRow{"skills=forget", "is not a key"}, RefusedRow{"skills.0.1=forget", "expected skills.C"},
        RefusedRow{"complete=", "at least one"}, RefusedRow{"complete=units,", "\"\" is not one of"},
        RefusedRow{"complete=all", "\"all\" is not one of"},
        // party
        RefusedRow{"party=21", "out of range 0..20"}, RefusedRow{"party=1,,2", "number is missing"},
        RefusedRow{"party=1,", "number is missing"}, RefusedRow{"party= 1", "not a plain decimal"},
        // names
        RefusedRow{"name.codes=1,2,3,4,5", "exactly 6 name indices are needed, got 5"},
        RefusedRow{"name.codes=1,2,3,4,5,6,7", "got 7"}, RefusedRow{"name.codes=", "got 1"},
        RefusedRow{"name.codes=1,2,3,4,5,246", "out of range 0..245"},
        RefusedRow{"name=漢", "\"漢\" (U+6F22) is not a character a name can hold"},
        RefusedRow{"name=@", "(U+FF20) is not a character"},  // ＠ after the full-width mapping
        RefusedRow{"name=ゎ", "(U+308E)"}, RefusedRow{"name=a\tb", "\"\\x09\" (U+0009)"},
        RefusedRow{"name=abcdefg", "7 characters, at most 6"},
        RefusedRow{"name=\xff", "not valid UTF-8"}, RefusedRow{"name=a\x80", "not valid UTF-8"},
        RefusedRow{"name=\xe3\x81", "not valid UTF-8"}),
    RowName<RefusedRow>);

struct AcceptedRow {
  const char* text;
  std::function<void(SlotSpan)> expected;  // the same edit made through the core
};

void PrintTo(const AcceptedRow& row, std::ostream* os) { *os << row.text; }

class AcceptedAssignment : public ::testing::TestWithParam<AcceptedRow> {};

// Edits only the named field.
TEST_P(AcceptedAssignment, Edits) {
  // Each accepted row is applied to slot index 1 of a fresh image.
  const AcceptedRow& row = GetParam();
  SaveImage image = test::MakeImage(4);
  // The expected image gets the same edit through the core's own writers, so any other byte the
  // assignment touched makes the images differ.
  SaveImage expected = image;
  row.expected(expected.Slot(1));
  CompletionFlags flags;
  const std::string error = ApplyAssignmentText(row.text, image, 1, flags);
  // An empty error string means the assignment was taken.
  ASSERT_EQ(error, "");
  EXPECT_EQ(image, expected);
}

HeroName Name(std::initializer_list<int> indices) {
  // HeroName is zero-filled first, so listing fewer than six indices leaves the rest 0, and
  // Name({}) is all zeros, which is what "name=" writes.
  HeroName name{};
  std::copy(indices.begin(), indices.end(), name.begin());
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    , AcceptedAssignment,
    ::testing::Values(
        AcceptedRow{"money=2100000000", [](SlotSpan s) { WriteMoney(s, 2100000000); }},
        AcceptedRow{"money=000000000000000000000012", [](SlotSpan s) { WriteMoney(s, 12); }},
        AcceptedRow{"money=0", [](SlotSpan s) { WriteMoney(s, 0); }},
        AcceptedRow{"hours=99", [](SlotSpan s) { WriteHours(s, 99); }},
        AcceptedRow{"minutes=59", [](SlotSpan s) { WriteMinutes(s, 59); }},
        AcceptedRow{"actions=255", [](SlotSpan s) { WriteActions(s, 255); }},
        AcceptedRow{"char.20.max_hp=1023",
                    [](SlotSpan s) { WriteStatus(CharacterRecord(s, 20), Status::MaxHp, 1023); }},
        AcceptedRow{"char.0.sexy=255", [](SlotSpan s) { WriteStatus(CharacterRecord(s, 0), Status::Sexy, 255); }},
        AcceptedRow{"char.5.jmp=0", [](SlotSpan s) { WriteStatus(CharacterRecord(s, 5), Status::Jmp, 0); }},
        AcceptedRow{"char.0.weapon=0",
                    [](SlotSpan s) { WriteEquipmentCode(CharacterRecord(s, 0), EquipPart::Weapon, 0); }},
        AcceptedRow{"char.0.weapon=100",
                    [](SlotSpan s) { WriteEquipmentCode(CharacterRecord(s, 0), EquipPart::Weapon, 100); }},
        AcceptedRow{"char.1.head=1",
                    [](SlotSpan s) { WriteEquipmentCode(CharacterRecord(s, 1), EquipPart::Head, 1); }},
        AcceptedRow{"char.1.foot=250",
                    [](SlotSpan s) { WriteEquipmentCode(CharacterRecord(s, 1), EquipPart::Foot, 250); }},
        AcceptedRow{"inv.6.48=99",
                    [](SlotSpan s) {
                      // Read, change one count, write the whole category back, which matches what
                      // an inv.CAT.J assignment does to that category.
                      auto c = ReadCounts(s, 6);
                      c[48] = 99;
                      WriteCounts(s, 6, c);
                    }},
        AcceptedRow{"inv.0.80=31",
                    [](SlotSpan s) {
                      // Entry 80 is the last one of category 0, whose entries run 0..80.
                      auto c = ReadCounts(s, 0);
                      c[80] = 31;
                      WriteCounts(s, 0, c);
                    }},
        AcceptedRow{"inv.3.*=0", [](SlotSpan s) { WriteCounts(s, 3, std::vector<std::uint32_t>(44, 0)); }},
        AcceptedRow{"name=", [](SlotSpan s) { WriteHeroName(s, Name({})); }},
        AcceptedRow{"name=ﾘｵ", [](SlotSpan s) { WriteHeroName(s, Name({229, 165})); }},
        AcceptedRow{"name=a b", [](SlotSpan s) { WriteHeroName(s, Name({50, 1, 51})); }},
        AcceptedRow{"name=〜−ⅠⅩわ", [](SlotSpan s) { WriteHeroName(s, Name({5, 7, 236, 245, 153})); }},
        AcceptedRow{"name=ABCDEF", [](SlotSpan s) { WriteHeroName(s, Name({24, 25, 26, 27, 28, 29})); }},
        AcceptedRow{"name.codes=0,77,0,79,245,1", [](SlotSpan s) { WriteHeroName(s, Name({0, 77, 0, 79, 245, 1})); }},
        AcceptedRow{"party=20,0,0",
                    [](SlotSpan s) {
                      // "party=20,0,0" names character 0 twice; the members are a set of flags, so
                      // the duplicate just marks 0 again.
                      PartyMembers m{};
                      m[0] = m[20] = true;
                      WriteParty(s, m);
                    }},
        AcceptedRow{"party=", [](SlotSpan s) { WriteParty(s, PartyMembers{}); }},
        AcceptedRow{"skills.20=learn-all",
                    [](SlotSpan s) { ApplySkillOperation(SkillRecord(s, 20), SkillOperation::LearnAll); }}),
    RowName<AcceptedRow>);

// complete= assignments only add to the flags passed in, which are applied later when saving; the
// image stays as it was.
TEST(CompletionAssignment, IsCollectedNotAppliedUntilSaving) {
  SaveImage image = test::MakeImage(5);
  const SaveImage before = image;
  CompletionFlags flags;
  ASSERT_EQ(ApplyAssignmentText("complete=events,skills", image, 0, flags), "");
  // A second complete= adds units to the events and skills the first one gave, so flags build up
  // across calls.
  ASSERT_EQ(ApplyAssignmentText("complete=units", image, 0, flags), "");
  EXPECT_EQ(image, before);
  EXPECT_TRUE(flags.units);
  // costumes was named by neither assignment, so it stays false.
  EXPECT_FALSE(flags.costumes);
  EXPECT_TRUE(flags.events);
  EXPECT_TRUE(flags.skills);
}

}  // namespace
}  // namespace kestrow::cli
