// What every command refuses before it touches a file: paths that are no save
// file, arguments that are wrong. Exit code, message, and the file unchanged.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixtures.h"
#include "run_tool.h"

namespace kestrow::test {
namespace {

struct BadRow {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // gives the path to pass
  std::vector<std::string> args;                    // "FILE" stands for the path
  int exitCode;
  std::string message;  // part of stderr
  bool needsDeniedRead = false;
};

std::string Write(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  WriteFile(dir / name, bytes);
  return (dir / name).string();
}

void PrintTo(const BadRow& row, std::ostream* os) { *os << row.name; }

class BadInput : public ::testing::TestWithParam<BadRow> {};

// Is refused with a message, and nothing is written.
TEST_P(BadInput, Refused) {
  const BadRow& row = GetParam();
  TempDir dir;
  const std::string path = row.make(dir);
  RunOptions options;
  options.timeoutSeconds = 10;  // a FIFO must not make the tool wait for a writer
  if (row.needsDeniedRead) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
      ::close(fd);
      // Root reads whatever the mode says: the tool runs as nobody then, who
      // may pass through the folder but not read the file.
      if (::geteuid() != 0) GTEST_SKIP() << "file permissions do not deny reading to this user";
      ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
      options.user = kUnprivilegedUser;
    }
  }
  struct ::stat st {};
  const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  Bytes before;
  if (regular && !row.needsDeniedRead) before = ReadFile(path);

  std::vector<std::string> args;
  for (const std::string& a : row.args) args.push_back(a == "FILE" ? path : a);
  const ToolRun run = RunTool(args, options);
  if (options.user && run.exitCode == kRunAsFailed)
    GTEST_SKIP() << "cannot run the tool as nobody here (no user switch, or no temporary folder nobody can reach)";
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, row.exitCode) << run.Describe();
  EXPECT_TRUE(Contains(run.err, row.message)) << run.Describe();
  // In English only: not the window's Japanese words beside the tool's.
  EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << run.Describe();
  EXPECT_FALSE(Contains(run.out, "saved")) << run.Describe();

  if (row.needsDeniedRead) {
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  }
  if (regular) {
    const Bytes after = ReadFile(path);
    const Bytes expected = row.needsDeniedRead ? GoodFile() : before;
    EXPECT_EQ(after, expected) << DiffRanges(after, expected);
  }
}

const auto kGood = [](const TempDir& d) { return Write(d, "game.sav", GoodFile()); };

