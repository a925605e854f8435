// kestrow-save check: the exit code and message for each kind of damage, and
// the file left as it was.

#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "run_tool.h"

namespace kestrow::test {
namespace {

struct CheckRow {
  const char* name;
  std::function<void(Bytes&)> damage;  // applied to the file bytes (image at 0)
  int exitCode;
  std::string says;  // part of stderr; empty for success
};

void PrintTo(const CheckRow& row, std::ostream* os) { *os << row.name; }

class CheckCommand : public ::testing::TestWithParam<CheckRow> {};

TEST_P(CheckCommand, ExitCodeSaysWhatIsWrong) {
  const CheckRow& row = GetParam();
  TempDir dir;
  const auto path = dir / "game.sav";
  Bytes file = MakeFileBytes(MakeImage(51));
  row.damage(file);
  WriteFile(path, file);
  const ToolRun run = RunTool({"check", path.string()});
  EXPECT_EQ(run.exitCode, row.exitCode) << run.Describe();
  if (row.exitCode == 0) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_TRUE(Contains(run.err, row.says)) << run.Describe();
  }
  EXPECT_EQ(ReadFile(path), file);
}

INSTANTIATE_TEST_SUITE_P(
    , CheckCommand,
    ::testing::Values(CheckRow{"fresh", [](Bytes&) {}, 0, ""},
                      CheckRow{"slot_byte", [](Bytes& f) { f[80 + 2272 + 500] ^= 0x10; }, 1, "check failed: slot 2 CRC"},
                      CheckRow{"slot_crc", [](Bytes& f) { f[80 + 2268] ^= 0x01; }, 1, "check failed: slot 1 CRC"},
                      CheckRow{"common_byte", [](Bytes& f) { f[32 + 40] ^= 0x80; }, 1,
                               "check failed: common block CRC"},
                      CheckRow{"header", [](Bytes& f) { f[0] = 'k'; }, 1, "check failed: header"},
                      // Bytes outside every checked region do not matter.
                      CheckRow{"outside", [](Bytes& f) {
                                 f[20] ^= 0xFF;
                                 f[8000] ^= 0xFF;
                               }, 0, ""}),
    [](const ::testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

TEST(CheckEmptySlot, IsNotChecked) {
  TempDir dir;
  const auto path = dir / "game.sav";
  SaveImage image = MakeImage(52, true, false);
  image.Slot(1)[500] ^= 1;
  WriteFile(path, MakeFileBytes(image));
  const ToolRun run = RunTool({"check", path.string()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
}

}  // namespace
}  // namespace kestrow::test
