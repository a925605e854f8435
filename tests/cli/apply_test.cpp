// apply: a dump, edited, applied, gives the very file that set gives for the
// same edits; what set refuses, apply refuses with the same words; fields the
// document only repeats are not written.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "fields/character_record.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "fixtures.h"
#include "run_tool.h"
#include "storage/save_file.h"

namespace kestrow::test {
namespace {

using Json = nlohmann::json;

// Values outside set's ranges, as the game or another tool may have stored them.
SaveImage OddImage(std::uint32_t seed) {
  // Starts from the fixture image for the seed and pushes slot 0 past set's ranges: money
  // 4,000,000,000 is above set's 0..2100000000, 120 hours is above 0..99, character 4's head gets
  // code 251, and the first count of category 6 becomes 120, above that category's 0..99.
  SaveImage image = StaleImage(seed);
  const SlotSpan s = image.Slot(0);
  WriteMoney(s, 4'000'000'000u);
  WriteHours(s, 120);
  WriteEquipmentCode(CharacterRecord(s, 4), EquipPart::Head, 251);
  // The whole category is read, one count changed and the list written back, so the other counts
  // of category 6 keep the stale image's values.
  auto counts = ReadCounts(s, 6);
  counts[0] = 120;
  WriteCounts(s, 6, counts);
  return image;
}

// Runs dump on the file with any extra options and parses its standard output. A nonzero exit
// throws with the run's description, so a failed dump shows the tool's own words rather than a
// JSON parse error on whatever it printed.
Json Dump(const std::string& path, const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"dump", path};
  args.insert(args.end(), options.begin(), options.end());
  const ToolRun run = RunTool(args);
  if (run.exitCode != 0) throw std::runtime_error("dump failed: " + run.Describe());
  return Json::parse(run.out);
}

// The text's bytes are written unchanged, with no newline added, so an empty string gives an empty
// file, which the standard input test relies on.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

// Two identical copies of one save in one temporary directory: one is edited through apply, the
// other through set, and the two files must end up equal. The path strings are built from dir, so
// dir must stay declared before them, since members are initialized in declaration order.
struct TwoCopies {
  TempDir dir;
  std::string viaApply = (dir / "apply.sav").string();
  std::string viaSet = (dir / "set.sav").string();
  std::string patch = (dir / "patch.json").string();
  Bytes original;

