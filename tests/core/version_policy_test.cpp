// The rules of kept versions as every store follows them: what a keep reuses
// or adds, what a failed write takes back, what a confirmed one prunes, and
// that the order is the store's sequence, never a clock.

#include <gtest/gtest.h>

#include "fields/slot_summary.h"
#include "fields/version_policy.h"
#include "fixtures.h"
#include "format/save_image.h"
#include "format/sha256.h"

namespace kestrow {
namespace {

VersionRecord Record(std::uint64_t sequence, std::string sha = "aa", std::uint64_t size = 8192, bool intact = true) {
  return VersionRecord{sequence, size, std::move(sha), intact};
}

std::vector<std::uint64_t> Sequences(const std::vector<VersionRecord>& records) {
  std::vector<std::uint64_t> out;
  for (const VersionRecord& r : records) out.push_back(r.sequence);
  return out;
}

TEST(Sha256, KnownDigests) {
  const std::string abc = "abc";
  EXPECT_EQ(Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first tail block.
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Sha256Hex({reinterpret_cast<const std::uint8_t*>(two.data()), two.size()}),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// The store's sequence orders, whatever order the records come in (a folder
// lists names in any order; a clock set back would give older times).
TEST(VersionPolicy, NewestFirstBySequence) {
  const std::vector<VersionRecord> records = {Record(3), Record(10), Record(1), Record(7)};
  EXPECT_EQ(Sequences(NewestFirst(records)), (std::vector<std::uint64_t>{10, 7, 3, 1}));
}

struct KeepCase {
  const char* name;
  std::vector<VersionRecord> versions;
  std::uint64_t size;
  std::string sha;
  KeepPlan want;
};

class PlanKeepCases : public testing::TestWithParam<KeepCase> {};

TEST_P(PlanKeepCases, ReusesOnlyAnIntactNewestOfTheSameBytes) {
  const KeepCase& c = GetParam();
  const KeepPlan plan = PlanKeep(c.versions, c.size, c.sha);
  EXPECT_EQ(plan.reuse, c.want.reuse);
  EXPECT_EQ(plan.sequence, c.want.sequence);
}

INSTANTIATE_TEST_SUITE_P(
    , PlanKeepCases,
    testing::Values(KeepCase{"none_yet", {}, 8192, "aa", {false, 1}},
                    KeepCase{"same_as_newest", {Record(4, "bb"), Record(9, "aa")}, 8192, "aa", {true, 9}},
                    // The same bytes as an older one only: a new version, the newest after it.
                    KeepCase{"same_as_older", {Record(9, "bb"), Record(4, "aa")}, 8192, "aa", {false, 10}},
                    KeepCase{"other_size", {Record(9, "aa", 4000)}, 8192, "aa", {false, 10}},
                    // A damaged newest never stands for the file, even when its record reads the same.
                    KeepCase{"newest_damaged", {Record(9, "aa", 8192, false)}, 8192, "aa", {false, 10}},
                    KeepCase{"digest_unknown", {Record(9, "")}, 8192, "", {false, 10}}),
    [](const testing::TestParamInfo<KeepCase>& i) { return std::string(i.param.name); });

std::vector<VersionRecord> History(std::size_t n) {
  std::vector<VersionRecord> out;
  // Out of order on purpose: the sequence decides, not the position.
  for (std::size_t i = n; i >= 1; --i) out.push_back(Record(100 + i, "d" + std::to_string(i)));
  return out;
}

TEST(VersionPolicy, ConfirmedWritePrunesTheOldestBeyondTheLimit) {
  std::vector<VersionRecord> versions = History(kVersionsKept + 2);
  const SettlePlan plan = PlanSettle(versions, KeepPlan{false, 100 + kVersionsKept + 2}, WriteEnd::Confirmed);
  EXPECT_FALSE(plan.forget);
  EXPECT_EQ(plan.prune, (std::vector<std::uint64_t>{101, 102}));
  EXPECT_TRUE(PlanPrune(History(kVersionsKept)).empty());
}

TEST(VersionPolicy, FailedWriteTakesBackOnlyWhatItAddedAndPrunesNothing) {
  const std::vector<VersionRecord> versions = History(kVersionsKept + 1);
  const SettlePlan added = PlanSettle(versions, KeepPlan{false, 121}, WriteEnd::LeftAsItWas);
  EXPECT_TRUE(added.forget);
  EXPECT_TRUE(added.prune.empty());
  // The newest stood for the file: it was there before, and stays.
  EXPECT_FALSE(PlanSettle(versions, KeepPlan{true, 121}, WriteEnd::LeftAsItWas).forget);
  // The version is what brings a possibly damaged file back.
  const SettlePlan damaged = PlanSettle(versions, KeepPlan{false, 121}, WriteEnd::MaybeDamaged);
  EXPECT_FALSE(damaged.forget);
  EXPECT_TRUE(damaged.prune.empty());
}

TEST(VersionPolicy, RestoreKeepsTheCurrentStateWhateverTheSetting) {
  EXPECT_TRUE(KeepsCurrentFirst(WriteKind::Save, true, false, true));
  EXPECT_FALSE(KeepsCurrentFirst(WriteKind::Save, false, false, true));
  EXPECT_TRUE(KeepsCurrentFirst(WriteKind::Restore, false, false, true));
  EXPECT_TRUE(KeepsCurrentFirst(WriteKind::Restore, true, false, true));
  // Only an explicit choice, after being told what would be lost.
  EXPECT_FALSE(KeepsCurrentFirst(WriteKind::Restore, true, true, true));
  // A restore that makes the file anew has nothing to keep.
  EXPECT_FALSE(KeepsCurrentFirst(WriteKind::Restore, true, false, false));
}

// A version without a check goes back only as a save opening would take.
TEST(VersionPolicy, UncheckedVersionRestorableOnlyAsAWholeSave) {
  const test::Bytes good = test::MakeFileBytes(test::MakeImage(5));
  EXPECT_TRUE(UncheckedVersionRestorable("game.dsv", good));

  test::Bytes cut(good.begin(), good.begin() + 4000);
  EXPECT_FALSE(UncheckedVersionRestorable("game.dsv", cut));

  test::Bytes flipped = good;
  flipped[kSlotAreaFileOffset + 100] ^= 0x01;  // inside slot 1: its checksum no longer fits
  EXPECT_FALSE(UncheckedVersionRestorable("game.dsv", flipped));

  test::Bytes header = good;
  header[kHeaderFileOffset] ^= 0x20;
  EXPECT_FALSE(UncheckedVersionRestorable("game.dsv", header));

  SaveImage empty = test::MakeImage(5, false, false);
  EXPECT_FALSE(UncheckedVersionRestorable("game.dsv", test::MakeFileBytes(empty)));
}

}  // namespace
}  // namespace kestrow
