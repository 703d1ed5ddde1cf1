// Replay in the main window: the menu item, the replay bar, the state of the
// window during and after a replay, and the command line.

#include "app/CommandLine.h"
#include "files/TrafficLog.h"
#include "presentation/InspectorExport.h"
#include "presentation/InspectorModel.h"
#include "support/SnifferLine.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// Writes a recording with a time on each record, and returns its path. Integer division puts
// perSecond records in each second, so 600 records at 2 per second run from 09:15:00 to 09:19:59.
// Addresses cycle through 40 values, hex 10000 to 10027, so a log of 40 or more records yields
// exactly 40 devices, the count the tests compare with. The QFile destructor closes the file, so
// its content is on disk when the caller gets the path.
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

// Qt Test runs the private slots in the order declared, and takes a slot ending in _data as the
// row source of its namesake rather than as a test. Each test builds its own WindowFixture or
// temporary folder, so none depends on what an earlier one left behind.
class TestReplayWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replayFromTheMenu();
    void stopKeepsWhatWasReplayed();
    void refusedWhileConnectedOrBad();
    void replayStartsFromEmptyTables();
    void textThatIsNoRecordingIsRefused();
    void captureTimesAreEstimated();
    void barShowsShareTimeLeftAndPause();
    void speedInUseShown();
    void dashboardWithoutSending();
    void commandLine_data();
    void commandLine();
    void commandLineOfTheProgram_data();
    void commandLineOfTheProgram();
};

