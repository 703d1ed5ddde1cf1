// Replay in the main window: the menu item, the replay bar, the state of the
// window during and after a replay, and the command line.

#include "../data/SnifferLine.h"
#include "CommandLine.h"
#include "TestSupport.h"
#include "TrafficLog.h"

#include <QAccessible>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

QString writeLog(const QString &folder, int records, int perSecond)
{
    QByteArray bytes;
    const QDateTime start(QDate(2011, 3, 3), QTime(9, 15, 0));
    for (int i = 0; i < records; ++i) {
        const QByteArray line = SnifferLine(QByteArray::number(0x10000 + i % 40, 16), "s", "0000", "000", "-60").line();
        const QString time = start.addSecs(i / perSecond).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        bytes += '"' + LogText(time, line) + "\"\r\n";
    }
    const QString path = QDir(folder).filePath(QStringLiteral("recorded.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

class TestReplayWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replayFromTheMenu();
    void stopKeepsWhatWasReplayed();
    void refusedWhileConnectedOrBad();
    void commandLine_data();
    void commandLine();
    void commandLineOfTheProgram_data();
    void commandLineOfTheProgram();
};

void TestReplayWindow::replayFromTheMenu()
{
    WindowFixture f(QByteArray("1,Y,ON"), true);
    f.replayFile = writeLog(f.dir.path(), 2000, 1000);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.ui<QAction>("ReplayLog")->trigger();
    QVERIFY(f.window->replay().isRunning());
    QCOMPARE(f.window->statusText(), QStringLiteral("Replay of %1").arg(QDir::toNativeSeparators(f.replayFile)));
    // No Connect and nothing that sends while it plays.
    QVERIFY(!f.ui<QPushButton>("Command1")->isEnabled());
    QVERIFY(!f.ui<QAction>("Connect")->isEnabled());
    QVERIFY(!f.ui<QPushButton>("Command21")->isEnabled());
    QVERIFY(!f.ui<QCheckBox>("Check1")->isEnabled());
    f.ui<QAction>("Disconnect")->trigger(); // the menu item is never disabled
    QVERIFY(!f.ui<QPushButton>("Command1")->isEnabled());
    // The bar, readable by screen readers.
    auto *bar = f.ui<QProgressBar>("replayProgress");
    QVERIFY(bar->isVisible());
    // The repeater's modes make room for the bar: no repeater is there.
    QVERIFY(!f.ui<QLabel>("modeLine")->isVisible());
    fire(f.window.get(), "Timer4");
    QVERIFY(!f.ui<QLabel>("healthCounts")->isVisible());
    // The whole bar fits in the window.
    QVERIFY(f.ui<QPushButton>("replayStop")->geometry().right() <= f.window->statusBar()->width());
    for (const char *name : {"replayProgress", "replayInfo", "replayPause", "replaySpeed", "replayStop"}) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(f.ui(name));
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), name);
    }
    // Faster, by the keyboard, as a person picks it.
    auto *speed = f.ui<QComboBox>("replaySpeed");
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_End);
    QCOMPARE(speed->currentText(), QStringLiteral("max"));
    QTRY_VERIFY(!f.window->replay().isRunning());
    QVERIFY2(f.window->statusText().contains(QStringLiteral("finished: 2")), qPrintable(f.window->statusText()));
    QVERIFY(!bar->isVisible());
    QVERIFY(f.ui<QLabel>("modeLine")->isVisible());
    fire(f.window.get(), "Timer4");
    QVERIFY(f.ui<QLabel>("healthCounts")->isVisible());
    // The tables keep what it produced; Connect works again; nothing was logged.
    QCOMPARE(f.state.Devices.deviceCount(), 40);
    QVERIFY(f.ui<TextListView>("List4")->ListCount() > 0);
    QVERIFY(f.ui<QPushButton>("Command1")->isEnabled());
    QVERIFY(f.ui<QAction>("Connect")->isEnabled());
    QVERIFY(!QFile::exists(QDir(f.dir.path()).filePath(QStringLiteral("RepeaterLog.txt"))));
    QVERIFY(f.messenger.told.isEmpty());
}

