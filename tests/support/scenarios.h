#pragma once
// The scenario table (tests/scenarios/*.json) for the drivers in C++: it
// reads the table, keeps the files and the named snapshots, plays "another
// program" (bytes written in place, without a lock, as an emulator writes),
// works out the bytes a step must leave through kestrow-save, and checks what
// a front end did against what the scenario expects. A front end plays the
// user: it opens, edits, saves, answers and restores in its own way.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures.h"

namespace kestrow::test::scenarios {

// A question as the front end put it to the user.
struct Asked {
  std::string caption;
  std::string text;
};

class Front {
 public:
  virtual ~Front() = default;
  // The front end's key in a scenario's "skip", "xfail" and "without".
  virtual std::string Name() const = 0;

  virtual void Open(const std::filesystem::path& file) = 0;
  virtual void Edit(const std::string& field, std::uint32_t value) = 0;  // in the slot shown
  virtual void Switch(int slot) = 0;                                     // 1 or 2
  virtual std::uint32_t Shown(const std::string& field) = 0;
  virtual void Keep(bool on) = 0;       // 保存前のデータを保管する
  virtual void Save() = 0;              // データ保存, 保存確認 answered はい
  virtual void Restore(int version) = 0;  // 保存前のデータに戻す, the version-th newest
  // The file's kept versions, newest first.
  virtual std::vector<Bytes> Versions(const std::filesystem::path& file) = 0;

  // What a front end may not be able to do from a test; false: it cannot
  // (the scenario must then name the step under "without" for it).
  virtual bool FailWrites(int /*count*/) { return false; }  // the next count writes of the save fail
  virtual bool ShiftClock(int /*days*/) { return false; }
  // Runs `other` once while the next save is under way, after its first comparison.
  virtual bool WriteDuring(std::function<void()> /*other*/) { return false; }

  // Set by the runner. ask: the caption of the button the user chooses;
  // report: an Error box's text.
  std::function<std::string(const Asked&)> ask;
  std::function<void(const std::string&)> report;
};

struct Scenario {
  std::string name;
  nlohmann::json doc;
};

// For test output: the scenario's name.
inline void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// Every scenario of every file in dir, in file and table order.
std::vector<Scenario> Load(const std::string& dir);
// A short test name from the scenario's name.
std::string TestName(const Scenario& s);
// Why the scenario does not run for this front end ("" when it runs).
std::string SkipReason(const Scenario& s, const std::string& front);

struct Environment {
  std::string tool;       // kestrow-save
  std::string demo;       // the demo save
};

// Runs the scenario with front in the folder dir (its files are made there)
// and gives every difference from what it expects, each with its step; a
// front end that cannot go on throws, which ends the run with its reason. A
// scenario marked as expected to fail for this front end gives nothing when
// it fails and one problem when it passes.
std::vector<std::string> Run(const Scenario& s, Front& front, const std::filesystem::path& dir,
                             const Environment& env);

}  // namespace kestrow::test::scenarios
