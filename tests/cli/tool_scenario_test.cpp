// The scenario table (tests/scenarios/*.json) played through the built
// kestrow-save: an edit waits until the save, which runs `set` on the shown
// slot (`--no-history` with keeping off), a restore runs `restore`, and what
// is shown is what `dump` prints unless an edit waits. The tool asks nothing:
// it stops (exit 3) when the file changes between its read and its write,
// which the driver puts to the scenario as the window's question about the
// regions that changed, キャンセル being what the tool did. What the tool
// lacks, a scenario names under "skip" or "without" for "cli".
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "format/file_layout.h"
#include "format/file_placement.h"
#include "run_tool.h"
#include "scenario_play.h"
#include "scenarios.h"
#include "storage/version_store.h"
#include "texts/window_texts.h"

namespace kestrow::test {

namespace {

namespace fs = std::filesystem;
using scenarios::Asked;

std::string Question(unsigned regions) {
  std::string text(texts::kChangedQuestion);
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, RegionNames(regions));
  return text;
}

unsigned Differing(const fs::path& path, const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return kAllRegions;
  const std::size_t offset = ImageOffsetFor(path.string(), a.size());
  return DifferingRegions(ImageFromFile(a, offset), ImageFromFile(b, offset));
}


class ToolFront : public scenarios::Front {
 public:
  explicit ToolFront(const fs::path& dir) : dir_(dir), state_(dir / "state") {}

  std::string Name() const override { return "cli"; }

  // The tool holds no open file: each command reads it afresh. The slot
  // shown first is the first that holds a game, as in the window.
  void Open(const fs::path& file) override {
    path_ = file;
    edits_.clear();
    const ToolRun run = Tool({"dump", path_.string()});
    if (run.exitCode != 0) throw std::runtime_error("dump failed: " + run.Describe());
    slot_ = nlohmann::json::parse(run.out).at("slots").at(0).at("present").get<bool>() ? 1 : 2;
  }

  void Edit(const std::string& field, std::uint32_t value) override { edits_[slot_][Key(field)] = value; }
  void Switch(int slot) override { slot_ = slot; }

  std::uint32_t Shown(const std::string& field) override {
    if (const auto it = edits_[slot_].find(Key(field)); it != edits_[slot_].end()) return it->second;
    const ToolRun run = Tool({"dump", path_.string(), "--slot", std::to_string(slot_)});
    if (run.exitCode != 0) throw std::runtime_error("dump failed: " + run.Describe());
    const nlohmann::json slot = nlohmann::json::parse(run.out).at("slots").at(0);
    if (field == "money" || field == "hours") return slot.at(field);
    return slot.at("characters").at(0).at("status").at(field);
  }

  void Keep(bool on) override { keep_ = on; }

  // The window writes back what it shows; with nothing edited the tool is
  // given the shown money, which writes the slot as it is.
  void Save() override {
    std::map<std::string, std::uint32_t> edits = edits_[slot_];
    if (edits.empty()) edits["money"] = Shown("money");
    std::vector<std::string> args{"set", path_.string(), "--slot", std::to_string(slot_)};
    if (!keep_) args.push_back("--no-history");
    for (const auto& [key, value] : edits) args.push_back(key + "=" + std::to_string(value));
    if (Write(args)) edits_[slot_].clear();
  }

  // A restore keeps the file first whatever the tick says, as the window's does.
  void Restore(int version) override {
    if (Write({"restore", path_.string(), std::to_string(version)})) edits_.clear();
  }

  // The bytes from the store the tool keeps them in; `history` must list as many.
  std::vector<Bytes> Versions(const fs::path& file) override {
    VersionStore store((state_ / "kestrowmanda").string());
    const VersionList list = store.List(file.string());
    if (!list.ok()) throw std::runtime_error("the store cannot be read: " + list.damage);
    const ToolRun history = Tool({"history", file.string()});
    std::size_t listed = 0;
    std::istringstream lines(history.out);
    for (std::string line; std::getline(lines, line);)
      if (std::regex_match(line, std::regex(R"(\s*\d+  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d.*)"))) ++listed;
    if (history.exitCode != 0 || listed != list.versions.size())
      throw std::runtime_error("history lists " + std::to_string(listed) + " versions of " +
                               std::to_string(list.versions.size()) + " kept: " + history.Describe());
    std::vector<Bytes> out;
    for (const KeptVersion& v : list.versions) out.push_back(store.Read(v).bytes);
    return out;
  }