// Plays a short log from start to natural end and checks the same widgets during and after. The
// 2000 records cover two clock seconds, so even at 1x the replay lasts long enough for the checks
// made while it runs.
void TestReplayWindow::replayFromTheMenu()
{
    WindowFixture f({.settings = "1,Y,ON"});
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
    // Checked a second time because Disconnect has just been triggered: ending a connection must
    // not enable Command1 while the replay still runs.
    QVERIFY(!f.ui<QPushButton>("Command1")->isEnabled());
    // The bar, readable by screen readers.
    auto *bar = f.ui<QProgressBar>("replayProgress");
    QVERIFY(bar->isVisible());
    // The repeater's modes make room for the bar: no repeater is there.
    QVERIFY(!f.ui<QLabel>("modeLine")->isVisible());
    // Timer4 is fired by hand so the test need not wait for it. The health counts must stay hidden
    // through a firing during the replay, and show after the one that follows its end.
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
    // End selects the last entry of a combo box, so this step relies on "max" being last in the
    // list; the comparison below fails if another speed is put after it.
    QTest::keyClick(speed, Qt::Key_End);
    QCOMPARE(speed->currentText(), QStringLiteral("max"));
    QTRY_VERIFY(!f.window->replay().isRunning());
    // The text stops at the first digit of 2000, so the match does not depend on how the count's
    // thousands are grouped.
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

// Stops a paused replay by its button. At 1x this log would play for about five minutes, so it
// cannot end by itself between the clicks, and "stopped" in the status can come only from the Stop
// button.
void TestReplayWindow::stopKeepsWhatWasReplayed()
{
    WindowFixture f;
    f.replayFile = writeLog(f.dir.path(), 600, 2); // five minutes of recording
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.ui<QAction>("ReplayLog")->trigger();
    // At least one record must have been played before the pause; otherwise the device count
    // checked at the end could rightly be 0.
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

// Covers two refusals, a missing file and an open connection. Each must tell the user why and
// leave no replay running.
void TestReplayWindow::refusedWhileConnectedOrBad()
{
    WindowFixture f;
    f.replayFile = QDir(f.dir.path()).filePath(QStringLiteral("none.txt"));
    f.ui<QAction>("ReplayLog")->trigger();
    QCOMPARE(f.messenger.told.size(), 1);
    QVERIFY(f.messenger.told[0].contains(QStringLiteral("cannot be replayed. The file does not exist.")));
    // A refused replay must not leave a "Replay of" text in the status line.
    QVERIFY(f.window->statusText().isEmpty());
    PtyPair pty;
    QVERIFY(f.connectTo(pty));
    // This log is valid, so the connection is the one reason left for the refusal. Messages add up
    // in told, which is why the second one is at index 1.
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
    // Matched as a substring. An empty string is contained in every text, so rows with "" make no
    // demand on the output.
    QTest::addColumn<QString>("output");
    // Compared only in rows where the tool starts; the 1.0 in the rows with an exit code is not
    // checked.
    QTest::addColumn<double>("speed");
    QTest::newRow("no options") << QStringList{} << -1 << "" << 1.0;
    QTest::newRow("replay at 10") << QStringList{"--replay", "LOG", "--speed", "10"} << -1 << "" << 10.0;
    // The maximum speed is held as 0.0, not as a large factor.
    QTest::newRow("replay at max") << QStringList{"--replay", "LOG", "--speed", "max"} << -1 << "" << 0.0;
    // Since 0.0 stands for max inside the program, a typed 0 has to be refused rather than turned
    // into the fastest replay.
    QTest::newRow("speed 0") << QStringList{"--replay", "LOG", "--speed", "0"} << 1 << "--speed takes a factor" << 1.0;
    // 1e-300 is a valid number above zero, so a test for "greater than 0" would let it through;
    // the lower limit of 0.01 is what refuses it.
    QTest::newRow("speed too slow to get anywhere")
        << QStringList{"--replay", "LOG", "--speed", "1e-300"} << 1 << "--speed takes a factor from 0.01" << 1.0;
    QTest::newRow("speed 3") << QStringList{"--replay", "LOG", "--speed", "3"} << -1 << "" << 3.0;
    QTest::newRow("speed alone") << QStringList{"--speed", "2"} << 1 << "--speed goes with --replay" << 1.0;
    // Exit code 2 marks a file that cannot be replayed, while 1 marks a mistake in the options
    // themselves.
    QTest::newRow("missing file") << QStringList{"--replay", "/nonexistent/x.txt"} << 2 << "does not exist" << 1.0;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << "Unknown option 'bogus'" << 1.0;
    QTest::newRow("stray argument") << QStringList{"file.txt"} << 1 << "Unexpected argument: file.txt" << 1.0;
    QTest::newRow("version") << QStringList{"--version"} << 0 << "tavik-diag 1.0.4" << 1.0;
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--replay <file>" << 1.0;
}

// Calls the parser directly, without starting a process. An empty exitCode means the tool should
// go on and start, which value_or maps to the -1 of the rows.
void TestReplayWindow::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(double, speed);
    QTemporaryDir dir;
    const QString log = writeLog(dir.path(), 3, 3);
    // The rows are built before the folder exists, so they carry the word LOG, which is replaced
    // here by the real path. The replacement works on any part of an argument and respects case,
    // so a new row must not use LOG for anything else.
    arguments.replaceInStrings(QStringLiteral("LOG"), log);
    const CommandLine cli = ParseCommandLine(QStringList{QStringLiteral("tavik-diag")} + arguments);
    QCOMPARE(cli.exitCode.value_or(-1), exitCode);
    QVERIFY2(cli.output.contains(output), qPrintable(cli.output));
    if (exitCode < 0) {
        QCOMPARE(cli.speed, speed);
        // The replay file must be set exactly when --replay was given; the row with no options
        // checks the other side.
        QCOMPARE(cli.replay.has_value(), arguments.contains(QStringLiteral("--replay")));
    }
}

void TestReplayWindow::commandLineOfTheProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // An empty value here means that standard output must be empty, not that it goes unchecked.
    QTest::addColumn<QString>("out");
    // An empty value here checks nothing, because the test looks for it as a substring of standard
    // error.
    QTest::addColumn<QString>("err");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "tavik-diag 1.0.4\n"
                               << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--speed <factor>"
                            << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << ""
                                    << "Unknown option 'bogus'.\nSee --help.\n";
    // /dev/null exists, so this row gets past a plain existence check and needs the test for a
    // regular file.
    QTest::newRow("file that is no file") << QStringList{"--replay", "/dev/null"} << 2 << ""
                                          << "not a regular file";
    QTest::newRow("text that is no recording") << QStringList{"--replay", "TEXT"} << 2 << ""
                                               << "reads as a sniffer record";
    QTest::newRow("empty file") << QStringList{"--replay", "EMPTY"} << 2 << ""
                                << "cannot be replayed";
    // The file holds real records in another encoding, so it is refused although a text editor
    // would show a proper recording.
    QTest::newRow("UTF-16 text") << QStringList{"--replay", "UTF16"} << 2 << ""
                                 << "cannot be replayed";
}

