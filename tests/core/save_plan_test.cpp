// The save plan: from what was read, what the front end holds and what the
// file holds now, whether to write, what to ask, what to take over, and the
// bytes. Every front end carries out the same plan, so these rows are what
// the window, the tool and the page do.

#include "fields/save_plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fixtures.h"
#include "format/file_layout.h"

namespace kestrow {
namespace {

using test::Bytes;

constexpr unsigned H = kRegionHeader, C = kRegionCommon, S1 = kRegionSlot1, S2 = kRegionSlot2;

// A byte of each region that the fixture's noise fills (no letter, no
// checksum, no present flag).
std::size_t ByteOf(unsigned region) {
  switch (region) {
    case H: return 4;                                  // between the letters
    case C: return kCommonFileOffset + 40;             // past the completion runs
    case S1: return kSlotAreaFileOffset + 100;         // in slot 1's records
    default: return kSlotAreaFileOffset + kSlotSize + 700;
  }
}

void Touch(Bytes& file, std::size_t offset, unsigned regions, std::uint8_t by = 1) {
  for (const unsigned r : {H, C, S1, S2})
    if (regions & r) file[offset + ByteOf(r)] ^= by;
}

void Edit(SaveImage& image, unsigned regions) {
  Bytes file(kSlotAreaFileOffset + kSlotAreaSize);
  PlaceImage(image, file, 0);
  Touch(file, 0, regions, 0x40);
  image = ImageFromFile(file, 0);
}

struct PlanCase {
  const char* name;
  unsigned edited;        // regions the user edited in the image
  unsigned elsewhere;     // regions another program changed in the file
  std::size_t slot;
  CompletionFlags completion;
  bool takeOthersChanges;
  SaveVerdict verdict;
  unsigned ask, takeOver, keep, writes;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

constexpr CompletionFlags kNone{};
constexpr CompletionFlags kUnits{true, false, false, false};

// clang-format off
const PlanCase kPlanCases[] = {
  // name                              edited  elsewhere   slot flags   takes  verdict              ask     takeOver keep writes
  {"unchanged",                        S1,     0,          0,   kNone,  true,  SaveVerdict::Write,  0,      0,      0,    S1},
  {"slot2_saved",                      S2,     0,          1,   kNone,  true,  SaveVerdict::Write,  0,      0,      0,    S2},
  {"other_slot_changed_taken_over",    S1,     S2,         0,   kNone,  true,  SaveVerdict::Write,  0,      S2,     0,    S1},
  {"other_slot_changed_and_edited",    S1|S2,  S2,         0,   kNone,  true,  SaveVerdict::Write,  0,      0,      S2,   S1},
  {"saved_slot_changed",               S1,     S1,         0,   kNone,  true,  SaveVerdict::Ask,    S1,     0,      0,    S1},
  {"unedited_saved_slot_changed",      0,      S1,         0,   kNone,  true,  SaveVerdict::Ask,    S1,     0,      0,    S1},
  {"common_changed_not_written",       S1,     C,          0,   kNone,  true,  SaveVerdict::Write,  0,      C,      0,    S1},
  {"common_changed_and_written",       S1,     C,          0,   kUnits, true,  SaveVerdict::Ask,    C,      0,      0,    C|S1},
  {"common_and_slot_written",          S1,     C|S1|S2,    0,   kUnits, true,  SaveVerdict::Ask,    C|S1,   S2,     0,    C|S1},
  // The header is never written: its change is never lost, so never asked.
  {"header_changed_only",              S1,     H,          0,   kNone,  true,  SaveVerdict::Write,  0,      H,      0,    S1},
  {"header_and_slot_changed",          S1,     H|S1,       0,   kNone,  true,  SaveVerdict::Ask,    S1,     H,      0,    S1},
  // The tool shows nothing it could take over: every change stops it.
  {"tool_other_slot_changed",          S1,     S2,         0,   kNone,  false, SaveVerdict::Ask,    S2,     0,      S2,   S1},
  {"tool_header_changed",              S1,     H,          0,   kNone,  false, SaveVerdict::Ask,    H,      0,      H,    S1},
  {"tool_unchanged",                   S1,     0,          0,   kNone,  false, SaveVerdict::Write,  0,      0,      0,    S1},
  {"no_such_slot",                     0,      0,          2,   kNone,  true,  SaveVerdict::NoSlot, 0,      0,      0,    0},
};
// clang-format on

class PlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, DecidesAsEveryFrontEndDoes) {
  const PlanCase& c = GetParam();
  for (const std::size_t offset : {std::size_t{0}, kSavPrefixSize}) {
    SCOPED_TRACE(offset);
    const std::size_t size = offset ? kPrefixedSavSize : 8192;
    SaveKnown known{size, offset, test::MakeImage(3), test::MakeImage(3)};
    Edit(known.image, c.edited);
    Bytes file = test::MakeFileBytes(known.baseline, size, offset);
    Touch(file, offset, c.elsewhere);
    const SaveImage now = ImageFromFile(file, offset);

    const SavePlan plan = PlanSave(known, file, {c.slot, c.completion, false, c.takeOthersChanges});
    EXPECT_EQ(plan.verdict, c.verdict);
    EXPECT_EQ(plan.ask, c.ask);
    EXPECT_EQ(plan.takeOver, c.takeOver);
    EXPECT_EQ(plan.keep, c.keep);
    EXPECT_EQ(plan.writes, c.writes);
    if (plan.verdict == SaveVerdict::Ask) {
      EXPECT_TRUE(plan.pieces.empty());
      EXPECT_EQ(plan.consent.regions & c.ask, c.ask);
      continue;
    }
    if (plan.verdict != SaveVerdict::Write) continue;
    EXPECT_EQ(plan.consent, OverwriteConsent{});

    // Exactly the regions written, at their places, with fresh checksums.
    SaveImage expected = known.image;
    ApplyCompletionFlags(expected, c.slot, c.completion);
    UpdateSlotCrc(expected.Slot(c.slot));
    if (c.writes & C) UpdateBlockCrc(expected.Common());
    std::vector<SavePiece> pieces;
    if (c.writes & C) pieces.push_back({offset + kCommonFileOffset, Bytes(expected.common.begin(), expected.common.end())});
    const auto slot = expected.Slot(c.slot);
    pieces.push_back({SlotFileOffset(offset, c.slot), Bytes(slot.begin(), slot.end())});
    EXPECT_EQ(plan.pieces, pieces);

    // Afterwards: written regions as written, taken over as in the file,
    // every other region as the front end had it.
    for (const unsigned r : {H, C, S1, S2}) {
      SCOPED_TRACE(r);
      const SaveImage& wantImage = (c.writes & r) ? expected : (c.takeOver & r) ? now : known.image;
      const SaveImage& wantBase = (c.writes & r) ? expected : (c.takeOver & r) ? now : known.baseline;
      EXPECT_EQ(DifferingRegions(plan.imageAfter, wantImage) & r, 0u);
      EXPECT_EQ(DifferingRegions(plan.baselineAfter, wantBase) & r, 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SavePlan, PlanTable, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Not the save that was read: refused whatever the consent, never offered 上書き保存.
TEST(SavePlan, RefusesAnotherSizeOrAnotherGame) {
  SaveKnown known{8192, 0, test::MakeImage(3), test::MakeImage(3)};
  const Bytes file = test::MakeFileBytes(known.baseline, 8192);
  const OverwriteConsent all{kAllRegions, {}};

  Bytes grown = file;
  grown.push_back(0);
  EXPECT_EQ(PlanSave(known, grown, {}).verdict, SaveVerdict::NotSameSize);
  EXPECT_EQ(PlanSave(known, Bytes(file.begin(), file.begin() + 4096), {}).verdict, SaveVerdict::NotSameSize);

  for (const HeaderLetter& letter : kHeaderLetters) {
    SCOPED_TRACE(letter.index);
    Bytes other = file;
    other[letter.index] ^= 0x20;
    const SavePlan plan = PlanSave(known, other, {}, all);
    EXPECT_EQ(plan.verdict, SaveVerdict::NotSameGame);
    EXPECT_TRUE(plan.pieces.empty());
    EXPECT_EQ(plan.consent.regions, 0u);
  }
}

// 上書き保存 covers the bytes the question saw, no more: a change that arrives
// while the question is open asks again, naming only what is new.
struct ConsentCase {
  const char* name;
  unsigned askedAbout;   // changed before the question
  unsigned thenChanged;  // changed again while it was open
  CompletionFlags completion;
  SaveVerdict verdict;
  unsigned ask;
};

void PrintTo(const ConsentCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const ConsentCase kConsentCases[] = {
  {"consented",                    S1,    0,  kNone,  SaveVerdict::Write, 0},
  {"same_slot_changed_again",      S1,    S1, kNone,  SaveVerdict::Ask,   S1},
  {"common_changed_since",         S1,    C,  kUnits, SaveVerdict::Ask,   C},
  {"unwritten_common_changed",     S1,    C,  kNone,  SaveVerdict::Write, 0},
  {"slot_changed_after_header",    H|C,   S1, kNone,  SaveVerdict::Ask,   S1},
  {"both_written_one_changed",     C|S1,  C,  kUnits, SaveVerdict::Ask,   C},
};
// clang-format on

class ConsentTable : public ::testing::TestWithParam<ConsentCase> {};

TEST_P(ConsentTable, CoversExactlyWhatWasAsked) {
  const ConsentCase& c = GetParam();
  SaveKnown known{8192, 0, test::MakeImage(3), test::MakeImage(3)};
  Edit(known.image, S1);
  const SaveIntent intent{0, c.completion, false, true};
  Bytes file = test::MakeFileBytes(known.baseline, 8192);
  Touch(file, 0, c.askedAbout);

  OverwriteConsent consent;
  const SavePlan first = PlanSave(known, file, intent);
  if (first.verdict == SaveVerdict::Ask) consent = first.consent;
  Touch(file, 0, c.thenChanged, 0x02);
  const SavePlan second = PlanSave(known, file, intent, consent);
  EXPECT_EQ(second.verdict, c.verdict);
  EXPECT_EQ(second.ask, c.ask);
  if (second.verdict == SaveVerdict::Ask) {
    // The next consent covers everything this save would write over.
    EXPECT_EQ(PlanSave(known, file, intent, second.consent).verdict, SaveVerdict::Write);
  }
}

INSTANTIATE_TEST_SUITE_P(SavePlan, ConsentTable, ::testing::ValuesIn(kConsentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A consent is for the bytes it saw: one for other bytes, other regions or
// cut short covers nothing.
TEST(SavePlan, ConsentOfOtherBytesCoversNothing) {
  SaveKnown known{8192, 0, test::MakeImage(3), test::MakeImage(3)};
  Bytes file = test::MakeFileBytes(known.baseline, 8192);
  Touch(file, 0, S1);
  const SavePlan asked = PlanSave(known, file, {});
  ASSERT_EQ(asked.verdict, SaveVerdict::Ask);
  EXPECT_EQ(asked.consent.regions, S1);
  EXPECT_EQ(asked.consent.seen.size(), kSlotSize);

  OverwriteConsent wrongRegion{S2, asked.consent.seen};
  OverwriteConsent cut{S1, Bytes(asked.consent.seen.begin(), asked.consent.seen.end() - 1)};
  OverwriteConsent oldBytes{S1, Bytes(known.baseline.Slot(0).begin(), known.baseline.Slot(0).end())};
  for (const OverwriteConsent& consent : {wrongRegion, cut, oldBytes})
    EXPECT_EQ(PlanSave(known, file, {}, consent).verdict, SaveVerdict::Ask);
  EXPECT_EQ(PlanSave(known, file, {}, asked.consent).verdict, SaveVerdict::Write);
}

// The completion commands go into the copy written; the image changes only
// through imageAfter, so a plan that is not carried out leaves nothing.
TEST(SavePlan, CompletionOnlyInWhatIsWritten) {
  SaveKnown known{8192, 0, test::MakeImage(3), test::MakeImage(3)};
  const Bytes file = test::MakeFileBytes(known.baseline, 8192);
  const SavePlan skills = PlanSave(known, file, {0, CompletionFlags{false, false, false, true}});
  ASSERT_EQ(skills.verdict, SaveVerdict::Write);
  ASSERT_EQ(skills.pieces.size(), 1u);
  for (std::size_t i = 0; i < kSkillDisplaySize; ++i)
    EXPECT_EQ(skills.pieces[0].bytes[kSkillDisplayOffset + i], 0xFF) << i;
  EXPECT_EQ(skills.imageAfter.Slot(0)[kSkillDisplayOffset], 0xFF);

  // The same image planned again without the command: its own bytes.
  const SavePlan plain = PlanSave(known, file, {0});
  ASSERT_EQ(plain.verdict, SaveVerdict::Write);
  EXPECT_TRUE(std::equal(plain.pieces[0].bytes.begin() + kSkillDisplayOffset,
                         plain.pieces[0].bytes.begin() + kSkillDisplayOffset + kSkillDisplaySize,
                         known.image.Slot(0).begin() + kSkillDisplayOffset));
  EXPECT_EQ(plain.pieces.size(), 1u);  // no common block either
}

}  // namespace
}  // namespace kestrow