  // The next count writing commands each find their first write into the file failing.
  bool FailWrites(int count) override {
    failWrites_ = count;
    return true;
  }

  // Between the tool's keeping of its version and its write: the shim holds it there.
  bool WriteDuring(std::function<void()> other) override {
    during_ = std::move(other);
    return true;
  }

 private:
  // The environment that preloads the test library, told to stop or fail the
  // tool on this file as settings say; nothing when they say nothing.
  std::vector<std::string> Shim(const std::vector<std::string>& settings) const {
    if (settings.empty()) return {};
    std::vector<std::string> env{std::string("LD_PRELOAD=") + KESTROW_SLOW_IO_SHIM, AsanOptionsForPreload(),
                                 "KESTROW_SHIM_FILE=" + path_.string()};
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
  }

  // The window's words for the tool's failure where the two tell the same
  // thing; else what the tool said, which no scenario expects.
  static std::string FailureWords(const ToolRun& run) {
    if (run.exitCode == 4 && run.err.find("the save data could not be written") != std::string::npos &&
        run.err.find("the file is as it was") != std::string::npos)
      return std::string(texts::kMsgWriteFailed);
    return run.err;
  }

  static std::string Key(const std::string& field) {
    return field == "money" || field == "hours" ? field : "char.0." + field;
  }

  ToolRun Tool(const std::vector<std::string>& args, std::vector<std::string> env = {}) const {
    RunOptions options;
    options.environment = std::move(env);
    options.environment.push_back("XDG_STATE_HOME=" + state_.string());
    return RunTool(args, options);
  }

  // Runs a writing command; true when it wrote. A refusal because the file
  // changed after the tool's read is the question the window asks about it;
  // 上書き保存 runs the command again, which reads the file afresh.
  bool Write(const std::vector<std::string>& args) {
    for (;;) {
      const Bytes before = ReadFile(path_);
      std::vector<std::string> shim;
      if (failWrites_ > 0) {
        --failWrites_;
        shim.push_back("KESTROW_SHIM_FAIL_WRITE=1");
      }
      const fs::path mark = dir_ / "mark";
      std::function<void()> other = std::move(during_);
      during_ = nullptr;
      if (other) {
        fs::remove(mark);
        shim.insert(shim.end(), {"KESTROW_SHIM_KEEP_PAUSE_MS=1000", "KESTROW_SHIM_MARK=" + mark.string()});
      }
      auto running = std::async(std::launch::async, [&] { return Tool(args, Shim(shim)); });
      if (other) {
        if (!WaitForFile(mark, std::chrono::seconds(15))) throw std::runtime_error("the tool never kept a version");
        other();
      }
      const ToolRun run = running.get();
      if (run.exitCode == 0) return true;
      if (run.exitCode != 3 || run.err.find("the file changed after it was read") == std::string::npos) {
        report(FailureWords(run));
        return false;
      }
      const std::string answer =
          ask({std::string(texts::kChangedCaption), Question(Differing(path_, before, ReadFile(path_)))});
      if (answer != texts::kOverwrite) return false;
    }
  }

  fs::path dir_;
  fs::path state_;
  fs::path path_;
  std::map<int, std::map<std::string, std::uint32_t>> edits_;
  int slot_ = 1;
  bool keep_ = true;
  int failWrites_ = 0;
  std::function<void()> during_;
};

class ToolScenario : public ::testing::TestWithParam<scenarios::Scenario> {};

TEST_P(ToolScenario, Runs) {
  PlayScenario<ToolFront>(GetParam(), "cli", {KESTROW_SAVE_BIN, KESTROW_DEMO_SAVE});
}

INSTANTIATE_TEST_SUITE_P(, ToolScenario, ::testing::ValuesIn(scenarios::Load(KESTROW_SCENARIOS_DIR)),
                         [](const auto& info) { return scenarios::TestName(info.param); });

}  // namespace

}  // namespace kestrow::test
