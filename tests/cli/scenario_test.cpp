// The scenario table (tests/scenarios/*.json) run through the core: the
// storage layer's open, guarded save and restore with a version store of the
// scenario's own, driven as the window drives them (its questions in its
// words, its answers from the scenario), with the bytes checked against what
// kestrow-save writes for the same fields.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "faulty_file_ops.h"
#include "fields/character_record.h"
#include "fields/progress.h"
#include "scenario_play.h"
#include "scenarios.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"
#include "texts/window_texts.h"

namespace kestrow::test {

namespace {

namespace fs = std::filesystem;
using scenarios::Asked;

std::string Words(std::string_view text) { return std::string(text); }

std::string Arg(std::string text, const std::string& value) {
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// The window's words for a failure, first line only: what the scenarios name.
std::string FailureWords(const FileProblem& problem, FileChange change) {
  switch (problem.error) {
    case FileError::FileChanged:
      return Words(change == FileChange::Gone ? texts::kMsgCannotOpenForWrite : texts::kMsgFileChanged);
    case FileError::WriteFailed: return Words(texts::kMsgWriteFailed);
    case FileError::CannotOpenForWrite: return Words(texts::kMsgCannotOpenForWrite);
    case FileError::VersionNotKept: return Words(texts::kMsgVersionNotKept);
    case FileError::VersionDamaged: return Words(texts::kMsgVersionDamaged);
    case FileError::StoreDamaged: return Words(texts::kMsgStoreDamaged);
    case FileError::Locked: return Words(texts::kMsgLocked);
    default: return problem.detail;
  }
}

std::size_t StatusIndex(const std::string& key) {
  for (std::size_t i = 0; i < kStatusCount; ++i)
    if (key == kStatusFields[i].key) return i;
  throw std::runtime_error("no field " + key);
}

class CoreFront : public scenarios::Front {
 public:
  explicit CoreFront(const fs::path& dir) : storeOps_(DefaultFileOps()), store_((dir / "state").string(), storeOps_) {}

  std::string Name() const override { return "core"; }

  void Open(const fs::path& file) override {
    path_ = file;
    OpenResult r = OpenSaveFile(file.string());
    if (!r.problem.ok()) throw std::runtime_error("cannot open " + file.string() + ": " + r.problem.detail);
    open_ = std::move(*r.save);
    slot_ = open_->FirstPresentSlot();
  }

  void Edit(const std::string& field, std::uint32_t value) override {
    const SlotSpan slot = open_->image.Slot(slot_);
    if (field == "money") return WriteMoney(slot, value);
    if (field == "hours") return WriteHours(slot, value);
    StatusValues values = ReadStatuses(CharacterRecord(slot, 0));
    values[StatusIndex(field)] = value;
    WriteStatuses(CharacterRecord(slot, 0), values);
  }

  void Switch(int slot) override { slot_ = static_cast<std::size_t>(slot - 1); }

  std::uint32_t Shown(const std::string& field) override {
    const ConstSlotSpan slot = open_->image.Slot(slot_);
    if (field == "money") return ReadMoney(slot);
    if (field == "hours") return ReadHours(slot);
    return ReadStatuses(CharacterRecord(slot, 0))[StatusIndex(field)];
  }

  void Keep(bool on) override { keep_ = on; }

  void Save() override {
    SaveRequest request;
    request.slot = slot_;
    request.versions = keep_ ? &store_ : nullptr;
    request.keepOthersChanges = true;
    for (;;) {
      FaultyFileOps ops(DefaultFileOps());
      ArmFaults(ops);
      const SaveOutcome outcome = SaveSlot(path_.string(), open_->baseline, open_->image, request, ops);
      storeOps_.BeforeCall(nullptr);
      if (outcome.problem.ok()) return;
      const FileChange change = outcome.change.change;
      if (outcome.problem.error == FileError::FileChanged && change == FileChange::Contents &&
          outcome.consent.regions != 0) {
        const std::string answer = ask({Words(texts::kChangedCaption),
                                        Arg(Words(texts::kChangedQuestion), RegionNames(outcome.change.overwritten))});
        if (answer == texts::kOverwrite) {
          request.consent = outcome.consent;
          continue;
        }
        if (answer == texts::kReopen) Open(path_);
        return;
      }
      report(FailureWords(outcome.problem, change));
      return;
    }
  }

  void Restore(int version) override {
    const VersionList list = store_.List(path_.string());
    if (!list.ok() || static_cast<std::size_t>(version) > list.versions.size())
      throw std::runtime_error("no version " + std::to_string(version) + " to restore " + list.damage);
    RestoreRequest request;
    request.expected = open_->baseline.identity;
    FaultyFileOps ops(DefaultFileOps());
    ArmFaults(ops);
    const RestoreOutcome outcome =
        RestoreVersion(path_.string(), store_, list.versions[static_cast<std::size_t>(version - 1)], request, ops);
    storeOps_.BeforeCall(nullptr);
    if (!outcome.problem.ok()) return report(FailureWords(outcome.problem, outcome.change.change));
    Open(path_);
  }

  std::vector<Bytes> Versions(const fs::path& file) override {
    std::vector<Bytes> out;
    for (const KeptVersion& v : store_.List(file.string()).versions) out.push_back(store_.Read(v).bytes);
    return out;
  }

  bool FailWrites(int count) override {
    failWrites_ = count;
    return true;
  }

  // While the version is kept: after the save's first comparison, before its write.
  bool WriteDuring(std::function<void()> other) override {
    during_ = std::move(other);
    return true;
  }

 private:
  void ArmFaults(FaultyFileOps& ops) {
    if (failWrites_ > 0) {
      --failWrites_;
      ops.FailNth(FileCall::Pwrite, 1, ENOSPC);
    }
    if (during_) {
      storeOps_.BeforeCall([this](FileCall) {
        if (!during_) return;
        const std::function<void()> other = std::move(during_);
        during_ = nullptr;
        other();
      });
    }
  }

  FaultyFileOps storeOps_;
  VersionStore store_;
  fs::path path_;
  std::optional<OpenedSave> open_;
  std::size_t slot_ = 0;
  bool keep_ = true;
  int failWrites_ = 0;
  std::function<void()> during_;
};

class CoreScenario : public ::testing::TestWithParam<scenarios::Scenario> {};

TEST_P(CoreScenario, Runs) {
  PlayScenario<CoreFront>(GetParam(), "core", {KESTROW_SAVE_BIN, KESTROW_DEMO_SAVE});
}

INSTANTIATE_TEST_SUITE_P(, CoreScenario, ::testing::ValuesIn(scenarios::Load(KESTROW_SCENARIOS_DIR)),
                         [](const auto& info) { return scenarios::TestName(info.param); });

}  // namespace

}  // namespace kestrow::test
