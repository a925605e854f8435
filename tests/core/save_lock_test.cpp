// The lock our own writers take before a save: a second one waits and gives
// up, writing nothing, and a lock counts only for the file the name names now.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fixtures.h"
#include "save_session.h"
#include "storage/save_guard.h"

namespace kestrow {
namespace {

using test::Session;

// A second lock waits and times out while the first is held.
TEST(Locking, SecondWaitsAndTimesOut) {
  test::TempDir dir;
  Session s(dir);
  LockResult first = AcquireSaveLock(s.path.string());
  ASSERT_TRUE(first.problem.ok()) << first.problem.detail;
  ASSERT_TRUE(first.lock.held());

  const auto start = std::chrono::steady_clock::now();
  const LockResult second = AcquireSaveLock(s.path.string(), 60);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(second.lock.held());
  EXPECT_EQ(second.problem.error, FileError::Locked);
  EXPECT_GE(waited, std::chrono::milliseconds(60));

  // A save of another of our writers gives up the same way and writes nothing.
  SaveRequest request;
  request.lockWaitMs = 30;
  const SaveOutcome locked = s.Save(request);
  EXPECT_EQ(locked.problem.error, FileError::Locked);
  EXPECT_EQ(locked.state, WriteState::Untouched);
  EXPECT_EQ(test::ReadFile(s.path), s.original);
  EXPECT_TRUE(s.store.List(s.path.string()).versions.empty());

  // The holder saves under its lock.
  request.heldLock = &first.lock;
  ASSERT_TRUE(s.Save(request).problem.ok());
  EXPECT_EQ(test::ReadFile(s.path), s.Saved(s.original));

  first.lock = SaveLock();
  EXPECT_TRUE(AcquireSaveLock(s.path.string(), 0).problem.ok());
}

// A lock taken on the file the name named before counts for nothing.
TEST(Locking, HeldLockOnAnotherFileRefused) {
  test::TempDir dir;
  Session s(dir);
  test::WriteFile(dir / "other.dsv", s.original);
  LockResult other = AcquireSaveLock((dir / "other.dsv").string());
  ASSERT_TRUE(other.lock.held());
  SaveRequest request;
  request.heldLock = &other.lock;
  const SaveOutcome out = s.Save(request);
  EXPECT_EQ(out.problem.error, FileError::FileChanged);
  EXPECT_EQ(out.change.change, FileChange::Replaced);
  EXPECT_EQ(test::ReadFile(s.path), s.original);
}

}  // namespace
}  // namespace kestrow