INSTANTIATE_TEST_SUITE_P(
    , BadInput,
    ::testing::Values(
        BadRow{"missing_path", [](const TempDir& d) { return (d / "missing.sav").string(); },
               {"set", "FILE", "money=1"}, 4, "No such file or directory"},
        BadRow{"missing_directory_in_path", [](const TempDir& d) { return (d / "no" / "game.sav").string(); },
               {"info", "FILE"}, 4, "No such file or directory"},
        BadRow{"directory",
               [](const TempDir& d) {
                 std::filesystem::create_directory(d / "folder.sav");
                 return (d / "folder.sav").string();
               },
               {"set", "FILE", "money=1"}, 3, "not a supported save file: not a regular file"},
        BadRow{"fifo",
               [](const TempDir& d) {
                 const auto p = (d / "pipe.sav").string();
                 if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
                 return p;
               },
               {"set", "FILE", "money=1"}, 3, "not a supported save file"},
        BadRow{"fifo_info",
               [](const TempDir& d) {
                 const auto p = (d / "pipe.sav").string();
                 if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
                 return p;
               },
               {"info", "FILE"}, 3, "not a supported save file"},
        BadRow{"device", [](const TempDir&) { return std::string("/dev/null"); }, {"set", "FILE", "money=1"}, 3,
               "not a supported save file"},
        BadRow{"unreadable",
               [](const TempDir& d) {
                 const auto p = Write(d, "locked.sav", GoodFile());
                 ::chmod(p.c_str(), 0);
                 return p;
               },
               {"set", "FILE", "money=1"}, 4, "Permission denied", true},
        BadRow{"size_0", [](const TempDir& d) { return Write(d, "empty.sav", {}); }, {"set", "FILE", "money=1"}, 3,
               "not a supported save file: the file is empty"},
        BadRow{"size_8191",
               [](const TempDir& d) { return Write(d, "short.sav", MakeFileBytes(MakeImage(21), 8191)); },
               {"set", "FILE", "money=1"}, 3, "8191 bytes"},
        BadRow{"size_524289",
               [](const TempDir& d) { return Write(d, "long.sav", MakeFileBytes(MakeImage(21), 524289)); },
               {"set", "FILE", "money=1"}, 3, "not a supported save file"},
        BadRow{"size_8191_check",
               [](const TempDir& d) { return Write(d, "short.sav", MakeFileBytes(MakeImage(21), 8191)); },
               {"check", "FILE"}, 3, "not a supported save file"},
        BadRow{"wrong_header",
               [](const TempDir& d) {
                 SaveImage im = MakeImage(21);
                 im.header[8] = 'a';
                 return Write(d, "game.sav", MakeFileBytes(im));
               },
               {"set", "FILE", "money=1"}, 3, "no save data to edit found"},
        BadRow{"no_slot_present",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, false, false))); },
               {"set", "FILE", "money=1"}, 3, "no save data to edit found"},
        BadRow{"no_slot_present_dump",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, false, false))); },
               {"dump", "FILE"}, 3, "no save data to edit found"},
        BadRow{"slot_not_present",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, true, false))); },
               {"set", "FILE", "--slot", "2", "money=1"}, 2, "slot 2 holds no game"},
        BadRow{"slot_not_present_dump",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, false, true))); },
               {"dump", "FILE", "--slot", "1"}, 2, "slot 1 holds no game"},
        BadRow{"slot_3", kGood, {"set", "FILE", "--slot", "3", "money=1"}, 2, "not a slot number"},
        BadRow{"out_of_range", kGood, {"set", "FILE", "money=2100000001"}, 2,
               "invalid assignment \"money=2100000001\": money: 2100000001 is out of range 0..2100000000"},
        BadRow{"bad_among_good", kGood, {"set", "FILE", "money=1", "char.0.lv=256", "name=ab", "complete=units"}, 2,
               "invalid assignment \"char.0.lv=256\""},
        BadRow{"malformed", kGood, {"set", "FILE", "money"}, 2, "invalid assignment \"money\": not of the form"},
        BadRow{"unknown_key", kGood, {"set", "FILE", "gold=5"}, 2, "\"gold\" is not a key"},
        BadRow{"not_utf8", kGood, {"set", "FILE", "name=\xff\xfe"}, 2,
               "invalid assignment \"name=\\xFF\\xFE\": name: the text is not valid UTF-8"},
        BadRow{"no_assignment", kGood, {"set", "FILE"}, 2, "no assignment given"},
        BadRow{"unknown_option", kGood, {"info", "FILE", "--slot", "1"}, 2, "unknown option"},
        BadRow{"extra_operand", kGood, {"check", "FILE", "money=1"}, 2, "unexpected argument"},
        BadRow{"no_file", kGood, {"dump"}, 2, "the save file is missing"},
        BadRow{"unknown_command", kGood, {"edit", "FILE"}, 2, "unknown command \"edit\""},
        BadRow{"copy_from_empty_slot",
               [](const TempDir& d) { return Write(d, "game.sav", MakeFileBytes(MakeImage(21, true, false))); },
               {"copy-slot", "FILE", "2", "1"}, 2, "slot 2 holds no game (its slot-present byte is 0); nothing to copy"},
        BadRow{"copy_to_itself", kGood, {"copy-slot", "FILE", "1", "1"}, 2, "FROM and TO are the same slot"},
        BadRow{"copy_to_slot_3", kGood, {"copy-slot", "FILE", "1", "3"}, 2, "TO: \"3\" is not a slot number"},
        BadRow{"copy_without_to", kGood, {"copy-slot", "FILE", "1"}, 2, "needs the slots FROM and TO"},
        BadRow{"apply_without_patch", kGood, {"apply", "FILE"}, 2, "the patch file is missing"},
        BadRow{"backup_on_a_reading_command", kGood, {"dump", "FILE", "--backup"}, 2, "unknown option \"--backup\""},
        BadRow{"diff_one_file", kGood, {"diff", "FILE"}, 2, "a second save file is needed"},
        BadRow{"diff_slots_two_files", kGood, {"diff", "FILE", "FILE", "--slots"}, 2,
               "--slots compares the two slots of one file"},
        BadRow{"diff_slot_and_slots", kGood, {"diff", "FILE", "--slots", "--slot", "1"}, 2,
               "--slot and --slots cannot be combined"},
        BadRow{"diff_rejected_second_file", kGood, {"diff", "FILE", "/dev/null"}, 3, "not a supported save file"}),
    [](const ::testing::TestParamInfo<BadRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrow::test
