#pragma once
// Running the real editor binary: an environment with a runtime directory of
// the test's own (so the lock is the test's, not a running editor's), and
// whether a process holds the single-instance lock.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "fixtures.h"

namespace kestrow::gui::test {

// Whether the process holds a flock, read from /proc/locks so that looking
// never takes the lock away from a starting editor.
inline bool HoldsFlock(qint64 pid) {
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // "1: FLOCK ADVISORY WRITE <pid> <dev:inode> 0 EOF"
    if (fields.size() >= 5 && fields[1] == "FLOCK" && fields[4].toLongLong() == pid) return true;
  }
  return false;
}

inline bool WaitForLock(const QProcess& process, int ms = 15000) {
  return QTest::qWaitFor([&] { return process.state() == QProcess::Running && HoldsFlock(process.processId()); }, ms);
}

struct EditorEnvironment {
  EditorEnvironment() : env(QProcessEnvironment::systemEnvironment()) {
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path().string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  // Starts the editor; the start itself (not the editor's run) succeeded.
  bool Start(QProcess& p, const QStringList& arguments = {}) const {
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTROW_EDITOR_BIN), arguments);
    return p.waitForStarted(5000);
  }

  kestrow::test::TempDir runtime;
  QProcessEnvironment env;
};

}  // namespace kestrow::gui::test