  // Only the two copies are written here; the patch file is left for each test to write. original
  // keeps the starting bytes for later comparisons.
  explicit TwoCopies(const Bytes& file) : original(file) {
    WriteFile(viaApply, file);
    WriteFile(viaSet, file);
  }
};

// Compares the whole files, and on a mismatch DiffRanges names the byte ranges that differ.
void ExpectSameFile(const std::string& a, const std::string& b) {
  const Bytes x = ReadFile(a), y = ReadFile(b);
  EXPECT_EQ(x, y) << "differs at " << DiffRanges(x, y);
}

TEST(ApplyCommand, DumpEditApplyGivesWhatSetGives) {
  TwoCopies files(MakeFileBytes(StaleImage(91)));
  Json doc = Dump(files.viaApply);
  // slots[0] is the slot the tool reports as slot 1.
  Json& slot1 = doc["slots"][0];
  slot1["money"] = 777;
  slot1["hours"] = 5;
  slot1["hero_name"]["text"] = "リオ";
  // The party is given as 5, 0, 3 while set gets 0,3,5; the files must still match, so member
  // order does not reach the file.
  slot1["party"] = {5, 0, 3};
  slot1["characters"][3]["status"]["lv"] = 99;
  slot1["characters"][3]["status"]["max_hp"] = 1023;
  slot1["characters"][3]["equipment"]["weapon"] = 42;
  // Fifteen acquired bytes of 255 with thirty-two zero mastery bytes is the content set's
  // skills.0=learn-all gives; apply takes only skill contents that master, learn-all or forget
  // would produce.
  slot1["characters"][0]["skills"]["acquired"] = std::vector<int>(15, 255);
  slot1["characters"][0]["skills"]["mastery"] = std::vector<int>(32, 0);
  // Entry 48 is the last one of category 6, whose entries run 0..48.
  slot1["inventory"][6][48] = 99;
  slot1["inventory"][3][0] = 31;
  // Written indented over many lines; the second apply below uses the compact form, so both
  // layouts get parsed.
  WriteText(files.patch, doc.dump(2));

  // apply is handed the whole dump and not just the edits, so fields the document only repeats
  // must leave the file alone for it to match set.
  const ToolRun apply = RunTool({"apply", files.viaApply, files.patch});
  ASSERT_EQ(apply.exitCode, 0) << apply.Describe();
  // Slot 2 was not edited, so only slot 1 is reported as saved.
  EXPECT_EQ(apply.out, "saved slot 1 of " + files.viaApply + "\n");
  // The same edits as assignments; party order and skills differ in form from the dump but must
  // give the same bytes.
  const ToolRun set = RunTool({"set", files.viaSet, "money=777", "hours=5", "name=リオ", "party=0,3,5", "char.3.lv=99",
                               "char.3.max_hp=1023", "char.3.weapon=42", "skills.0=learn-all", "inv.6.48=99",
                               "inv.3.0=31"});
  ASSERT_EQ(set.exitCode, 0) << set.Describe();
  ExpectSameFile(files.viaApply, files.viaSet);

  // The file's dump now shows the edits, and applying it again changes nothing.
  const Json after = Dump(files.viaApply);
  EXPECT_EQ(after["slots"][0]["money"], 777);
  EXPECT_EQ(after["slots"][0]["hero_name"]["text"], "リオ");
  // The new dump, applied again unchanged, has to be recognised as holding nothing new.
  WriteText(files.patch, after.dump());
  // Captured before the second apply, so the equality below shows that nothing was written at all.
  const Bytes saved = ReadFile(files.viaApply);
  const ToolRun again = RunTool({"apply", files.viaApply, files.patch});
  EXPECT_EQ(again.exitCode, 0) << again.Describe();
  EXPECT_TRUE(Contains(again.out, "nothing to change")) << again.Describe();
  EXPECT_EQ(ReadFile(files.viaApply), saved);
}

TEST(ApplyCommand, ReadsThePatchFromStandardInputForADash) {
  // dump FILE | (edit) | apply FILE -: the same file as applying it from a file.
  TwoCopies files(MakeFileBytes(StaleImage(93)));
  Json doc = Dump(files.viaApply);
  doc["slots"][0]["money"] = 4242;
  doc["slots"][1]["characters"][2]["status"]["lv"] = 77;
  WriteText(files.patch, doc.dump());
  // stdinPath makes the patch file the tool's standard input, and "-" in place of a patch path
  // tells apply to read it.
  RunOptions piped;
  piped.stdinPath = files.patch;
  const ToolRun fromStdin = RunTool({"apply", files.viaApply, "-"}, piped);
  ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.Describe();
  // The other copy gets the same patch from the file, so equal bytes show that the source of the
  // document makes no difference.
  const ToolRun fromFile = RunTool({"apply", files.viaSet, files.patch});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.Describe();
  ExpectSameFile(files.viaApply, files.viaSet);
  // Guards against both copies matching only because neither apply changed anything.
  EXPECT_NE(ReadFile(files.viaApply), files.original);

  // An empty or broken document on standard input is named as such, and
  // nothing is written.
  for (const char* text : {"", "{\"slots\": ["}) {
    WriteText(files.patch, text);
    // Read again on each pass, because the file already differs from original after the apply
    // above.
    const Bytes before = ReadFile(files.viaApply);
    const ToolRun broken = RunTool({"apply", files.viaApply, "-"}, piped);
    EXPECT_EQ(broken.exitCode, 2) << broken.Describe();
    EXPECT_TRUE(Contains(broken.err, "standard input: not valid JSON")) << broken.Describe();
    EXPECT_EQ(ReadFile(files.viaApply), before);
  }
}

// Every row: an edit of a dump of both slots, the assignments set is given
// for the same result (empty: the file must not change at all).
struct RoundTripRow {
  const char* name;
  // Edits the dump of both slots in place before it is written as the patch.
  std::function<void(Json&)> edit;
  std::vector<std::string> setArgs;  // after "set FILE"
};

// gtest prints a parameter through PrintTo; the row's name is printed, since the std::function
// member has nothing readable to show.
void PrintTo(const RoundTripRow& row, std::ostream* os) { *os << row.name; }

class ApplyRoundTrip : public ::testing::TestWithParam<RoundTripRow> {};

TEST_P(ApplyRoundTrip, MatchesSet) {
  const RoundTripRow& row = GetParam();
  // The odd image makes the dump repeat values set would refuse, so each row also checks that
  // repeating them is no obstacle.
  TwoCopies files(MakeFileBytes(OddImage(92)));
  Json doc = Dump(files.viaApply);
  row.edit(doc);
  WriteText(files.patch, doc.dump());
  const ToolRun apply = RunTool({"apply", files.viaApply, files.patch});
  ASSERT_EQ(apply.exitCode, 0) << apply.Describe();
  // An empty setArgs means the edit must write nothing: apply still exits 0, and the file has to
  // equal its original bytes exactly.
  if (row.setArgs.empty()) {
    EXPECT_EQ(ReadFile(files.viaApply), files.original);
    return;
  }
  // set gets the file and then the row's assignments, in the same argument shape the row comment
  // names.
  std::vector<std::string> args = {"set", files.viaSet};
  args.insert(args.end(), row.setArgs.begin(), row.setArgs.end());
  const ToolRun set = RunTool(args);
  ASSERT_EQ(set.exitCode, 0) << set.Describe();
  ExpectSameFile(files.viaApply, files.viaSet);
}

// The empty prefix leaves the suite's own name, and the last argument names each case after its
// row.
INSTANTIATE_TEST_SUITE_P(
    , ApplyRoundTrip,
    ::testing::Values(
        RoundTripRow{"unchanged_dump", [](Json&) {}, {}},
        // A value outside set's range that the document merely repeats does not stop it.
        RoundTripRow{"repeated_values_out_of_range", [](Json& d) { d["slots"][0]["minutes"] = 1; },
                     {"minutes=1"}},
        RoundTripRow{"slot_2_only_writes_slot_2", [](Json& d) { d["slots"][1]["minutes"] = 59; },
                     {"--slot", "2", "minutes=59"}},
        RoundTripRow{"name_indices",
                     [](Json& d) { d["slots"][0]["hero_name"]["indices"] = {77, 0, 79, 0, 0, 245}; },
                     {"name.codes=77,0,79,0,0,245"}},
        RoundTripRow{"name_both_agreeing",
                     [](Json& d) {
                       // Text and indices are both given and agree, which apply accepts; when they
                       // disagree it refuses (see name_and_indices_disagree below).
                       d["slots"][0]["hero_name"] = {{"text", "あい"}, {"indices", {77, 79, 0, 0, 0, 0}}};
                     },
                     {"name.codes=77,79,0,0,0,0"}},
        RoundTripRow{"party_nobody", [](Json& d) { d["slots"][0]["party"] = Json::array(); }, {"party="}},
        RoundTripRow{"forget_skills",
                     [](Json& d) {
                       // All-zero acquired and mastery bytes for character 7 is what set's forget
                       // gives.
                       d["slots"][0]["characters"][7]["skills"]["acquired"] = std::vector<int>(15, 0);
                       d["slots"][0]["characters"][7]["skills"]["mastery"] = std::vector<int>(32, 0);
                     },
                     {"skills.7=forget"}},
        RoundTripRow{"master_acquired",
                     [](Json& d) { d["slots"][0]["characters"][8]["skills"]["mastery"] = std::vector<int>(32, 0); },
                     {"skills.8=master"}},
        // The skill display flags are the mastery bytes of the last character.
        RoundTripRow{"skill_display_flags",
                     [](Json& d) {
                       // Mastery bytes of 255 on character 20 are what complete=skills writes, so
                       // apply turns the edit into that flag.
                       d["slots"][0]["characters"][20]["skills"]["mastery"] = std::vector<int>(32, 255);
                     },
                     {"complete=skills"}},
        RoundTripRow{"learn_all_then_display_flags",
                     [](Json& d) {
                       // Both edits on character 20: learn-all for its acquired bytes, then the
                       // display flags for its mastery bytes, in that order for set.
                       d["slots"][0]["characters"][20]["skills"]["acquired"] = std::vector<int>(15, 255);
                       d["slots"][0]["characters"][20]["skills"]["mastery"] = std::vector<int>(32, 255);
                     },
                     {"skills.20=learn-all", "complete=skills"}},
        RoundTripRow{"null_category_left_alone",
                     [](Json& d) {
                       // A null category is skipped entirely, while the next category's first
                       // count is still written.
                       Json& inv = d["slots"][0]["inventory"];
                       inv[0] = nullptr;
                       inv[1][0] = 0;
                     },
                     {"inv.1.0=0"}},
        RoundTripRow{"informative_fields_ignored",
                     [](Json& d) {
                       // Every one of these fields is informative only: even values that
                       // contradict the file, such as size 1 or present false, must leave it
                       // unchanged.
                       d["size"] = 1;
                       d["common"]["crc_stored"] = 0;
                       d["slots"][0]["crc_stored"] = 0;
                       d["slots"][0]["present"] = false;
                       d["slots"][0]["party_raw"] = Json::array();
                       d["slots"][0]["characters"][0]["name"] = "x";
                     },
                     {}}),
    [](const ::testing::TestParamInfo<RoundTripRow>& info) { return std::string(info.param.name); });

// Each slot's money changes, so both are written and reported in slot order, one line each.
TEST(ApplyCommand, BothSlotsOfOneDocument) {
  TwoCopies files(MakeFileBytes(StaleImage(93)));
  Json doc = Dump(files.viaApply);
  doc["slots"][0]["money"] = 1;
  doc["slots"][1]["money"] = 2;
  WriteText(files.patch, doc.dump());
  const ToolRun apply = RunTool({"apply", files.viaApply, files.patch});
  ASSERT_EQ(apply.exitCode, 0) << apply.Describe();
  EXPECT_EQ(apply.out, "saved slot 1 of " + files.viaApply + "\nsaved slot 2 of " + files.viaApply + "\n");
  // set writes slot 1 unless given --slot, so slot 2 needs a second run.
  ASSERT_EQ(RunTool({"set", files.viaSet, "money=1"}).exitCode, 0);
  ASSERT_EQ(RunTool({"set", files.viaSet, "--slot", "2", "money=2"}).exitCode, 0);
  ExpectSameFile(files.viaApply, files.viaSet);
}

// A small hand-written document, put into another slot than it names.
TEST(ApplyCommand, SlotOptionRedirectsTheOnlyEntry) {
  TwoCopies files(MakeFileBytes(StaleImage(94)));
  // A document with only the fields to change: it names slot 1, and --slot 2 sends it into slot 2
  // instead. Fields it leaves out stay as they are, so the result must equal set's two assignments
  // on slot 2.
  WriteText(files.patch, R"({"slots": [{"slot": 1, "money": 5, "characters": [{"index": 4, "status": {"str": 7}}]}]})");
  const ToolRun apply = RunTool({"apply", files.viaApply, files.patch, "--slot", "2"});
  ASSERT_EQ(apply.exitCode, 0) << apply.Describe();
  ASSERT_EQ(RunTool({"set", files.viaSet, "--slot", "2", "money=5", "char.4.str=7"}).exitCode, 0);
  ExpectSameFile(files.viaApply, files.viaSet);
}

struct RefusedRow {
  const char* name;
  // Takes a dump of the row's own file, so Edit rows change a document that is otherwise valid.
  std::function<std::string(Json)> patch;  // from a dump of both slots to the text applied
  std::vector<std::string> options;
  int exitCode;
  std::vector<std::string> says;  // parts of stderr
  // Set only by the row that expects "slot 2 holds no game"; it is passed negated into the fixture
  // that builds the file.
  bool slot2Empty = false;
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class ApplyRefuses : public ::testing::TestWithParam<RefusedRow> {};

// A refused patch says why and writes nothing.
TEST_P(ApplyRefuses, NothingWritten) {
  const RefusedRow& row = GetParam();
  TempDir dir;
  const std::string path = (dir / "game.sav").string(), patch = (dir / "patch.json").string();
  // Kept so the end of the test can show the refused apply left every byte alone.
  const Bytes file = MakeFileBytes(StaleImage(95, true, !row.slot2Empty));
  WriteFile(path, file);
  // The patch comes from a dump of this very file, so any refusal is caused by the row's change
  // alone.
  WriteText(patch, row.patch(Dump(path)));
  std::vector<std::string> args = {"apply", path, patch};
  args.insert(args.end(), row.options.begin(), row.options.end());
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.exitCode, row.exitCode) << run.Describe();
  // Each listed part must appear in standard error; the full message can say more.
  for (const std::string& part : row.says) EXPECT_TRUE(Contains(run.err, part)) << part << "\n" << run.Describe();
  // No "saved" line may be printed, even for a slot whose own edits were valid.
  EXPECT_FALSE(Contains(run.out, "saved")) << run.Describe();
  EXPECT_EQ(ReadFile(path), file);
}

// The dump is taken by value, so each call edits its own copy, and the result is written compact.
std::function<std::string(Json)> Edit(std::function<void(Json&)> edit) {
  return [edit](Json d) {
    edit(d);
    return d.dump();
  };
}
// Ignores the dump and gives fixed text, for documents that editing a dump can't produce: broken
// JSON, numbers beyond a double, or a slot missing from the file.
std::function<std::string(Json)> Text(std::string text) {
  return [text](Json) { return text; };
}

INSTANTIATE_TEST_SUITE_P(
    , ApplyRefuses,
    ::testing::Values(
        // set's own words, with the assignment apply made of the field.
        RefusedRow{"out_of_range", Edit([](Json& d) { d["slots"][0]["money"] = 2100000001; }), {}, 2,
                   {"slot 1: invalid assignment \"money=2100000001\": money: 2100000001 is out of range "
                    "0..2100000000",
                    "nothing was written"}},
        RefusedRow{"negative", Edit([](Json& d) { d["slots"][1]["hours"] = -1; }), {}, 2,
                   {"slot 2: invalid assignment \"hours=-1\": hours: \"-1\" is not a plain decimal number"}},
        RefusedRow{"every_error_named",
                   Edit([](Json& d) {
                     // Two invalid values and one valid one: both errors must be named, rather
                     // than stopping at the first, and the valid money edit is not written either.
                     d["slots"][0]["characters"][2]["status"]["lv"] = 256;
                     d["slots"][0]["characters"][2]["equipment"]["weapon"] = 101;
                     d["slots"][0]["money"] = 1;
                   }),
                   {}, 2,
                   {"\"char.2.lv=256\"", "\"char.2.weapon=101\": char.2.weapon: code 101 is neither a weapon"}},
        RefusedRow{"name_not_in_table", Edit([](Json& d) { d["slots"][0]["hero_name"]["text"] = "漢"; }), {}, 2,
                   {"invalid assignment \"name=漢\": name: \"漢\" (U+6F22) is not a character a name can hold"}},
        RefusedRow{"name_and_indices_disagree",
                   Edit([](Json& d) {
                     // The text and indices name different names, which apply refuses instead of
                     // choosing one.
                     d["slots"][0]["hero_name"] = {{"text", "リオ"}, {"indices", {77, 79, 0, 0, 0, 0}}};
                   }),
                   {}, 2, {"slots[0].hero_name: text and indices name different names"}},
        RefusedRow{"fraction", Edit([](Json& d) { d["slots"][0]["money"] = 1.5; }), {}, 2,
                   {"slots[0].money: expected a whole number, got 1.5"}},
        RefusedRow{"number_as_text", Edit([](Json& d) { d["slots"][0]["money"] = "5"; }), {}, 2,
                   {"slots[0].money: expected a whole number, got \"5\""}},
        RefusedRow{"unknown_field", Edit([](Json& d) { d["slots"][0]["monye"] = 5; }), {}, 2,
                   {"slots[0]: \"monye\" is not a field apply knows"}},
        RefusedRow{"unknown_status", Edit([](Json& d) { d["slots"][0]["characters"][1]["status"]["luck"] = 5; }), {},
                   2, {"slots[0].characters[1].status: \"luck\" is not a status key"}},
        RefusedRow{"short_count_list", Edit([](Json& d) { d["slots"][0]["inventory"][6].erase(48); }), {}, 2,
                   {"slots[0].inventory[6]: expected a list of 49 counts"}},
        RefusedRow{"skills_set_cannot_make",
                   Edit([](Json& d) { d["slots"][0]["characters"][5]["skills"]["acquired"][0] = 1; }), {}, 2,
                   {"slots[0].characters[5].skills: skills can only be set to what master, learn-all or forget"}},
        RefusedRow{"skill_byte_too_large",
                   Edit([](Json& d) { d["slots"][0]["characters"][5]["skills"]["mastery"][31] = 256; }), {}, 2,
                   {"slots[0].characters[5].skills.mastery[31]: expected a byte 0..255, got 256"}},
        RefusedRow{"character_twice",
                   Edit([](Json& d) { d["slots"][0]["characters"][1]["index"] = 0; }), {}, 2,
                   {"characters[1].index: character 0 appears twice"}},
        RefusedRow{"character_without_index",
                   Edit([](Json& d) { d["slots"][0]["characters"][1].erase("index"); }), {}, 2,
                   {"characters[1]: the character's \"index\" is missing"}},
        RefusedRow{"slot_twice", Edit([](Json& d) { d["slots"][1]["slot"] = 1; }), {}, 2,
                   {"slots[1]: slot 1 appears twice"}},
        RefusedRow{"slot_3", Edit([](Json& d) { d["slots"][1]["slot"] = 3; }), {}, 2,
                   {"slots[1].slot: expected 1 or 2, got 3"}},
        RefusedRow{"slot_option_with_two_slots", Edit([](Json&) {}), {"--slot", "1"}, 2,
                   {"--slot takes a document with exactly one slot, this one has 2"}},
        RefusedRow{"target_slot_empty", Text(R"({"slots": [{"slot": 2, "money": 1}]})"), {}, 2,
                   {"slot 2 holds no game"}, true},
        // Numbers no field holds, whatever way JSON writes them: a usage error, never the library's text.
        RefusedRow{"beyond_a_double", Text(R"({"slots": [{"slot": 1, "money": 1e400}]})"), {}, 2,
                   {"patch.json: 1e400 is out of range of every field", "nothing was written"}},
        RefusedRow{"beyond_a_double_negative", Text(R"({"slots": [{"slot": 1, "hours": -1e400}]})"), {}, 2,
                   {"patch.json: -1e400 is out of range of every field"}},
        RefusedRow{"beyond_a_double_in_a_list",
                   Text(R"({"slots": [{"slot": 1, "inventory": [null, null, null, null, null, null, [1e999]]}]})"),
                   {}, 2, {"1e999 is out of range of every field"}},
        RefusedRow{"exponent_beyond_64_bits", Text(R"({"slots": [{"slot": 1, "money": 1e20}]})"), {}, 2,
                   {"slots[0].money: 1e+20 is out of range of every field"}},
        RefusedRow{"digits_beyond_64_bits", Text(R"({"slots": [{"slot": 1, "money": 99999999999999999999999}]})"),
                   {}, 2, {"slots[0].money:", "is out of range of every field"}},
        RefusedRow{"minus_one", Text(R"({"slots": [{"slot": 1, "money": -1}]})"), {}, 2,
                   {"invalid assignment \"money=-1\""}},
        RefusedRow{"fraction_of_a_status",
                   Edit([](Json& d) { d["slots"][0]["characters"][2]["status"]["lv"] = 3.5; }), {}, 2,
                   {"slots[0].characters[2].status.lv: expected a whole number, got 3.5"}},
        RefusedRow{"not_json", Text("{\"slots\": [}"), {}, 2, {"patch.json: not valid JSON: "}},
        RefusedRow{"not_an_object", Text("[1, 2]"), {}, 2, {"expected an object as dump prints it, got a list"}},
        RefusedRow{"no_slots", Text("{}"), {}, 2, {"slots: a list of slots is needed"}},
        RefusedRow{"unknown_top_level", Text(R"({"slots": [], "extra": 1})"), {}, 2,
                   {"\"extra\" is not a field apply knows"}}),
    [](const ::testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

// A patch that can't be read exits with 4, unlike the refusals above, which exit with 2.
TEST(ApplyCommand, PatchFileThatCannotBeRead) {
  TempDir dir;
  const std::string path = (dir / "game.sav").string();
  const Bytes file = MakeFileBytes(MakeImage(96));
  WriteFile(path, file);
  // A patch path that does not exist gives the system's error text after the file name.
  const ToolRun missing = RunTool({"apply", path, (dir / "none.json").string()});
  EXPECT_EQ(missing.exitCode, 4) << missing.Describe();
  EXPECT_TRUE(Contains(missing.err, "none.json: No such file or directory")) << missing.Describe();
  // The temporary directory itself as the patch path is refused as not a regular file.
  const ToolRun folder = RunTool({"apply", path, dir.path().string()});
  EXPECT_EQ(folder.exitCode, 4) << folder.Describe();
  EXPECT_TRUE(Contains(folder.err, "not a regular file")) << folder.Describe();
  EXPECT_EQ(ReadFile(path), file);
}

}  // namespace
}  // namespace kestrow::test

#include <sstream>

#include "cli/report.h"

namespace kestrow::cli {
namespace {

// What a failed write of a command that wrote before says: never "as it
// was" once an earlier write of the same command went through, and always
// the version kept before the command, even when this write kept none.
TEST(FailureReport, NamesEarlierWritesAndFirstVersion) {
  // The version kept before the command's first write; it should be offered for restoring whenever
  // an earlier write of the command went through.
  KeptVersion before;
  before.file = "/store/x/20261216-193001-000000";
  before.time = 1'800'000'000;
  struct Case {
    const char* name;
    WriteState state;
    bool slot1Before;  // slot 1 was written by this command before, with a version kept
    std::vector<const char*> says;
    std::vector<const char*> never;
  };
  // Rolled back and possibly damaged writes, each with and without an earlier write of slot 1;
  // only these two inputs vary between the cases.
  const Case cases[] = {
      {"first_write_rolled_back", WriteState::RolledBack, false, {"the file is as it was"}, {"restore"}},
      {"second_write_rolled_back", WriteState::RolledBack, true,
       {"slot 1 had been saved by this command before", "not as it was", "restore 'my game.sav'", "version 1"},
       {"the file is as it was"}},
      {"second_write_damaged", WriteState::PossiblyDamaged, true,
       {"may be damaged", "restore 'my game.sav'", "version 1"}, {"no version was kept"}},
      {"damaged_without_history", WriteState::PossiblyDamaged, false, {"may be damaged", "no version was kept"}, {}},
  };
  for (const Case& c : cases) {
    // Tags any failure inside the loop with the case's name.
    SCOPED_TRACE(c.name);
    SaveOutcome outcome;
    // The same I/O problem in every case, so only the state and earlier writes decide the words.
    outcome.problem = FileProblem{FileError::WriteFailed, "syncing: Input/output error"};
    outcome.state = c.state;
    EarlierWrites earlier;
    // earlier stays default-constructed, with no earlier write, unless slot 1 was saved before
    // with the version above kept.
    if (c.slot1Before) earlier = EarlierWrites{kRegionSlot1, before};
    std::ostringstream err;
    // Every case, rolled back or damaged, returns the I/O exit code.
    EXPECT_EQ(ReportSaveFailure(err, "my game.sav", outcome, earlier), kExitIo);
    // Each says text must appear in the report, and each never text must be absent from it.
    for (const char* s : c.says) EXPECT_NE(err.str().find(s), std::string::npos) << s << "\n" << err.str();
    for (const char* s : c.never) EXPECT_EQ(err.str().find(s), std::string::npos) << s << "\n" << err.str();
  }
}

}  // namespace
}  // namespace kestrow::cli
