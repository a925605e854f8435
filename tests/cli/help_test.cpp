// kestrow-save's help: for the tool and each command, with the ranges taken
// from the core's tables.

#include <gtest/gtest.h>

#include "run_tool.h"

namespace kestrow::test {
namespace {

TEST(Help, ForTheToolAndEachCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string starts;
  };
  for (const Case& c : {Case{{"--help"}, "Usage: kestrow-save COMMAND"}, Case{{"help", "set"}, "Usage: kestrow-save set"},
                        Case{{"info", "--help"}, "Usage: kestrow-save info FILE"},
                        Case{{"dump", "-h"}, "Usage: kestrow-save dump FILE"},
                        Case{{"set", "--help"}, "Usage: kestrow-save set FILE"},
                        Case{{"check", "--help"}, "Usage: kestrow-save check FILE"},
                        Case{{"diff", "--help"}, "Usage: kestrow-save diff A B"},
                        Case{{"copy-slot", "--help"}, "Usage: kestrow-save copy-slot FILE FROM TO"},
                        Case{{"apply", "--help"}, "Usage: kestrow-save apply FILE PATCH.json"}}) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.Describe();
  }
  const ToolRun bare = RunTool({});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_TRUE(Contains(bare.err, "Usage: kestrow-save")) << bare.Describe();
  // The ranges in the help come from the core's tables.
  const ToolRun set = RunTool({"set", "--help"});
  EXPECT_TRUE(Contains(set.out, "max_hp  0..1023")) << set.out;
  EXPECT_TRUE(Contains(set.out, "foot    209..250, none 5")) << set.out;
  EXPECT_TRUE(Contains(set.out, "6  49 entries, J 0..48, N 0..99")) << set.out;
}

}  // namespace
}  // namespace kestrow::test