void TestReplayWindow::stopKeepsWhatWasReplayed()
{
    WindowFixture f;
    f.replayFile = writeLog(f.dir.path(), 600, 2); // five minutes of recording
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.ui<QAction>("ReplayLog")->trigger();
    QTRY_VERIFY(f.window->replay().recordsDone() > 0);
    QTest::mouseClick(f.ui<QPushButton>("replayPause"), Qt::LeftButton);
    QVERIFY(f.window->replay().isPaused());
    QCOMPARE(f.ui<QPushButton>("replayPause")->text(), QStringLiteral("Resume"));
    QTest::mouseClick(f.ui<QPushButton>("replayStop"), Qt::LeftButton);
    QVERIFY(!f.window->replay().isRunning());
    QVERIFY(f.window->statusText().contains(QStringLiteral("stopped")));
    QVERIFY(f.state.Devices.deviceCount() > 0);
    QVERIFY(f.ui<QPushButton>("Command1")->isEnabled());
}

void TestReplayWindow::refusedWhileConnectedOrBad()
{
    WindowFixture f;
    f.replayFile = QDir(f.dir.path()).filePath(QStringLiteral("none.txt"));
    f.ui<QAction>("ReplayLog")->trigger();
    QCOMPARE(f.messenger.told.size(), 1);
    QVERIFY(f.messenger.told[0].contains(QStringLiteral("cannot be replayed. The file does not exist.")));
    QVERIFY(f.window->statusText().isEmpty());
    PtyPair pty;
    QVERIFY(f.connectTo(pty));
    f.replayFile = writeLog(f.dir.path(), 10, 10);
    f.ui<QAction>("ReplayLog")->trigger();
    QCOMPARE(f.messenger.told.size(), 2);
    QVERIFY(f.messenger.told[1].contains(QStringLiteral("disconnect first")));
    QVERIFY(!f.window->replay().isRunning());
}

void TestReplayWindow::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the tool starts
    QTest::addColumn<QString>("output");
    QTest::addColumn<double>("speed");
    QTest::newRow("no options") << QStringList{} << -1 << "" << 1.0;
    QTest::newRow("replay at 10") << QStringList{"--replay", "LOG", "--speed", "10"} << -1 << "" << 10.0;
    QTest::newRow("replay at max") << QStringList{"--replay", "LOG", "--speed", "max"} << -1 << "" << 0.0;
    QTest::newRow("speed 0") << QStringList{"--replay", "LOG", "--speed", "0"} << 1 << "--speed takes a factor" << 1.0;
    QTest::newRow("speed alone") << QStringList{"--speed", "2"} << 1 << "--speed goes with --replay" << 1.0;
    QTest::newRow("missing file") << QStringList{"--replay", "/nonexistent/x.txt"} << 2 << "does not exist" << 1.0;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << "Unknown option 'bogus'" << 1.0;
    QTest::newRow("stray argument") << QStringList{"file.txt"} << 1 << "Unexpected argument: file.txt" << 1.0;
    QTest::newRow("version") << QStringList{"--version"} << 0 << "tavik-diag 1.0.4" << 1.0;
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--replay <file>" << 1.0;
}

void TestReplayWindow::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(double, speed);
    QTemporaryDir dir;
    const QString log = writeLog(dir.path(), 3, 3);
    arguments.replaceInStrings(QStringLiteral("LOG"), log);
    const CommandLine cli = ParseCommandLine(QStringList{QStringLiteral("tavik-diag")} + arguments);
    QCOMPARE(cli.exitCode.value_or(-1), exitCode);
    QVERIFY2(cli.output.contains(output), qPrintable(cli.output));
    if (exitCode < 0) {
        QCOMPARE(cli.speed, speed);
        QCOMPARE(cli.replay.has_value(), arguments.contains(QStringLiteral("--replay")));
    }
}

void TestReplayWindow::commandLineOfTheProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "tavik-diag 1.0.4\n"
                               << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--speed <factor>"
                            << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << ""
                                    << "Unknown option 'bogus'.\nSee --help.\n";
    QTest::newRow("file that is no file") << QStringList{"--replay", "/dev/null"} << 2 << ""
                                          << "not a regular file";
}

// The real program, as a shell runs it: what it prints and its exit code.
void TestReplayWindow::commandLineOfTheProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess program;
    program.start(QStringLiteral(TAVIK_DIAG_PATH), arguments);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString stdoutText = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString stderrText = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(out.isEmpty() ? stdoutText.isEmpty() : stdoutText.contains(out), qPrintable(stdoutText));
    QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
}

QTEST_MAIN(TestReplayWindow)
#include "tst_replaywindow.moc"
