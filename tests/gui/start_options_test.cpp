// --version and --help: printed and exit 0 without a display and while
// another editor runs; any other first argument, and a file that happens to
// be named like one of them, starts the editor as before (which, with one
// already running, ends at once with code 1).
#include <QDir>
#include <QProcess>
#include <QTest>

#include "editor_process.h"
#include "fixtures.h"

namespace kestrow::gui::test {

namespace {

const QByteArray kVersionText = QByteArray("kestrowmanda-editor ") + KESTROW_VERSION + "\n";

}  // namespace

class StartOptionsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // One editor runs for the whole test and holds the lock.
  void initTestCase() {
    QVERIFY(editors_.Start(running_));
    QVERIFY2(WaitForLock(running_), "the running editor never took the lock");
  }
  void cleanupTestCase() {
    running_.kill();
    running_.waitForFinished(5000);
  }

  void firstArgument_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("present");   // made in the current directory: "file", "folder" or nothing
    QTest::addColumn<QString>("expected");  // "version", "help" or "editor"
    QTest::newRow("--version") << QStringList{"--version"} << "" << "version";
    QTest::newRow("--help") << QStringList{"--help"} << "" << "help";
    QTest::newRow("--version and more") << QStringList{"--version", "game.sav"} << "" << "version";
    QTest::newRow("a folder named --help") << QStringList{"--help"} << "folder" << "help";
    QTest::newRow("a file named --version") << QStringList{"--version"} << "file" << "editor";
    QTest::newRow("a file named --help") << QStringList{"--help"} << "file" << "editor";
    QTest::newRow("--help second") << QStringList{"game.sav", "--help"} << "" << "editor";
    QTest::newRow("-v") << QStringList{"-v"} << "" << "editor";
    QTest::newRow("-h") << QStringList{"-h"} << "" << "help";
    QTest::newRow("a file named -h") << QStringList{"-h"} << "file" << "editor";
    QTest::newRow("--VERSION") << QStringList{"--VERSION"} << "" << "editor";
    QTest::newRow("--version=1") << QStringList{"--version=1"} << "" << "editor";
    QTest::newRow("no argument") << QStringList{} << "" << "editor";
  }
  void firstArgument() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, present);
    QFETCH(QString, expected);
    kestrow::test::TempDir cwd;
    if (!arguments.isEmpty()) {
      const auto named = cwd / arguments.first().toStdString();
      if (present == "file") kestrow::test::WriteFile(named, kestrow::test::Bytes(8192, 0));
      if (present == "folder") std::filesystem::create_directory(named);
    }
    // No display of any kind: the editor could not make its window.
    QProcessEnvironment env = editors_.env;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(cwd.path().string()));
    p.start(QStringLiteral(KESTROW_EDITOR_BIN), arguments);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QByteArray out = p.readAllStandardOutput();
    QCOMPARE(p.readAllStandardError(), QByteArray());
    if (expected == "editor") {
      QCOMPARE(p.exitCode(), 1);  // went on to the lock, which the running editor holds
      QCOMPARE(out, QByteArray());
      return;
    }
    QCOMPARE(p.exitCode(), 0);
    if (expected == "version") {
      QCOMPARE(out, kVersionText);
    } else {
      QVERIFY2(out.startsWith("Usage: kestrowmanda-editor [FILE]\n"), out.constData());
      QVERIFY(out.contains("  -h, --help  print this text and exit\n"));
      QVERIFY(out.endsWith("\n"));
    }
    QCOMPARE(running_.state(), QProcess::Running);
  }

  // Without a font that covers Japanese the editor says so on standard error,
  // once; with one it says nothing. Fonts are chosen with a fontconfig file.
  void saysWhenNoJapaneseFont_data() {
    QTest::addColumn<QString>("fonts");  // the one font folder, or "" for the system's
    QTest::addColumn<int>("lines");
    QTest::newRow("the system's fonts") << "" << 0;
    QTest::newRow("no font at all") << "empty" << 1;
    if (QDir(QStringLiteral("/usr/share/fonts/truetype/dejavu")).exists())
      QTest::newRow("Latin fonts only") << "/usr/share/fonts/truetype/dejavu" << 1;
  }
  void saysWhenNoJapaneseFont() {
    QFETCH(QString, fonts);
    QFETCH(int, lines);
    EditorEnvironment own;  // a lock of its own beside the running editor's
    kestrow::test::TempDir dir;
    if (!fonts.isEmpty()) {
      const QString folder = fonts == "empty" ? QString::fromStdString((dir / "fonts").string()) : fonts;
      QVERIFY(QDir().mkpath(folder));
      const QString conf = QString::fromStdString((dir / "fonts.conf").string());
      QFile file(conf);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                     .arg(folder, QString::fromStdString((dir / "cache").string()))
                     .toUtf8());
      file.close();
      own.env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
    }
    QProcess p;
    QVERIFY(own.Start(p));
    QVERIFY2(WaitForLock(p), "the editor never took its lock");
    const QByteArray line = "no font covering Japanese is installed";
    QByteArray err;
    // The line comes as the window is made: wait for it, or long enough for it.
    (void)QTest::qWaitFor(
        [&] {
          err += p.readAllStandardError();
          return err.contains(line);
        },
        lines ? 15000 : 3000);
    p.kill();
    p.waitForFinished(5000);
    err += p.readAllStandardError();
    QCOMPARE(err.count(line), lines);
    if (lines) QVERIFY(err.contains("install fonts-ipafont-gothic or fonts-noto-cjk"));
  }

  // Without a graphical session, none named or one that nobody serves, the
  // editor says so in one line and exits with 1, instead of Qt's abort.
  void saysWhenNoGraphicalSession_data() {
    QTest::addColumn<QString>("display");   // DISPLAY, or "" for none
    QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM, or "" for none
    QTest::newRow("nothing named") << "" << "";
    QTest::newRow("an X display nobody serves") << ":4711" << "xcb";
  }
  void saysWhenNoGraphicalSession() {
    QFETCH(QString, display);
    QFETCH(QString, platform);
    EditorEnvironment own;  // a lock of its own beside the running editor's
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) own.env.remove(QString::fromLatin1(name));
    if (!display.isEmpty()) own.env.insert(QStringLiteral("DISPLAY"), display);
    if (!platform.isEmpty()) own.env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess p;
    QVERIFY(own.Start(p));
    QVERIFY(p.waitForFinished(15000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.contains("the window needs a graphical session") && err.contains("xvfb-run"), err.constData());
  }

  // A version that could not be written is not reported as printed.
  void unwritableOutputFails() {
    QProcess p;
    p.setProcessEnvironment(editors_.env);
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(KESTROW_EDITOR_BIN), {QStringLiteral("--version")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
  }

 private:
  EditorEnvironment editors_;
  QProcess running_;
};

}  // namespace kestrow::gui::test

QTEST_MAIN(kestrow::gui::test::StartOptionsTest)
#include "start_options_test.moc"
