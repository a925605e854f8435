// Runs the real editor binary: a second start while one runs ends at once
// with exit code 1, and a run killed without warning does not block the next.
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "fixtures.h"

namespace kestrow::gui::test {

namespace {

// Whether the process holds a flock, read from /proc/locks so that looking
// never takes the lock away from a starting editor.
bool HoldsFlock(qint64 pid) {
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // "1: FLOCK ADVISORY WRITE <pid> <dev:inode> 0 EOF"
    if (fields.size() >= 5 && fields[1] == "FLOCK" && fields[4].toLongLong() == pid) return true;
  }
  return false;
}

bool WaitForLock(const QProcess& process, int ms = 15000) {
  return QTest::qWaitFor([&] { return process.state() == QProcess::Running && HoldsFlock(process.processId()); }, ms);
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void secondStartEndsWithOne() {
    kestrow::test::TempDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path().string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto start = [&env](QProcess& p) {
      p.setProcessEnvironment(env);
      p.start(QStringLiteral(KESTROW_EDITOR_BIN), {});
      return p.waitForStarted(5000);
    };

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
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::SingleInstanceTest)
#include "single_instance_test.moc"
