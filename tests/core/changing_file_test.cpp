// A file that another program changes between the open and the save: the
// save tells the user and writes nothing into a file that is no longer the
// one that was read (gone, replaced, another size).
// Permission cases need permissions that deny; as root they do not, so there
// the case runs in a child process that has given up root, and is skipped only
// when that is impossible too.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "faulty_file_ops.h"
#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

struct ChangeCase {
  const char* name;
  std::function<void(const fs::path&)> change;
  FileError error;  // None: the file still qualifies and is written
  bool needsDeniedPermissions;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

void Resize(const fs::path& p, std::uintmax_t size) { fs::resize_file(p, size); }

const ChangeCase kChanges[] = {
    {"deleted", [](const fs::path& p) { fs::remove(p); }, FileError::FileChanged, false},
    {"truncated_below_8192", [](const fs::path& p) { Resize(p, 8191); }, FileError::FileChanged, false},
    {"truncated_to_0", [](const fs::path& p) { Resize(p, 0); }, FileError::FileChanged, false},
    {"grown_past_524288", [](const fs::path& p) { Resize(p, 524289); }, FileError::FileChanged, false},
    // Still of a save's size, but not of the size that was read.
    {"grown_to_524288", [](const fs::path& p) { Resize(p, 524288); }, FileError::FileChanged, false},
    {"replaced_by_directory",
     [](const fs::path& p) {
       fs::remove(p);
       fs::create_directory(p);
     },
     FileError::FileChanged, false},
    {"replaced_by_fifo",
     [](const fs::path& p) {
       fs::remove(p);
       if (mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
     },
     FileError::FileChanged, false},
    {"replaced_by_link_to_device",
     [](const fs::path& p) {
       fs::remove(p);
       fs::create_symlink("/dev/zero", p);
     },
     FileError::FileChanged, false},
    {"made_unreadable", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_write); },
     FileError::CannotOpenForWrite, true},
    {"made_unwritable", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read); },
     FileError::CannotOpenForWrite, true},
};

// Whether file permissions stop this process (root ignores them).
bool PermissionsDeny(const fs::path& dir) {
  const fs::path probe = dir / "probe";
  test::WriteFile(probe, Bytes(1));
  fs::permissions(probe, fs::perms::none);
  const int fd = open(probe.c_str(), O_RDONLY);
  if (fd >= 0) close(fd);
  fs::remove(probe);
  return fd < 0;
}

// The file's bytes, also when the case took the read permission away.
Bytes ReadAnyway(const fs::path& p) {
  const fs::perms before = fs::status(p).permissions();
  fs::permissions(p, fs::perms::owner_read, fs::perm_options::add);
  Bytes bytes = test::ReadFile(p);
  fs::permissions(p, before);
  return bytes;
}

// Opens a fresh save, lets the case change it, saves, and checks the outcome;
// "" when all holds, else what did not. No gtest assertions, so that a child
// process can run it too.
std::string RunChange(const ChangeCase& c) {
  test::TempDir dir;
  const fs::path p = dir / "changed.dsv";
  test::WriteFile(p, test::MakeFileBytes(test::MakeImage(31)));
  OpenResult r = OpenSaveFile(p.string());
  if (!r.problem.ok()) return "open failed: " + r.problem.detail;
  r.save->image.Slot(0)[100] ^= 0xFF;

  c.change(p);
  const bool regular = fs::is_regular_file(fs::symlink_status(p));
  const Bytes left = regular ? ReadAnyway(p) : Bytes{};
  SaveRequest request;
  request.slot = 0;
  request.writeCommon = true;
  const FileProblem problem = SaveSlot(p.string(), r.save->baseline, r.save->image, request).problem;

  std::string why;
  if (problem.error != c.error)
    why += "error " + std::to_string(static_cast<int>(problem.error)) + " instead of " +
           std::to_string(static_cast<int>(c.error)) + " (" + problem.detail + "); ";
  if (regular) {
    Bytes expected = left;
    if (c.error == FileError::None) {
      auto slot = r.save->image.Slot(0);
      std::copy(slot.begin(), slot.end(), expected.begin() + kSlotAreaFileOffset);
      std::copy(r.save->image.common.begin(), r.save->image.common.end(), expected.begin() + kCommonFileOffset);
    }
    const Bytes after = ReadAnyway(p);
    if (after != expected) why += "file bytes: " + test::DiffRanges(after, expected);
  }
  return why;
}

class ChangedBetweenOpenAndSave : public testing::TestWithParam<ChangeCase> {};

constexpr int kSkipped = 77;

TEST_P(ChangedBetweenOpenAndSave, IsReportedAndNotWritten) {
  const ChangeCase& c = GetParam();
  test::TempDir dir;
  if (!c.needsDeniedPermissions || PermissionsDeny(dir.path())) {
    EXPECT_EQ(RunChange(c), "");
    return;
  }
  // Running as root: try the case as nobody.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = kSkipped;
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
      try {
        test::TempDir own;
        if (PermissionsDeny(own.path())) {
          const std::string why = RunChange(c);
          if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
          code = why.empty() ? 0 : 1;
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        code = kSkipped;  // no temporary directory this user may write
      }
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "permissions do not deny here, not even as nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's output above";
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedBetweenOpenAndSave, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The open itself takes the size first and reads afterwards; a file that
// changes in between is reported, not taken in part.
TEST(ChangedDuringOpen, BetweenTheSizeCheckAndTheRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    FileError error;
  };
  const Case cases[] = {
      {"truncated", [](const fs::path& p) { Resize(p, 100); }, FileError::ReadFailed},
      {"grown_past_524288", [](const fs::path& p) { Resize(p, 524289); }, FileError::ReadFailed},
      // The size decided the image offset: a prefixed .sav cut to 8192 bytes
      // would be read at 154 and later saved at 0, shifted by 154 bytes.
      {"cut_to_8192",
       [](const fs::path& p) {
         Bytes cut = test::ReadFile(p);
         cut.resize(8192);
         test::WriteFile(p, cut);
       },
       FileError::ReadFailed},
      {"deleted", [](const fs::path& p) { fs::remove(p); }, FileError::ReadFailed},
      {"replaced_by_directory",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       FileError::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path p = dir / "opening.sav";
    test::WriteFile(p, test::MakeFileBytes(test::MakeImage(32), 8346, 154));
    test::FaultyFileOps ops(DefaultFileOps());
    bool changed = false;
    ops.BeforeCall([&](test::FileCall call) {
      if (call == test::FileCall::Open && !changed) {
        changed = true;
        c.change(p);
      }
    });
    const OpenResult r = OpenSaveFile(p.string(), ops);
    EXPECT_TRUE(changed);
    EXPECT_EQ(r.problem.error, c.error) << r.problem.detail;
    EXPECT_NE(r.problem.error, FileError::None);
    EXPECT_FALSE(r.save.has_value());
    EXPECT_EQ(ops.OpenDescriptors(), 0);
  }
}

}  // namespace
}  // namespace kestrow
