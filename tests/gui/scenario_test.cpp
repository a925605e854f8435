// The scenario table (tests/scenarios/*.json) run in the window: a user's
// hands on its boxes, grid and menus, its questions answered through the
// scripted prompts while they are shown, and the versions it keeps read from
// its own store. The bytes are checked against what kestrow-save writes for
// the same fields, as in the core's and the page's runs.
#include <QAction>
#include <QTabWidget>
#include <QTest>

#include "controls/myedit.h"
#include "controls/qt_text.h"
#include "editor_fixtures.h"
#include "scenarios.h"
#include "storage/version_store.h"

namespace kestrow::gui::test {

namespace {

namespace fs = std::filesystem;
namespace sc = kestrow::test::scenarios;

class WindowFront : public sc::Front {
 public:
  WindowFront() {
    w.ShowActive();
    w.prompts.onAsk = [this](const ScriptedPrompts::Choice& c) {
      const std::string chosen = ask({c.caption.toStdString(), c.text.toStdString()});
      const int index = static_cast<int>(c.buttons.indexOf(QString::fromStdString(chosen)));
      return index >= 0 ? index : c.defaultButton;
    };
    w.prompts.onReport = [this](const ScriptedPrompts::Shown& r) {
      if (r.caption == Text(texts::kErrorCaption)) report(r.text.toStdString());
    };
  }

  std::string Name() const override { return "gui"; }

  void Open(const fs::path& file) override {
    w.prompts.files.push_back(PathText(file));
    Trigger(w, "menuOpen");
  }

  void Edit(const std::string& field, std::uint32_t value) override {
    const QString digits = QString::number(value);
    if (field == "lv") {
      Page(0);
      // Left open: the next command closes it, as for a user.
      TypeIntoCell(w.get<ValueGrid>("sGrid1"), 1, digits);
      return;
    }
    Page(1);
    TypeIntoBox(Box(field), digits);
  }

  void Switch(int slot) override { Trigger(w, slot == 1 ? "menuSelSav1" : "menuSelSav2"); }

  std::uint32_t Shown(const std::string& field) override {
    if (field == "lv") return w.get<ValueGrid>("sGrid1")->Cell(1, 1).toUInt();
    return Box(field)->text().toUInt();
  }

  void Keep(bool on) override {
    auto* keep = w.get<QAction>("menuKeepVersions");
    if (keep->isChecked() != on) keep->trigger();
  }

  void Save() override {
    w.prompts.answers.push_back(true);
    Trigger(w, "menuSave");
  }

  void Restore(int version) override {
    w.prompts.versionsChosen.push_back(static_cast<std::size_t>(version - 1));
    Trigger(w, "menuRestore");
  }

  std::vector<kestrow::test::Bytes> Versions(const fs::path& file) override {
    VersionStore store(VersionStore::DefaultRoot());
    std::vector<kestrow::test::Bytes> out;
    for (const KeptVersion& v : store.List(file.string()).versions) out.push_back(store.Read(v).bytes);
    return out;
  }

  Window w;

 private:
  void Page(int index) { w.get<QTabWidget>("pgCtrl")->setCurrentIndex(index); }
  TMyEdit* Box(const std::string& field) { return w.get<TMyEdit>(field == "money" ? "edtSt0" : "edtSt1"); }
};

}  // namespace

class ScenarioTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { UseEditorAppearance(); }

  void scenario_data() {
    QTest::addColumn<int>("index");
    const auto all = sc::Load(KESTROW_SCENARIOS_DIR);
    for (std::size_t i = 0; i < all.size(); ++i)
      QTest::newRow(sc::TestName(all[i]).c_str()) << static_cast<int>(i);
  }
  void scenario() {
    QFETCH(int, index);
    const sc::Scenario s = sc::Load(KESTROW_SCENARIOS_DIR)[static_cast<std::size_t>(index)];
    if (const std::string why = sc::SkipReason(s, "gui"); !why.empty()) QSKIP(why.c_str());
    kestrow::test::TempDir dir;
    WindowFront front;
    std::string all;
    for (const std::string& problem : sc::Run(s, front, dir.path(), {KESTROW_SAVE_BIN, KESTROW_DEMO_SAVE}))
      all += "\n" + problem;
    QVERIFY2(all.empty(), all.c_str());
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::ScenarioTest)
#include "scenario_test.moc"
