/*
 * Drives the JSON scenario table against a Front. Load and TestName turn the files into named test
 * cases, and Run builds a World that writes the starting files, hooks the front's ask and report
 * callbacks and plays each step in order. A step either acts through the front, writes the file as
 * another program would, or compares files, shown fields and kept versions with bytes resolved
 * from snapshots and runs of the kestrow-save tool. Every mismatch becomes one problem string
 * tagged with the step that caused it, and an exception stops the run as a final problem.
 */
#include "scenarios.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kestrow::test::scenarios {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::vector<Scenario> Load(const std::string& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // directory_iterator gives no order, so sorting the paths fixes the order in which files are
  // read.
  std::sort(files.begin(), files.end());
  std::vector<Scenario> out;
  for (const fs::path& f : files) {
    std::ifstream in(f);
    const json doc = json::parse(in);
    // Each scenario keeps its whole JSON object for later reading of steps and marks. A file
    // without "scenarios", or a scenario without "name", throws.
    for (const json& s : doc.at("scenarios")) out.push_back({s.at("name").get<std::string>(), s});
  }
  return out;
}

std::string TestName(const Scenario& s) {
  std::string name;
  // Every character other than a letter or digit becomes an underscore, so "save, then restore"
  // gives "save__then_restore".
  for (const char c : s.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

namespace {

std::string Reason(const json& doc, const char* key, const std::string& front) {
  // A missing key, or a missing entry for the front, gives the empty string, which callers read as
  // not marked.
  if (!doc.contains(key) || !doc[key].contains(front)) return {};
  return doc[key][front].get<std::string>();
}

// Runs kestrow-save with args, its output thrown away; throws unless it exits 0.
void RunTool(const std::string& tool, const std::vector<std::string>& args) {
  std::vector<std::string> all{tool};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, which must live until posix_spawn returns.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptors 1 and 2 go to /dev/null, so the tool's output stays out of the test
  // log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot start " + tool);
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool killed by a signal also counts as a failure, because WIFEXITED is then false.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line;
    for (const std::string& a : args) line += " " + a;
    throw std::runtime_error("kestrow-save" + line + " failed");
  }
}

// The file's bytes written in place, as an emulator writes its save: no
// lock, the same file, its size set to the bytes'.
void WriteInPlace(const fs::path& path, const Bytes& bytes) {
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  // ftruncate runs after the write, so any old tail is cut off when the new bytes are shorter than
  // the file.
  const bool ok = pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                  ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

class World {
 public:
  World(const json& doc, Front& front, const fs::path& dir, const Environment& env)
      : doc_(doc), front_(front), dir_(dir), env_(env) {}

  void Start() {
    // A scenario without "files" gets a single game.sav copied from the demo save.
    const json files = doc_.value("files", json{{"game.sav", {{"from", "demo"}}}});
    for (const auto& [name, ref] : files.items()) {
      const Bytes bytes = Resolve(ref);
      // Each starting file is also a snapshot under its own name, so a later reference can name it
      // in "from".
      snapshots_[name] = bytes;
      fs::create_directories((dir_ / name).parent_path());
      WriteFile(dir_ / name, bytes);
      // current_ takes the first name items() yields, which for nlohmann::json's default sorted
      // objects is the alphabetically first.
      if (current_.empty()) current_ = name;
    }
    // The callbacks capture this, so answers and reports reach the World's own records.
    front_.ask = [this](const Asked& a) { return Answer(a); };
    front_.report = [this](const std::string& text) { reported_.push_back(text); };
  }

  void Steps(const json& steps, int i = 0) {
    for (const json& step : steps) {
      const json s = i ? WithIndex(step, i) : step;
      // where_ holds the step's text after substitution and is attached to every problem the step
      // records.
      where_ = s.dump();
      Step(s);
    }
  }

  std::vector<std::string> problems;


 private:
  static json WithIndex(const json& step, int i) {
    std::string text = step.dump();
    // A quoted "{i}" is replaced first so that a whole string becomes a number: with i = 3,
    // "value":"{i}" turns into "value":3, and a later pass turns "v{i}" inside a longer string
    // into "v3".
    for (std::size_t at; (at = text.find("\"{i}\"")) != std::string::npos;) text.replace(at, 5, std::to_string(i));
    for (std::size_t at; (at = text.find("{i}")) != std::string::npos;) text.replace(at, 3, std::to_string(i));
    return json::parse(text);
  }

  // The bytes a reference stands for: a snapshot (or the demo save), with
  // kestrow-save set applied for each list of arguments in turn.
  Bytes Resolve(const json& ref) {
    // A bare string is shorthand for {"from": name}.
    const json r = ref.is_string() ? json{{"from", ref}} : ref;
    const std::string from = r.at("from");
    Bytes bytes;
    if (from == "demo") bytes = ReadFile(env_.demo);
    else if (auto it = snapshots_.find(from); it != snapshots_.end()) bytes = it->second;
    else throw std::runtime_error("no snapshot " + from);
    // set holds a list of argument lists, and each one is applied by one tool run, in turn.
    if (r.contains("set")) bytes = Set(bytes, r["set"]);
    return bytes;
  }

  Bytes Set(Bytes bytes, const json& argLists) {
    const fs::path scratch = dir_ / "scratch" / "game.sav";
    fs::create_directories(scratch.parent_path());
    for (const json& args : argLists) {
      // Each run starts from the bytes the previous run left in the scratch file.
      WriteFile(scratch, bytes);
      std::vector<std::string> all{"set", scratch.string(), "--no-history"};
      for (const json& a : args) all.push_back(a.get<std::string>());
      RunTool(env_.tool, all);
      bytes = ReadFile(scratch);
    }
    return bytes;
  }

  fs::path PathOf(const json& step, const char* key = "file") const {
    // Without the key, the step acts on the current file.
    return dir_ / step.value(key, current_);
  }

  // Another program writes the file.
  void Other(const json& step) {
    const fs::path path = PathOf(step);
    Bytes bytes = ReadFile(path);
    // Here set is a single argument list, so it is wrapped in an array and Set runs it once.
    if (step.contains("set")) bytes = Set(bytes, json::array({step["set"]}));
    if (step.contains("poke")) {
      const std::size_t at = step["poke"].at("at");
      const std::string hex = step["poke"].at("hex");
      // Each pair of hex digits writes one byte from at onward, so "0aff" at 16 sets bytes 16 and
      // 17. bytes.at throws past the end, which stops the run, and an odd last digit is ignored.
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.at(at + i / 2) = static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    // size truncates the bytes or pads them with zeros, and it applies after set and poke.
    if (step.contains("size")) bytes.resize(step["size"].get<std::size_t>(), 0);
    WriteInPlace(path, bytes);
  }

  std::string Answer(const Asked& a) {
    const std::size_t k = asked_.size();
    asked_.push_back(a);
    // The k-th question can have another program write the file before it is answered; a null
    // entry skips that question.
    if (asking_.contains("while_asked") && k < asking_["while_asked"].size() && !asking_["while_asked"][k].is_null())
      Other(asking_["while_asked"][k]);
    if (asking_.contains("answers") && k < asking_["answers"].size()) return asking_["answers"][k];
    // A question with no answer listed is cancelled.
    return "キャンセル";
  }

  // Records a difference from what the scenario expects, with the step.
  void Check(bool ok, const std::string& what) {
    if (!ok) problems.push_back(what + "\n  at " + where_);
  }

  // A step the front end cannot take: allowed only where the scenario says so.
  void Cannot(const std::string& what) {
    const json without = doc_.value("without", json::object());
    // This passes only when the scenario's "without" lists the step under the front's name.
    Check(without.contains(front_.Name()) && without[front_.Name()].contains(what),
          front_.Name() + " cannot " + what + "; name it under \"without\" with the reason");
  }

  void Command(const json& step) {
    // Questions and reports are counted per command. asking_ lets Answer see this step's answers
    // only while the command runs, and questions asked outside a command get the default.
    asked_.clear();
    reported_.clear();
    asking_ = step;
    // A front that cannot write during a save records a problem, but the save still runs.
    if (step.contains("during") && !front_.WriteDuring([this, during = step["during"]] { Other(during); }))
      Cannot("during");
    // Any command other than save is a restore, which needs "version".
    if (step["do"] == "save") front_.Save();
    else front_.Restore(step.at("version"));
    asking_ = json::object();

    const json asks = step.value("asks", json::array());
    Check(asked_.size() == asks.size(),
          std::to_string(asks.size()) + " questions expected, asked: " + Texts());
    // Questions are compared pairwise up to the shorter list, so a count mismatch still shows
    // which texts differ.
    for (std::size_t k = 0; k < std::min(asks.size(), asked_.size()); ++k) {
      std::string names;
      for (const json& r : asks[k].at("regions")) names += (names.empty() ? "" : "、") + r.get<std::string>();
      // Region names are joined by 、 and must appear inside full-width parentheses in the
      // question's text.
      Check(asked_[k].text.find("（" + names + "）") != std::string::npos, "not about " + names + ": " + asked_[k].text);
      const bool lost = asked_[k].text.find("その変更は失われます") != std::string::npos;
      Check(lost == asks[k].at("lost").get<bool>(), "whether the change is lost: " + asked_[k].text);
    }
    const json reports = step.value("reports", json::array());
    std::string all;
    for (const std::string& r : reported_) all += "\n    " + r;
    Check(reported_.size() == reports.size(), std::to_string(reports.size()) + " errors expected, reported:" + all);
    for (std::size_t k = 0; k < std::min(reports.size(), reported_.size()); ++k)
      Check(reported_[k].find(reports[k].get<std::string>()) != std::string::npos,
            "error " + std::to_string(k + 1) + " is not " + reports[k].get<std::string>() + ":" + all);
  }

  std::string Texts() const {
    std::string out;
    for (const Asked& a : asked_) out += "\n" + a.caption + ": " + a.text;
    return out;
  }

  void Expect(const json& step) {
    const fs::path path = PathOf(step, "in");
    // The name relative to the folder labels the problems.
    const std::string name = path.lexically_relative(dir_).string();
    if (step.contains("file")) {
      const Bytes now = ReadFile(path);
      const Bytes want = Resolve(step["file"]);
      Check(now == want, name + " differs at " + DiffRanges(now, want));
    }
    const json shown = step.value("shown", json::object());
    for (const auto& [field, value] : shown.items()) {
      const std::uint32_t now = front_.Shown(field);
      Check(now == value.get<std::uint32_t>(), field + " shows " + std::to_string(now) + ", not " + value.dump());
    }
    if (step.contains("versions")) {
      const std::vector<Bytes> kept = front_.Versions(path);
      const json& v = step["versions"];
      // versions is either the full newest-first list, or an object giving a count and only the
      // newest few to compare: {"count":5,"newest":["v5"]} checks that five are kept and compares
      // one.
      const json want = v.is_array() ? v : v.at("newest");
      const std::size_t count = v.is_array() ? want.size() : v.at("count").get<std::size_t>();
      Check(kept.size() == count,
            name + " keeps " + std::to_string(kept.size()) + " versions, not " + std::to_string(count));
      for (std::size_t k = 0; k < want.size() && k < kept.size(); ++k) {
        const Bytes bytes = Resolve(want[k]);
        Check(kept[k] == bytes, name + " version " + std::to_string(k + 1) + " differs at " + DiffRanges(kept[k], bytes));
      }
    }
  }

  void Step(const json& step) {
    const std::string what = step.at("do");
    if (what == "open") {
      // open changes the current file that later steps fall back to.
      current_ = step.value("file", current_);
      front_.Open(dir_ / current_);
    } else if (what == "edit") {
      front_.Edit(step.at("field"), step.at("value").get<std::uint32_t>());
    } else if (what == "switch") {
      front_.Switch(step.at("slot"));
    } else if (what == "other") {
      Other(step);
    } else if (what == "snapshot") {
      snapshots_[step.at("as")] = ReadFile(PathOf(step));
    } else if (what == "keep") {
      front_.Keep(step.at("on"));
    } else if (what == "fail_writes") {
      if (!front_.FailWrites(step.at("count"))) Cannot("fail_writes");
    } else if (what == "clock") {
      if (!front_.ShiftClock(step.at("days"))) Cannot("clock");
    } else if (what == "save" || what == "restore") {
      Command(step);
    } else if (what == "repeat") {
      // The steps inside repeat run "times" times, with i counting from 1.
      for (int i = 1; i <= step.at("times").get<int>(); ++i) Steps(step.at("steps"), i);
    } else if (what == "expect") {
      Expect(step);
    } else {
      // An unknown step is recorded rather than thrown, so the run goes on.
      Check(false, "unknown step " + what);
    }
  }

  const json& doc_;
  Front& front_;
  fs::path dir_;
  Environment env_;
  std::string current_;
  std::map<std::string, Bytes> snapshots_;
  json asking_ = json::object();
  std::vector<Asked> asked_;
  std::vector<std::string> reported_;
  std::string where_;
};

}  // namespace

std::string SkipReason(const Scenario& s, const std::string& front) { return Reason(s.doc, "skip", front); }

std::vector<std::string> Run(const Scenario& s, Front& front, const fs::path& dir, const Environment& env) {
  World world(s.doc, front, dir, env);
  try {
    world.Start();
    world.Steps(s.doc.at("steps"));
  } catch (const std::exception& e) {
    world.problems.push_back(std::string("stopped: ") + e.what());
  }
  const std::string xfail = Reason(s.doc, "xfail", front.Name());
  if (xfail.empty()) return world.problems;
  // An expected failure that happens gives no problems; one that does not happen gives a single
  // problem asking for the mark to be removed.
  if (!world.problems.empty()) return {};
  return {"expected to fail for " + front.Name() + " (" + xfail + "), but it passes: remove the mark"};
}

}  // namespace kestrow::test::scenarios