// The real program, as a shell runs it: what it prints and its exit code.
void TestReplayWindow::commandLineOfTheProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString text = QDir(dir.path()).filePath(QStringLiteral("README.md"));
    const QString empty = QDir(dir.path()).filePath(QStringLiteral("empty.txt"));
    QFile t(text), e(empty);
    QVERIFY(t.open(QIODevice::WriteOnly) && e.open(QIODevice::WriteOnly));
    t.write("# Notes\n\n--replay FILE works after the installation; see Ctrl+I.\n");
    // Both files are closed before the program starts, so that buffered text is on disk when the
    // other process reads it.
    t.close();
    e.close();
    arguments.replaceInStrings(QStringLiteral("TEXT"), text);
    arguments.replaceInStrings(QStringLiteral("EMPTY"), empty);
    const QString utf16 = QDir(dir.path()).filePath(QStringLiteral("utf16.txt"));
    QFile u(utf16);
    QVERIFY(u.open(QIODevice::WriteOnly));
    const QString capture = QString::fromLatin1(SnifferLine("AAAAA").line().repeated(100));
    // The byte order mark of little-endian UTF-16. The units below are written as they lie in
    // memory, two bytes each, so mark and content agree on a little-endian machine.
    u.write("\xFF\xFE");
    u.write(reinterpret_cast<const char *>(capture.utf16()), capture.size() * 2);
    u.close();
    arguments.replaceInStrings(QStringLiteral("UTF16"), utf16);
    // As over SSH or in a script: no display of any kind.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TAVIK_DIAG_PATH), arguments);
    // False both when the program could not be started and when it is still running after 20
    // seconds, so a program that opens its window instead of exiting fails here.
    QVERIFY(program.waitForFinished(20000));
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString stdoutText = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString stderrText = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(out.isEmpty() ? stdoutText.isEmpty() : stdoutText.contains(out), qPrintable(stdoutText));
    QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
}

// Fills the tables from a live session, then asks for a replay twice: declining must change
// nothing, and accepting must clear the tables before the first record counts.
void TestReplayWindow::replayStartsFromEmptyTables()
{
    WindowFixture f;
    // A live session's traffic: 40 devices in the tables and lists.
    const QString log = writeLog(f.dir.path(), 400, 1000);
    QList<QByteArray> lines;
    // The same 40 addresses as in the log. Leftover live traffic would therefore not show in the
    // device count, which is why the test adds up packets instead.
    for (int i = 0; i < 40; ++i)
        lines << SnifferLine(QByteArray::number(0x10000 + i, 16), "s", "0000", "000", "-60").line();
    f.window->session().feedLines(lines);
    QCOMPARE(f.state.Devices.deviceCount(), 40);
    f.replayFile = log;
    // No keeps them and replays nothing.
    f.messenger.answers = {QMessageBox::No};
    f.ui<QAction>("ReplayLog")->trigger();
    QCOMPARE(f.messenger.asked.size(), 1);
    QVERIFY2(f.messenger.asked[0].contains(QStringLiteral("A replay starts from empty tables and lists.")),
             qPrintable(f.messenger.asked[0]));
    // No is the default, so pressing Enter without reading does not discard the live data.
    QCOMPARE(f.messenger.askedDefaults[0], QMessageBox::No);
    QVERIFY(!f.window->replay().isRunning());
    QCOMPARE(f.ui<TextListView>("List4")->ListCount(), 40);
    // Yes: the replay counts each packet once, as the log holds it.
    f.messenger.answers = {QMessageBox::Yes};
    f.ui<QAction>("ReplayLog")->trigger();
    QVERIFY(f.window->replay().isRunning());
    f.window->replay().setSpeed(Replay::MaxSpeed);
    QTRY_VERIFY(!f.window->replay().isRunning());
    qint64 packets = 0;
    for (const auto &d : f.state.Health.devices())
        packets += d.packets;
    // 400 from the log alone; with the live packets kept it would be 440.
    QCOMPARE(packets, 400);
    f.ui<TextListView>("List4")->flush();
    QCOMPARE(f.ui<TextListView>("List4")->ListCount(), 400);
}

