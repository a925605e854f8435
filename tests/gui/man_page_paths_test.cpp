// The man pages' FILES and ENVIRONMENT against the paths the programs really
// use: each row sets the environment, asks the code for its path, writes that
// path the way a man page does ($VARIABLE/... or ~/...) and looks for it in the
// rendered page's FILES section, and for the variable in its ENVIRONMENT.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <map>

#include "app/editor_settings.h"
#include "app/single_instance.h"
#include "fixtures.h"
#include "storage/version_store.h"

namespace kestrow::gui::test {

namespace {

constexpr const char* kVariables[] = {"HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};

// The page as man shows it, on long lines and without bold or underline;
// empty when man is missing.
QString Rendered(const QString& page) {
  QProcess man;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MANWIDTH", "1000");
  env.insert("LC_ALL", "C.UTF-8");
  man.setProcessEnvironment(env);
  man.start("man", {"-l", page});
  if (!man.waitForFinished(20000) || man.exitCode() != 0) return {};
  return QString::fromUtf8(man.readAllStandardOutput()).remove(QRegularExpression(".\b"));
}

// The text of a section: from its heading to the next one.
QString Section(const QString& text, const QString& heading) {
  const QRegularExpression re("(?:^|\n)" + heading + "\n(.*?)(?:\n[A-Z][A-Z ]+\n|$)",
                              QRegularExpression::DotMatchesEverythingOption);
  return re.match(text).captured(1);
}

// A path in a page's words: the variable's value, or the home folder, written
// as the variable or "~".
QString AsPageWrites(const std::string& path, const char* variable) {
  QString p = QString::fromStdString(path);
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && p.startsWith(value + "/")) return "$" + QString(variable) + p.mid(value.size());
  const QString home = qEnvironmentVariable("HOME");
  if (p.startsWith(home + "/")) return "~" + p.mid(home.size());
  return p;  // neither: found in no page
}

std::string LockFile() { return SingleInstanceLock::LockPath(kEditorLockName).path; }
std::string VersionStoreFolder() { return VersionStore::DefaultRoot() + "/"; }
std::string SettingsFile() { return EditorSettings().fileName().toStdString(); }

}  // namespace

class ManPagePathsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    for (const char* page : {KESTROW_EDITOR_MAN_PAGE, KESTROW_SAVE_MAN_PAGE}) {
      pages_[page] = Rendered(page);
      if (pages_[page].isEmpty()) QSKIP("man cannot render the pages");
    }
    for (const char* v : kVariables) saved_[v] = qgetenv(v);
    // Qt finds its settings folder once per process: set before the first use.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root_ / "config").string()));
    settingsFile_ = SettingsFile();
  }
  void cleanupTestCase() {
    for (const auto& [v, value] : saved_) value.isNull() ? qunsetenv(v.c_str()) : qputenv(v.c_str(), value);
  }

  void documented_data() {
    QTest::addColumn<QString>("set");       // VARIABLE=folder under the test's root, comma-separated
    QTest::addColumn<QString>("variable");  // whose folder the path lies in
    QTest::addColumn<int>("path");          // 0 lock, 1 version store, 2 settings
    QTest::addColumn<QString>("expected");  // as the page writes it
    QTest::addColumn<bool>("bothPages");    // kestrow-save's page names it too
    QTest::newRow("lock, runtime folder") << "XDG_RUNTIME_DIR=run,XDG_CACHE_HOME=cache" << "XDG_RUNTIME_DIR" << 0
                                          << "$XDG_RUNTIME_DIR/Kestrowmanda.lock" << false;
    QTest::newRow("lock, no runtime folder") << "XDG_CACHE_HOME=cache" << "XDG_CACHE_HOME" << 0
                                             << "$XDG_CACHE_HOME/kestrowmanda/Kestrowmanda.lock" << false;
    QTest::newRow("lock, relative runtime folder") << "XDG_RUNTIME_DIR=:run,XDG_CACHE_HOME=cache" << "XDG_CACHE_HOME"
                                                   << 0 << "$XDG_CACHE_HOME/kestrowmanda/Kestrowmanda.lock" << false;
    QTest::newRow("lock, home only") << "" << "XDG_CACHE_HOME" << 0 << "~/.cache/kestrowmanda/Kestrowmanda.lock"
                                     << false;
    QTest::newRow("versions") << "XDG_STATE_HOME=state" << "XDG_STATE_HOME" << 1 << "$XDG_STATE_HOME/kestrowmanda/"
                              << true;
    QTest::newRow("versions, home only") << "" << "XDG_STATE_HOME" << 1 << "~/.local/state/kestrowmanda/" << true;
    QTest::newRow("settings") << "" << "XDG_CONFIG_HOME" << 2
                              << "$XDG_CONFIG_HOME/kestrowmanda/kestrowmanda-editor.conf" << false;
  }
  void documented() {
    QFETCH(QString, set);
    QFETCH(QString, variable);
    QFETCH(int, path);
    QFETCH(QString, expected);
    QFETCH(bool, bothPages);

    // Only what the row sets, under a home of the test's own; ":name" is
    // the relative path "name".
    for (const char* v : kVariables)
      if (std::string(v) != "XDG_CONFIG_HOME") qunsetenv(v);
    qputenv("HOME", QByteArray::fromStdString((root_ / "home").string()));
    for (const QString& assignment : set.split(',', Qt::SkipEmptyParts)) {
      const QString name = assignment.section('=', 0, 0), folder = assignment.section('=', 1);
      const std::string value = folder.startsWith(':') ? folder.mid(1).toStdString() : (root_ / folder.toStdString()).string();
      if (!folder.startsWith(':')) {
        std::filesystem::create_directories(value);
        std::filesystem::permissions(value, std::filesystem::perms::owner_all);
      }
      qputenv(name.toUtf8().constData(), QByteArray::fromStdString(value));
    }

    const std::string real = path == 0 ? LockFile() : path == 1 ? VersionStoreFolder() : settingsFile_;
    QCOMPARE(AsPageWrites(real, variable.toUtf8().constData()), expected);

    std::vector<const char*> pages{KESTROW_EDITOR_MAN_PAGE};
    if (bothPages) pages.push_back(KESTROW_SAVE_MAN_PAGE);
    for (const char* page : pages) {
      const QString files = Section(pages_[page], "FILES"), environment = Section(pages_[page], "ENVIRONMENT");
      QVERIFY2(files.contains(expected), qPrintable(QString("%1: FILES lacks %2").arg(page, expected)));
      QVERIFY2(environment.contains(QRegularExpression("(^|\n) *" + variable + "(\n|  )")),
               qPrintable(QString("%1: ENVIRONMENT lacks %2").arg(page, variable)));
      // A path under the home folder is the one used when the variable is unset.
      if (expected.startsWith('~'))
        QVERIFY2(environment.contains(QRegularExpression("(^|\n) *HOME(\n|  )")),
                 qPrintable(QString("%1: ENVIRONMENT lacks HOME").arg(page)));
    }
  }

 private:
  kestrow::test::TempDir root_;
  std::map<std::string, QByteArray> saved_;
  std::map<std::string, QString> pages_;
  std::string settingsFile_;
};

}  // namespace kestrow::gui::test

QTEST_GUILESS_MAIN(kestrow::gui::test::ManPagePathsTest)
#include "man_page_paths_test.moc"
