// diff: the lines for each kind of field, the byte runs that no field
// explains (foreign bits inside decoded bytes included), and the command's
// modes and exit codes.

#include "cli/diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "fixtures.h"
#include "format/byte_order.h"
#include "format/packed_list.h"
#include "run_tool.h"

namespace kestrow::cli {
namespace {

using test::Bytes;
using test::Contains;

// Joins n copies of a hex byte with single spaces, the form diff uses for byte lists; Repeat("00",
// 3) gives "00 00 00".
std::string Repeat(const std::string& hex, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += (i == 0 ? "" : " ") + hex;
  return s;
}

// Builds the expected party_raw text: the listed values first, then kEmptyPartyPlace up to
// kCharacterCount entries, all joined by commas.
std::string Party(std::initializer_list<std::uint32_t> first) {
  std::vector<std::uint32_t> raw(first);
  raw.resize(kCharacterCount, kEmptyPartyPlace);
  std::string s;
  for (const std::uint32_t v : raw) s += (s.empty() ? "" : ",") + std::to_string(v);
  return s;
}

// Noise everywhere, then known values in the fields and bytes the rows touch.
// The stored checksum is stale (0) on purpose: an edit then changes no
// checksum line, and a row about the checksum sets it itself.
SaveImage BaseImage() {
  SaveImage image = test::MakeImage(61);
  // Only slot 1 (index 0) gets the known values; slot 2 keeps its noise apart from its present
  // byte.
  const SlotSpan s = image.Slot(0);
  WriteMoney(s, 100);
  WriteHours(s, 1);
  WriteMinutes(s, 2);
  WriteActions(s, 3);
  WriteHeroName(s, HeroName{77, 79, 0, 0, 0, 0});
  PartyMembers party{};
  party[0] = party[3] = true;
  WriteParty(s, party);
  const RecordSpan record = CharacterRecord(s, 2);
  WriteStatus(record, Status::Lv, 10);
  WriteStatus(record, Status::MaxHp, 0);
  // The zero here is the baseline for the rows that set bits in byte 651, which is record byte 3
  // of character 2.
  record[3] = 0x00;  // max_hp's top two bits and six bits no field reads
  WriteEquipmentCode(record, EquipPart::Head, 6);
  // Skill records 0 and 1 start at zero, so LearnAll shows as 00 becoming FF, and a single stray
  // byte shows as a run from 00.
  std::fill(SkillRecord(s, 0).begin(), SkillRecord(s, 0).end(), std::uint8_t{0});
  std::fill(SkillRecord(s, 1).begin(), SkillRecord(s, 1).end(), std::uint8_t{0});
  // Bytes 40..55 start at zero so that the rows about undecoded runs have known old values.
  std::fill(s.begin() + 40, s.begin() + 56, std::uint8_t{0});
  s[299] = 0x00;  // top byte of the first equipment count word
  // Count 0 of category 3 is set to 2, giving the "inv.3.0: 2 -> 31" row a known starting value.
  auto counts = ReadCounts(s, 3);
  counts[0] = 2;
  WriteCounts(s, 3, counts);
  // Marks slot 1 present, so the present rows start from true and from byte value 01.
  s[kPresentOffset] = 1;
  WriteLE(s, kSlotCrcOffset, 4, 0);
  image.Slot(1)[kPresentOffset] = 1;
  // The common block starts at zero, so each CommonDiff row sees only its own edit.
  std::fill(image.common.begin(), image.common.end(), std::uint8_t{0});
  return image;
}

struct SlotRow {
  const char* name;
  // Edits a copy of slot 1 from BaseImage. The lines are the exact output expected from DiffSlots,
  // in order.
  std::function<void(SlotSpan)> edit;  // turns slot A into slot B
  std::vector<std::string> lines;
};

void PrintTo(const SlotRow& row, std::ostream* os) { *os << row.name; }

class SlotDiff : public ::testing::TestWithParam<SlotRow> {};

// Shows each difference once.
TEST_P(SlotDiff, EachOnce) {
  const SlotRow& row = GetParam();
  const SaveImage a = BaseImage();
  SaveImage b = a;
  row.edit(b.Slot(0));
  std::vector<std::string> lines;
  // Collects one Line() per Difference. An empty list means DiffSlots found nothing.
  for (const Difference& d : DiffSlots(a.Slot(0), std::as_const(b).Slot(0))) lines.push_back(d.Line());
  EXPECT_EQ(lines, row.lines);
}

INSTANTIATE_TEST_SUITE_P(
    , SlotDiff,
    ::testing::Values(
        SlotRow{"same", [](SlotSpan) {}, {}},
        SlotRow{"money_time_actions",
                [](SlotSpan s) {
                  // Minutes are not touched, so no minutes line may appear. The order of the lines
                  // follows the field order, not the order of the writes.
                  WriteMoney(s, 2100000000);
                  WriteHours(s, 99);
                  WriteActions(s, 0);
                },
                {"money: 100 -> 2100000000", "hours: 1 -> 99", "actions: 3 -> 0"}},
        SlotRow{"name", [](SlotSpan s) { WriteHeroName(s, HeroName{229, 165, 0, 0, 0, 0}); },
                {"name: \"あい\" (77,79,0,0,0,0) -> \"リオ\" (229,165,0,0,0,0)"}},
        // The game reads only three bits of a name code's high byte.
        SlotRow{"name_bits_the_game_ignores", [](SlotSpan s) { s[10] = 0x08; }, {"bytes 10..10: 00 -> 08"}},
        SlotRow{"party_member",
                [](SlotSpan s) {
                  // Adding member 5 changes both the decoded member set and the raw packed list,
                  // so two lines are expected.
                  PartyMembers m{};
                  m[0] = m[3] = m[5] = true;
                  WriteParty(s, m);
                },
                {"party: 0,3 -> 0,3,5", "party_raw: " + Party({0, 3}) + " -> " + Party({0, 3, 5})}},
        SlotRow{"party_order_only",
                [](SlotSpan s) { WritePackedList(s, kPartyList, [] {
                                   // The same two members in reverse order leave the decoded set
                                   // unchanged. Only the party_raw line differs.
                                   std::vector<std::uint32_t> raw(kCharacterCount, kEmptyPartyPlace);
                                   raw[0] = 3;
                                   raw[1] = 0;
                                   return raw;
                                 }()); },
                {"party_raw: " + Party({0, 3}) + " -> " + Party({3, 0})}},
        SlotRow{"status_and_equipment",
                [](SlotSpan s) {
                  // Two fields of one character record each give their own line, keyed by
                  // character index.
                  WriteStatus(CharacterRecord(s, 2), Status::Lv, 99);
                  WriteEquipmentCode(CharacterRecord(s, 2), EquipPart::Head, 59);
                },
                {"char.2.lv: 10 -> 99", "char.2.head: 6 -> 59"}},
        SlotRow{"status_top_bits", [](SlotSpan s) { WriteStatus(CharacterRecord(s, 2), Status::MaxHp, 1023); },
                {"char.2.max_hp: 0 -> 1023"}},
        // A bit between two status fields changes a byte that also holds max_hp.
        SlotRow{"bits_between_status_fields", [](SlotSpan s) { CharacterRecord(s, 2)[3] = 0x80; },
                {"bytes 651..651: 00 -> 80"}},
        SlotRow{"both_in_one_byte",
                [](SlotSpan s) {
                  // max_hp 1023 sets the two low bits of byte 651, and 0x80 sets a bit no field
                  // reads. The field line appears, and a run shows the whole byte as 83.
                  WriteStatus(CharacterRecord(s, 2), Status::MaxHp, 1023);
                  CharacterRecord(s, 2)[3] |= 0x80;
                },
                {"char.2.max_hp: 0 -> 1023", "bytes 651..651: 00 -> 83"}},
        SlotRow{"skills", [](SlotSpan s) { ApplySkillOperation(SkillRecord(s, 1), SkillOperation::LearnAll); },
                {"skills.1.acquired: " + Repeat("00", 15) + " -> " + Repeat("FF", 15)}},
        SlotRow{"skill_byte_no_one_reads", [](SlotSpan s) { SkillRecord(s, 0)[15] = 1; }, {"bytes 1271..1271: 00 -> 01"}},
        // Category 3 starts in the word where category 2 ends.
        SlotRow{"count_in_a_shared_word",
                [](SlotSpan s) {
                  // Only the decoded count changes, even though its word also holds category 2's
                  // data. No byte run is reported for the shared word.
                  auto counts = ReadCounts(s, 3);
                  counts[0] = 31;
                  WriteCounts(s, 3, counts);
                },
                {"inv.3.0: 2 -> 31"}},
        SlotRow{"count_word_top_bits", [](SlotSpan s) { s[299] = 0xC0; }, {"bytes 299..299: 00 -> C0"}},
        SlotRow{"undecoded_run",
                [](SlotSpan s) {
                  // Writes 1..10 into bytes 40..49. The expected line shows that a run's bytes are
                  // cut after eight, with "..." on each side.
                  for (std::size_t i = 0; i < 10; ++i) s[40 + i] = static_cast<std::uint8_t>(i + 1);
                },
                {"bytes 40..49: " + Repeat("00", 8) + " ... -> 01 02 03 04 05 06 07 08 ..."}},
        SlotRow{"two_runs",
                [](SlotSpan s) {
                  // Byte 41 stays equal, so the two changed bytes form two separate runs rather
                  // than one run of three.
                  s[40] = 1;
                  s[42] = 2;
                },
                {"bytes 40..40: 00 -> 01", "bytes 42..42: 00 -> 02"}},
        SlotRow{"present", [](SlotSpan s) { s[kPresentOffset] = 0; },
                {"present: true -> false", "bytes 39..39: 01 -> 00"}},
        SlotRow{"present_byte_value_only", [](SlotSpan s) { s[kPresentOffset] = 7; }, {"bytes 39..39: 01 -> 07"}}),
    [](const ::testing::TestParamInfo<SlotRow>& info) { return std::string(info.param.name); });

TEST(SlotDiffRules, ChecksumStoredAndValidity) {
  const SaveImage a = BaseImage();
  SaveImage b = a;
  UpdateSlotCrc(b.Slot(0));
  const std::vector<Difference> diffs = DiffSlots(a.Slot(0), std::as_const(b).Slot(0));
  // 16 bytes holds "0x", eight hex digits and the terminating zero.
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08X", static_cast<unsigned>(StoredSlotCrc(b.Slot(0))));
  // Refreshing the checksum gives exactly two lines: the stored value and whether it matches the
  // slot.
  ASSERT_EQ(diffs.size(), 2u);
  EXPECT_EQ(diffs[0].Line(), "crc_stored: 0x00000000 -> " + std::string(crc));
  EXPECT_EQ(diffs[1].Line(), "crc_valid: false -> true");
}

// Equal bytes are never reported, not even where the core's writer would
// store them differently (an unknown name code reads as the full-width space).
TEST(SlotDiffRules, NothingForEqualSlotsWhateverTheyHold) {
  // A slot compared with itself must give no lines for any of 20 noise images, whatever bytes they
  // hold.
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    const SaveImage a = test::MakeImage(seed);
    EXPECT_TRUE(DiffSlots(a.Slot(0), a.Slot(0)).empty()) << seed;
  }
}

// Writing a name rewrites all six positions, and a code outside the table
// comes back as the full-width space; bytes that are equal in both slots must
// still not be reported.
TEST(SlotDiffRules, AWriterThatNormalisesBytesAddsNoRun) {
  SaveImage a = BaseImage();
  a.Slot(0)[10] = 0x87;  // a code the name table does not hold
  a.Slot(0)[11] = 0xFF;
  SaveImage b = a;
  // WriteHeroName rewrites all six name positions. The next two lines put the same raw bytes back,
  // so bytes 10 and 11 are equal in both slots.
  WriteHeroName(b.Slot(0), HeroName{229, 79, 0, 0, 0, 0});
  b.Slot(0)[10] = 0x87;
  b.Slot(0)[11] = 0xFF;
  std::vector<std::string> lines;
  for (const Difference& d : DiffSlots(a.Slot(0), std::as_const(b).Slot(0))) lines.push_back(d.Line());
  // The name line alone is expected; no byte run may appear for bytes 10..11.
  EXPECT_EQ(lines, (std::vector<std::string>{"name: \"あい　\" (77,79,0,0,0,1) -> \"リい　\" (229,79,0,0,0,1)"}));
}

// Between two unrelated slots: runs hold only differing bytes, and every
// differing byte where no field lies is in a run.
TEST(SlotDiffRules, RunsCoverExactlyTheUndecodedDifferences) {
  const SaveImage a = test::MakeImage(71), b = test::MakeImage(72);
  const ConstSlotSpan sa = a.Slot(0), sb = b.Slot(0);
  // Marks each offset covered by a reported byte run, checked against the offsets without a field
  // below.
  std::vector<bool> inRun(kSlotSize, false);
  std::size_t fields = 0;
  for (const Difference& d : DiffSlots(sa, sb)) {
    // A Difference without bytes is a field line; only runs carry a "bytes first..last" key.
    if (!d.bytes) {
      ++fields;
      continue;
    }
    std::size_t first = 0, last = 0;
    // Parses the inclusive range from the key. Each byte in it must differ between the two slots.
    ASSERT_EQ(std::sscanf(d.key.c_str(), "bytes %zu..%zu", &first, &last), 2) << d.key;
    for (std::size_t i = first; i <= last; ++i) {
      EXPECT_NE(sa[i], sb[i]) << "byte " << i << " is equal but in " << d.key;
      inRun[i] = true;
    }
  }
  // Two unrelated noise slots should differ in many fields, so few field lines would suggest
  // decoding stopped early.
  EXPECT_GT(fields, 100u);
  for (std::size_t i = 0; i < kSlotSize; ++i) {
    // The offsets this test treats as holding no field. Every differing byte among them must lie
    // inside some run.
    const bool noField = (i >= 12 && i < 32) || i == 38 || (i >= 40 && i < 157) || (i >= 158 && i < 296);
    if (noField && sa[i] != sb[i]) {
      EXPECT_TRUE(inRun[i]) << "byte " << i;
    }
  }
}

struct CommonRow {
  const char* name;
  std::function<void(SaveImage&)> edit;
  std::vector<std::string> lines;
};

void PrintTo(const CommonRow& row, std::ostream* os) { *os << row.name; }

class CommonDiff : public ::testing::TestWithParam<CommonRow> {};

// Shows each difference once.
TEST_P(CommonDiff, EachOnce) {
  const CommonRow& row = GetParam();
  const SaveImage a = BaseImage();
  SaveImage b = a;
  row.edit(b);
  std::vector<std::string> lines;
  // Line("common") prefixes each key, giving "common.units" for fields and "common bytes" for
  // runs.
  for (const Difference& d : DiffCommonBlocks(a.common, b.common)) lines.push_back(d.Line("common"));
  EXPECT_EQ(lines, row.lines);
}

INSTANTIATE_TEST_SUITE_P(
    , CommonDiff,
    ::testing::Values(
        CommonRow{"same", [](SaveImage&) {}, {}},
        CommonRow{"units_and_events",
                  [](SaveImage& im) { ApplyCompletionFlags(im, 0, {.units = true, .events = true}); },
                  {"common.units: " + Repeat("00", 6) + " -> " + Repeat("FF", 6),
                   "common.events: " + Repeat("00", 4) + " -> " + Repeat("FF", 4)}},
        CommonRow{"costumes", [](SaveImage& im) { ApplyCompletionFlags(im, 0, {.costumes = true}); },
                  {"common.costumes: " + Repeat("00", 9) + " -> " + Repeat("FF", 9)}},
        CommonRow{"crc", [](SaveImage& im) { WriteLE(im.Common(), kCommonCrcOffset, 4, 0x12345678); },
                  {"common.crc_stored: 0x00000000 -> 0x12345678"}},
        CommonRow{"undecoded",
                  [](SaveImage& im) {
                    // Three bytes far apart give three runs of one byte each.
                    im.common[0] = 1;
                    im.common[31] = 2;
                    im.common[47] = 3;
                  },
                  {"common bytes 0..0: 00 -> 01", "common bytes 31..31: 00 -> 02", "common bytes 47..47: 00 -> 03"}}),
    [](const ::testing::TestParamInfo<CommonRow>& info) { return std::string(info.param.name); });

TEST(HeaderDiff, ShowsTheWholeHeaderAsText) {
  const SaveImage a = BaseImage();
  SaveImage b = a;
  b.header[4] = 0x01;
  const auto diffs = DiffHeaders(a, b);
  ASSERT_EQ(diffs.size(), 1u);
  // The whole header is shown as quoted text, with the non-printing byte written as \x01.
  EXPECT_EQ(diffs[0].Line(), "header: \"KESTROWMANDA\" -> \"KEST\\x01OWMANDA\"");
}

// --- The command -----------------------------------------------------------------

TEST(DiffCommand, ModesPrefixesAndExitCodes) {
  test::TempDir dir;
  SaveImage image = test::MakeImage(81);
  WriteMoney(image.Slot(0), 10);
  WriteMoney(image.Slot(1), 10);
  // Both checksums are made to match first, so that file a serves as a known-good baseline.
  UpdateSlotCrc(image.Slot(0));
  UpdateSlotCrc(image.Slot(1));
  const Bytes file = test::MakeFileBytes(image);
  test::WriteFile(dir / "a.dsv", file);
  SaveImage edited = image;
  WriteMoney(edited.Slot(1), 20);
  ApplyCompletionFlags(edited, 1, {.units = true});
  // File b has the edited image behind a 154-byte prefix in an 8346-byte file. The size and offset
  // lines therefore come first in the full diff.
  test::WriteFile(dir / "b.sav", test::MakeFileBytes(edited, 8346, 154));
  const std::string a = (dir / "a.dsv").string(), b = (dir / "b.sav").string();

  const test::ToolRun full = test::RunTool({"diff", a, b});
  // Exit code 1 means differences were found; 0 means none.
  EXPECT_EQ(full.exitCode, 1) << full.Describe();
  EXPECT_EQ(full.out.rfind("size: 8192 -> 8346\nimage_offset: 0 -> 154\n", 0), 0u) << full.out;
  EXPECT_TRUE(Contains(full.out, "\ncommon.units: ")) << full.out;
  // In full mode slot keys carry a "slot2." prefix. Slot 1 is unchanged, so no "slot1." key may
  // appear.
  EXPECT_TRUE(Contains(full.out, "\nslot2.money: 10 -> 20\n")) << full.out;
  EXPECT_FALSE(Contains(full.out, "slot1.")) << full.out;
  EXPECT_EQ(full.err, "");

  // --slot 2 limits the output to that slot, with its keys unprefixed and no common block.
  const test::ToolRun slot2 = test::RunTool({"diff", a, b, "--slot", "2"});
  EXPECT_EQ(slot2.exitCode, 1) << slot2.Describe();
  EXPECT_TRUE(Contains(slot2.out, "\nmoney: 10 -> 20\n")) << slot2.out;
  EXPECT_FALSE(Contains(slot2.out, "common")) << slot2.out;

  // The "--slot=1" form is accepted too. Slot 1 is equal in both files, so the run exits 0 with no
  // output.
  const test::ToolRun slot1 = test::RunTool({"diff", a, b, "--slot=1"});
  EXPECT_EQ(slot1.exitCode, 0) << slot1.Describe();
  EXPECT_EQ(slot1.out, "");

  const test::ToolRun same = test::RunTool({"diff", a, a});
  EXPECT_EQ(same.exitCode, 0) << same.Describe();
  EXPECT_EQ(same.out, "");

  // Slot 1 as old, slot 2 as new, both of one file.
  const test::ToolRun slots = test::RunTool({"diff", b, "--slots"});
  // Slot 2 differs from slot 1 only in money among the checked lines, so the run exits 1.
  EXPECT_EQ(slots.exitCode, 1) << slots.Describe();
  EXPECT_TRUE(Contains(slots.out, "\nmoney: 10 -> 20\n")) << slots.out;

  EXPECT_EQ(test::ReadFile(a), file);  // diff never writes
}

}  // namespace
}  // namespace kestrow::cli