// Refusal depends on content, not on the file name. The test goes on to a refusal during a running
// replay, and then to a file that mixes records and text.
void TestReplayWindow::textThatIsNoRecordingIsRefused()
{
    WindowFixture f;
    f.replayFile = QDir(f.dir.path()).filePath(QStringLiteral("README.md"));
    QFile text(f.replayFile);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // 300 lines of 84 bytes make 25,200 bytes, so the whole file lies within the 64 kB that the
    // message speaks of.
    for (int i = 0; i < 300; ++i)
        text.write("Run --replay after the installation; Ctrl+I opens the inspector, and so on and on.\r\n");
    text.close();
    f.ui<QAction>("ReplayLog")->trigger();
    QCOMPARE(f.messenger.told.size(), 1);
    QVERIFY2(f.messenger.told[0].contains(QStringLiteral("No line in its first 64 kB reads as a sniffer record")),
             qPrintable(f.messenger.told[0]));
    QCOMPARE(f.state.Devices.deviceCount(), 0);
    // A replay running goes on when the next file chosen is refused.
    f.replayFile = writeLog(f.dir.path(), 600, 2);
    f.ui<QAction>("ReplayLog")->trigger();
    QVERIFY(f.window->replay().isRunning());
    f.replayFile = text.fileName();
    // The new file has to be checked before the running replay is touched, or a wrong choice would
    // cost the user the replay in progress.
    f.ui<QAction>("ReplayLog")->trigger();
    QCOMPARE(f.messenger.told.size(), 2);
    QVERIFY(f.window->replay().isRunning());
    // A recording with text between its records: the text is listed, counted and not parsed.
    f.window->replay().stop();
    const QString mixed = QDir(f.dir.path()).filePath(QStringLiteral("mixed.txt"));
    QFile m(mixed);
    QVERIFY(m.open(QIODevice::WriteOnly));
    m.write(SnifferLine("AAAAA").line() + "Ctrl+I opens the inspector, see README\r\n" + SnifferLine("BBBBB").line());
    m.close();
    // The stopped replay may have left devices in the tables, in which case the window asks before
    // it clears them.
    f.messenger.answers = {QMessageBox::Yes};
    QVERIFY(f.window->startReplay(mixed, Replay::MaxSpeed));
    QTRY_VERIFY(!f.window->replay().isRunning());
    // Two devices, one for each record around the text. Devices left from the stopped replay would
    // raise this number.
    QCOMPARE(f.state.Devices.deviceCount(), 2);
    QVERIFY2(f.window->statusText().contains(QStringLiteral("1 line was no sniffer record (listed only)")),
             qPrintable(f.window->statusText()));
}

// Uses a capture without times and follows the "estimated" note through the bar, the end message,
// the health counts, the export and the inspector.
void TestReplayWindow::captureTimesAreEstimated()
{
    WindowFixture f;
    const QString capture = QDir(f.dir.path()).filePath(QStringLiteral("capture.txt"));
    QFile file(capture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The lines are written bare, without the time that LogText adds in writeLog, so the replay
    // has to work out when each one was received.
    for (int i = 0; i < 3000; ++i)
        file.write(SnifferLine(QByteArray::number(0x10000 + i % 30, 16)).line());
    file.close();
    f.window->show();
    QVERIFY(f.window->startReplay(capture, 1));
    QTRY_VERIFY(f.window->replay().recordsDone() > 0);
    fire(f.window.get(), "Timer4");
    QVERIFY2(f.ui<QLabel>("replayInfo")->text().contains(QStringLiteral("times estimated")),
             qPrintable(f.ui<QLabel>("replayInfo")->text()));
    f.window->replay().setSpeed(Replay::MaxSpeed);
    QTRY_VERIFY(!f.window->replay().isRunning());
    QVERIFY(f.window->statusText().contains(QStringLiteral("times estimated")));
    // Nothing is judged overdue on worked-out times; the inspector and its exports say why.
    fire(f.window.get(), "Timer4");
    InspectorModel &model = f.window->inspectorModel();
    QVERIFY(model.timesEstimated());
    // A count of 0 overdue could also mean that all devices are on time. The overdueJudged flag
    // tells the two apart, so both are checked.
    QVERIFY(!model.counts().overdueJudged);
    QCOMPARE(model.counts().overdue, 0);
    QVERIFY(f.window->healthCountsText().startsWith(QStringLiteral("Overdue: not judged")));
    QVERIFY(InspectorCsv(model).contains(",estimated\r\n"));
    f.ui<QAction>("DeviceInspector")->trigger();
    QVERIFY(f.ui<QLabel>("inspectorCounts")->text().contains(QStringLiteral("Times estimated")));
}

void TestReplayWindow::barShowsShareTimeLeftAndPause()
{
    WindowFixture f;
    f.replayFile = writeLog(f.dir.path(), 600, 2); // five minutes of recording
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.ui<QAction>("ReplayLog")->trigger();
    auto *info = f.ui<QLabel>("replayInfo");
    // The share done, and the time left at the speed chosen.
    QTRY_VERIFY2(info->text().contains(QStringLiteral(" left at 1x")), qPrintable(info->text()));
    // Anchored at the start: the text must open with the share and then the count, as in "1 %, 6
    // records".
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ %, \\d+ records")).match(info->text()).hasMatch(),
             qPrintable(info->text()));
    QTest::mouseClick(f.ui<QPushButton>("replayPause"), Qt::LeftButton);
    // Checked at once, without waiting: the click itself has to update the text, since a paused
    // replay plays no records that would refresh it.
    QVERIFY2(info->text().startsWith(QStringLiteral("Paused, ")), qPrintable(info->text()));
    QCOMPARE(QAccessible::queryAccessibleInterface(info)->text(QAccessible::Name), info->text());
    // The second click resumes. Without it the replay would stay paused, and the wait for its end
    // below would time out.
    QTest::mouseClick(f.ui<QPushButton>("replayPause"), Qt::LeftButton);
    auto *speed = f.ui<QComboBox>("replaySpeed");
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_End);
    QTRY_VERIFY(!f.window->replay().isRunning());
    // The end message is whole: in the status line's name and tooltip, and in View > Messages.
    const QString end = f.window->statusText();
    // Nothing may follow the count here: the log has its own times and holds nothing but records,
    // so neither the note on estimated times nor the one on other lines applies.
    QVERIFY(end.endsWith(QStringLiteral("finished: 600 records")));
    auto *status = f.ui<QLabel>("statusText");
    QCOMPARE(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name), end);
    QCOMPARE(status->toolTip(), end);
    QCOMPARE(f.window->messages().entries().last().text, end);
}

