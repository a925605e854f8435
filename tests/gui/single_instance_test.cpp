// Runs the real editor binary: a second start while one runs ends at once
// with exit code 1, two starts at the same moment leave exactly one running,
// and a run killed without warning does not block the next.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "editor_process.h"

namespace kestrow::gui::test {

class SingleInstanceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void secondStartEndsWithOne() {
    EditorEnvironment editors;
    const kestrow::test::TempDir& runtime = editors.runtime;
    auto start = [&editors](QProcess& p) { return editors.Start(p); };

    QProcess first;
    QVERIFY(start(first));
    QVERIFY2(WaitForLock(first), "the first editor never took the lock");
    QVERIFY(QFile::exists(QString::fromStdString((runtime / "Kestrowmanda.lock").string())));

    QProcess second;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(start(second));
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(clock.elapsed() < 5000, "the second start did not end at once");
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QCOMPARE(first.state(), QProcess::Running);  // the running editor is left alone

    // Killed without a chance to clean up: the kernel drops the lock.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(5000));

    QProcess third;
    QVERIFY(start(third));
    QVERIFY2(WaitForLock(third), "a start after a killed run did not get the lock");
    third.kill();
    QVERIFY(third.waitForFinished(5000));
  }

  // Both start as a shell held at a gate, a line to read, which then becomes
  // the editor; with both waiting, the gate opens for both within a few
  // microseconds, so both load and reach the lock at about the same moment
  // and which one wins changes from round to round. Exactly one must hold
  // the lock and run on, the other end with code 1 and nothing shown.
  void simultaneousStartsLeaveOne() {
    EditorEnvironment editors;
    const QStringList heldAtGate{QStringLiteral("-c"), QStringLiteral("read -r line; exec \"$0\""),
                                 QStringLiteral(KESTROW_EDITOR_BIN)};
    constexpr int kRounds = 12;
    int firstWon = 0;
    for (int round = 0; round < kRounds; ++round) {
      QProcess a;
      QProcess b;
      for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(editors.env);
        p->start(QStringLiteral("/bin/sh"), heldAtGate);
        QVERIFY(p->waitForStarted(5000));
      }
      // Give both shells the time to reach their read, then open both gates.
      QTest::qWait(20);
      a.write("go\n");
      b.write("go\n");
      QVERIFY(a.waitForBytesWritten(5000));
      QVERIFY(b.waitForBytesWritten(5000));
      QVERIFY2(QTest::qWaitFor([&] { return a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning; },
                               10000),
               qPrintable(QStringLiteral("round %1: both still run").arg(round)));
      QProcess& loser = a.state() == QProcess::NotRunning ? a : b;
      QProcess& winner = &loser == &a ? b : a;
      QVERIFY2(WaitForLock(winner), qPrintable(QStringLiteral("round %1: the other one ended too").arg(round)));
      QCOMPARE(loser.exitStatus(), QProcess::NormalExit);
      QCOMPARE(loser.exitCode(), 1);
      QCOMPARE(loser.readAllStandardError(), QByteArray());
      // The winner goes on running: the loser's start took nothing from it.
      QTest::qWait(50);
      QCOMPARE(winner.state(), QProcess::Running);
      QVERIFY(HoldsFlock(winner.processId()));
      if (&winner == &a) ++firstWon;
      winner.kill();
      QVERIFY(winner.waitForFinished(5000));
    }
    qInfo("the first started won %d of %d rounds", firstWon, kRounds);
  }

  // Where the lock file goes when the runtime folder is missing or not the
  // user's alone: a private folder under the cache home, never /tmp, and a
  // start that cannot make it says why instead of ending without a word.
  void lockPlace_data() {
    QTest::addColumn<QString>("runtime");  // "private", "world-writable" or "" (unset)
    QTest::addColumn<QString>("cache");    // "folder", "file" (a regular file) or "" (unset, under HOME)
    QTest::addColumn<QString>("expected"); // where the lock must be, relative to the test's folder; "" none
    QTest::newRow("runtime folder") << "private" << "folder" << "runtime/Kestrowmanda.lock";
    QTest::newRow("no runtime folder") << "" << "folder" << "cache/kestrowmanda/Kestrowmanda.lock";
    QTest::newRow("runtime folder others may write") << "world-writable" << "folder"
                                                     << "cache/kestrowmanda/Kestrowmanda.lock";
    QTest::newRow("no cache home set") << "" << "" << "home/.cache/kestrowmanda/Kestrowmanda.lock";
    QTest::newRow("cache home cannot be made") << "" << "file" << "";
  }
  void lockPlace() {
    QFETCH(QString, runtime);
    QFETCH(QString, cache);
    QFETCH(QString, expected);
    const kestrow::test::TempDir dir;
    const auto at = [&](const char* name) { return QString::fromStdString((dir / name).string()); };
    EditorEnvironment editors;
    QProcessEnvironment& env = editors.env;
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.insert(QStringLiteral("HOME"), at("home"));
    std::filesystem::create_directory(dir / "home");
    if (!runtime.isEmpty()) {
      std::filesystem::create_directory(dir / "runtime");
      ::chmod((dir / "runtime").c_str(), runtime == QLatin1String("private") ? 0700 : 0777);
      env.insert(QStringLiteral("XDG_RUNTIME_DIR"), at("runtime"));
    }
    if (cache == QLatin1String("folder")) env.insert(QStringLiteral("XDG_CACHE_HOME"), at("cache"));
    if (cache == QLatin1String("file")) {
      QFile file(at("cache"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      env.insert(QStringLiteral("XDG_CACHE_HOME"), at("cache"));
    }

    QProcess editor;
    QVERIFY(editors.Start(editor));
    if (expected.isEmpty()) {
      QVERIFY(editor.waitForFinished(10000));
      QCOMPARE(editor.exitCode(), 1);
      const QByteArray err = editor.readAllStandardError();
      QVERIFY2(err.contains("single-instance lock") && err.contains("Not a directory"), err.constData());
      return;
    }
    QVERIFY2(WaitForLock(editor), editor.readAllStandardError().constData());
    const std::filesystem::path lock = dir / expected.toStdString();
    QVERIFY2(std::filesystem::is_regular_file(lock), lock.c_str());
    struct ::stat st {};
    QCOMPARE(::stat(lock.parent_path().c_str(), &st), 0);
    if (runtime != QLatin1String("private")) QCOMPARE(st.st_mode & 0777, 0700u);
    editor.kill();
    QVERIFY(editor.waitForFinished(5000));
  }
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::SingleInstanceTest)
#include "single_instance_test.moc"