void TestReplayWindow::speedInUseShown()
{
    // A factor the list does not offer shows as it is, not as "1x".
    WindowFixture f;
    QVERIFY(f.window->startReplay(writeLog(f.dir.path(), 600, 2), 3));
    // The window is given 3 directly, so the combo box has to show a value that was not picked
    // from its list.
    QCOMPARE(f.ui<QComboBox>("replaySpeed")->currentText(), QStringLiteral("3x"));
    QCOMPARE(f.window->replay().speed(), 3.0);
    QTRY_VERIFY(f.ui<QLabel>("replayInfo")->text().contains(QStringLiteral(" left at 3x")));
}

// The dashboard can be opened in two ways: Command5, which sends frames and is disabled during a
// replay, and the menu action, which must show the same dashboard without sending any.
void TestReplayWindow::dashboardWithoutSending()
{
    WindowFixture f;
    f.replayFile = writeLog(f.dir.path(), 600, 2);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.ui<QAction>("ReplayLog")->trigger();
    QVERIFY(f.window->replay().isRunning());
    QVERIFY(!f.ui<QPushButton>("Command5")->isEnabled()); // it sends frames
    QAction *dashboard = f.ui<QAction>("ViewDashboard");
    QVERIFY(dashboard->isEnabled() && dashboard->isCheckable());
    QCOMPARE(dashboard->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    // A shortcut works in the active window (which a display without a window
    // manager does not make active by itself).
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.window.get(), Qt::Key_D, Qt::ControlModifier);
    QVERIFY(dashboard->isChecked());
    QVERIFY(f.ui<QGroupBox>("frameZoneOverview")->isVisible());
    // The button's text follows the dashboard's state even though the action changed it and the
    // button itself is disabled.
    QCOMPARE(f.ui<QPushButton>("Command5")->text(), QStringLiteral("Close Dashboard"));
    dashboard->trigger();
    QVERIFY(!f.ui<QGroupBox>("frameZoneOverview")->isVisible());
    QCOMPARE(f.ui<QPushButton>("Command5")->text(), QStringLiteral("Show Dashboard"));
    // Checked after both opening and closing, so a frame sent by either step would be found.
    QVERIFY(f.takeFrames().isEmpty());
    // Disconnected and not replaying, it shows the dashboard too.
    f.window->replay().stop();
    dashboard->trigger();
    QVERIFY(f.ui<QGroupBox>("frameZoneOverview")->isVisible());
    QVERIFY(f.takeFrames().isEmpty());
}

// The test class is declared in this .cpp file, so its moc output is included below, after the
// class. Qt Test finds the test slots through that meta-object, and the program would not link
// without it.
QTEST_MAIN(TestReplayWindow)
#include "tst_replaywindow.moc"
