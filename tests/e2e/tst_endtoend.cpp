// The real tool against the real simulated repeater, over a pseudo-terminal.

#include "presentation/InspectorModel.h"
#include "state/ModSniffer.h"
#include "support/SimProcess.h"
#include "support/TestSupport.h"
#include "view/ZoneDashboard.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// One settings line such as "/tmp/link",Y,ON with CR LF at its end. The quotes belong to the
// file's format, and the tests that read RepeaterLog.txt pass Y for the log.
QByteArray settingsFor(const Simulator &sim, const char *log)
{
    return "\"" + sim.link.toLocal8Bit() + "\"," + log + ",ON\r\n";
}

// Command10 becoming enabled is taken as the sign of an open connection. The wait keeps the event
// loop running and gives false after 3 s.
bool connectWindow(WindowFixture &f, const Simulator &sim)
{
    f.ui<QComboBox>("Combo2")->setEditText(sim.link);
    f.ui<QPushButton>("Command1")->click();
    return QTest::qWaitFor([&] { return f.ui<QPushButton>("Command10")->isEnabled(); }, 3000);
}

// Both conditions are needed: the display mode has to be back at 0, and the count keeps an empty
// list from passing as a finished one.
bool waitForList(frmMain &w)
{
    return QTest::qWaitFor(
        [&] {
            return w.state().Reception.DeviceDisplayMode == 0 && control<TextListView>(&w, "List4")->ListCount() > 0;
        },
        5000);
}

// Every field of every row of the device table, in row order.
QStringList tableRows(const ModSniffer &s)
{
    // Rows become text so that two tables can be compared whole, and a failed comparison points at
    // the first row that differs. The loop takes in the row at NextRow() as well.
    QStringList rows;
    for (int row = DeviceTable::FirstRow; row <= s.Devices.NextRow(); ++row) {
        QByteArrayList fields;
        for (int field = 0; field < DeviceFieldCount; ++field)
            fields << s.Devices.cell(row, field);
        rows << QString::fromLatin1(fields.join('|'));
    }
    return rows;
}

// A copy of the first 48 entries, which later changes of the state leave alone. Index 0 is zone 1.
QList<QByteArray> zoneIds(const ModSniffer &s)
{
    return QList<QByteArray>(s.Zones.ZoneID.begin(), s.Zones.ZoneID.begin() + 48);
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trafficFillsTableSummaryAndDashboard();
    void learnAndDeleteASensor();
    void everyLineLoggedOnceInOrder();
    void simulatorKilledMidStream();
    void reconnectsToARestartedSimulator();
    void liveLogReplaysToTheSameTable();
};

void TestEndToEnd::trafficFillsTableSummaryAndDashboard()
{
    WindowFixture f;
    // Declared after the fixture because it works in the fixture's folder. Destruction runs in
    // reverse, so the simulator is gone before the folder is.
    Simulator sim(f.dir.path());
    QVERIFY(sim.started);
    QVERIFY(connectWindow(f, sim));
    QTRY_VERIFY_WITH_TIMEOUT(f.state.Devices.deviceCount() >= 20, 15000);
    f.ui<QPushButton>("Command5")->click(); // dashboard, sniffer on
    // Fired by hand so that the checks below need not wait for the timer's own interval.
    fire(f.window.get(), "Timer4");
    QVERIFY(f.ui<TextListView>("List3")->ListCount() >= 20);
    ZonePanel *p = f.window->dashboard().panel(1);
    QVERIFY(!p->txtID->text().isEmpty());
    // Levels are in dBm and negative, so a leading minus shows that a real reading got here.
    QVERIFY(p->txtRSSI->text().startsWith(QLatin1Char('-')));
    QVERIFY(!p->txtStatus->text().isEmpty());
    // The low-battery door contact shows its battery flag.
    QTRY_VERIFY_WITH_TIMEOUT(
        f.ui<TextListView>("List3")->lines()->lines().join(QLatin1Char('\n')).contains(QStringLiteral("2B002-080--B-")),
        15000);
    QVERIFY(f.ui<TextListView>("List1")->ListCount() >= 20);
    // Every kind the simulator sends carries a type code the tool names.
    InspectorModel &model = f.window->inspectorModel();
    // The model is brought up to date first, as the rows are read straight after without waiting
    // for a refresh of its own.
    model.refresh(QDateTime::currentMSecsSinceEpoch());
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString type = model.data(model.index(row, InspectorModel::Type)).toString();
        QVERIFY2(!type.startsWith(QStringLiteral("unknown")), qPrintable(type));
    }
}

void TestEndToEnd::learnAndDeleteASensor()
{
    WindowFixture f;
    Simulator sim(f.dir.path());
    QVERIFY(sim.started);
    QVERIFY(connectWindow(f, sim));
    frmMain &w = *f.window;

    control<QPushButton>(&w, "Command13")->click(); // Load Rep.dev.
    QVERIFY(waitForList(w));
    QList<QByteArray> ids = zoneIds(f.state);
    QCOMPARE(ids.at(0), QByteArray("1A2B3"));
    QCOMPARE(ids.at(24), QByteArray("70A03"));
    // Zones 1 to 25 are taken and index 25 is the first free one. The sensor learned below is
    // expected exactly there, as zone 26.
    QVERIFY(ids.at(25).isEmpty());
    fire(&w, "Timer5");

    // Discover: the fitted, unlearned sensors are strong enough for short range.
    control<QCheckBox>(&w, "chkEnableDiscovery")->setChecked(true);
    control<QPushButton>(&w, "Command6")->click();
    QVERIFY(!control<QGroupBox>(&w, "frameDiscover")->isHidden());
    // The comma expression fires Timer4 on each retry, so List2 is brought up to date before it is
    // searched. The outer brackets keep the macro from taking the comma as the end of its first
    // argument.
    QTRY_VERIFY_WITH_TIMEOUT(
        (fire(&w, "Timer4"),
         !control<QListWidget>(&w, "List2")->findItems(QStringLiteral("9A001"), Qt::MatchExactly).isEmpty()),
        15000);
    // Checked only after 9A001 has turned up. Before that, an empty list would have passed.
    QVERIFY(control<QListWidget>(&w, "List2")
                ->findItems(QStringLiteral("1A2B3"), Qt::MatchExactly)
                .isEmpty()); // -52 dBm is not short range
    control<QListWidget>(&w, "List2")->findItems(QStringLiteral("9A001"), Qt::MatchExactly).first()->setSelected(true);
    // The choice decides the type code put behind the ID: PIR gives the 12 in "9A001-12".
    control<QComboBox>(&w, "Combo1")->setCurrentIndex(0); // PIR
    control<QPushButton>(&w, "Command17")->click();
    QCOMPARE(control<QListWidget>(&w, "List7")->item(0)->text(), QStringLiteral("9A001-12"));
    // The fixture's messenger answers the question and keeps its text, so the test can check what
    // the user would have been asked.
    control<QPushButton>(&w, "Command18")->click(); // asked first: Yes
    QVERIFY(f.messenger.asked.last().startsWith(QStringLiteral("Learn 1 sensor into the repeater?")));

    // Read again: the list shows what the learn-in changed.
    QTest::mouseClick(control<QPushButton>(&w, "readListAgain"), Qt::LeftButton);
    QVERIFY(waitForList(w));
    QCOMPARE(f.state.Zones.ZoneID[25], QByteArray("9A001"));
    fire(&w, "Timer5");
    // The 25 devices of the first read are all still there, and the new one makes 26. The text is
    // compared in full, so any change of its wording has to be made here too.
    QCOMPARE(f.messenger.told.last(), QStringLiteral("The repeater's list, read again:\n\nRemoved: none\n"
                                                     "Added: 9A001 (zone 26)\nStill there: 25 devices\n"
                                                     "In the list now: 26 devices"));

    // Delete it again.
    control<QPushButton>(&w, "Command12")->click();
    const auto items = control<QListWidget>(&w, "List5")->findItems(QStringLiteral("9A001"), Qt::MatchExactly);
    // Exactly one match, which also makes first() below valid.
    QCOMPARE(items.size(), 1);
    items.first()->setSelected(true);
    control<QPushButton>(&w, "Command14")->click();
    control<QPushButton>(&w, "Command15")->click(); // asked first: Yes
    QVERIFY(f.messenger.asked.last().contains(QStringLiteral("  9A001 (zone 26)")));
    // Backups of the zone table before each change, in the sensor list's folder.
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("Sensorlist-backup-*.app")}).size() >= 1, true);
    QTest::mouseClick(control<QPushButton>(&w, "readListAgain"), Qt::LeftButton);
    QVERIFY(waitForList(w));
    QVERIFY(!zoneIds(f.state).contains("9A001"));
    // The zone before the deleted one keeps its sensor: only zone 26 was cleared.
    QCOMPARE(f.state.Zones.ZoneID[24], QByteArray("70A03"));
    fire(&w, "Timer5");
    QCOMPARE(f.messenger.told.last(),
             QStringLiteral("The repeater's list, read again:\n\nRemoved: 9A001\n"
                            "Added: none\nStill there: 25 devices\nIn the list now: 25 devices"));
}

void TestEndToEnd::everyLineLoggedOnceInOrder()
{
    // The simulator gets a folder of its own, since it has to exist before the window: the
    // settings the window starts with name its link.
    QTemporaryDir simDir;
    // Holding the traffic back until the first frame means no line is sent before the tool
    // listens. Otherwise the start would be missed and the lines could not be matched one to one.
    Simulator sim(simDir.path(), {"--wait-for-command", "--full-rate", "--baud", "576000", "--count", "3000"});
    QVERIFY(sim.started);
    WindowFixture f({.settings = settingsFor(sim, "Y")});
    // The port came from the settings and was not typed in.
    QCOMPARE(f.ui<QComboBox>("Combo2")->currentText(), sim.link);
    QVERIFY(connectWindow(f, sim));
    f.ui<QPushButton>("Command10")->click(); // the first frame starts the stream
    QTRY_VERIFY_WITH_TIMEOUT(f.ui<TextListView>("List4")->ListCount() >= 3000, 30000);
    QFile record(sim.record);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QList<QByteArray> sent = record.readAll().split('\n');
    // 3000 lines, and one empty piece after the last line feed.
    QCOMPARE(sent.size(), 3001);

    QFile logFile(QDir(f.dir.path()).filePath(QStringLiteral("RepeaterLog.txt")));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    QList<QByteArray> records = logFile.readAll().split('\n');
    // Each record holds its line's CR LF: two pieces per record.
    QCOMPARE(records.size(), 2 * 3000 + 1);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray &rec = records.at(2 * i);
        // What stands before the colon is not compared. Matching line i of the simulator's own
        // record with record i of the log rules out losses, duplicates and swapped lines at once.
        // The index is printed on failure.
        QVERIFY2(rec.startsWith('"') && rec.endsWith(":" + sent.at(i)), qPrintable(QString::number(i)));
        QCOMPARE(records.at(2 * i + 1), QByteArray("\"\r"));
    }
}

void TestEndToEnd::simulatorKilledMidStream()
{
    WindowFixture f;
    // Held by pointer so that a second simulator can take its place later in the test.
    auto sim = std::make_unique<Simulator>(f.dir.path(), QStringList{"--full-rate"});
    QVERIFY(sim->started);
    QVERIFY(connectWindow(f, *sim));
    // Wait for running traffic, so that the kill falls into the stream and not before it.
    QTRY_VERIFY(f.ui<TextListView>("List4")->ListCount() > 50);
    sim->process.kill();
    QVERIFY(sim->process.waitForFinished(3000));
    // Nobody presses a button here: the tool has to notice the lost link and close the port by
    // itself.
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().MSComm1.PortOpen(), 5000);
    QVERIFY(f.ui<QPushButton>("Command1")->isEnabled());
    QVERIFY(!f.ui<QPushButton>("Command10")->isEnabled());
    // One message for the drop, not one for each failed read.
    QCOMPARE(f.messenger.told.size(), 1);

    // Responsive: timers tick, and a new simulator can be connected.
    const int before = f.ui<TextListView>("List4")->ListCount();
    Q_UNUSED(before);
    // The spy is set up before the interval is cut to 10 ms. A single tick within a second proves
    // that the event loop isn't stuck.
    QSignalSpy ticks(f.ui<QTimer>("Timer4"), &QTimer::timeout);
    QVERIFY(ticks.isValid());
    f.ui<QTimer>("Timer4")->setInterval(10);
    QVERIFY(ticks.wait(1000));
    // The new simulator is started before the assignment destroys the old object, whose process
    // has already ended by then.
    sim = std::make_unique<Simulator>(f.dir.path(), QStringList{"--full-rate"});
    QVERIFY(sim->started);
    QVERIFY(connectWindow(f, *sim));
    QTRY_VERIFY(f.ui<TextListView>("List4")->ListCount() > 10);
    // Flushed first, so that no line is still pending when the texts are read.
    f.ui<TextListView>("List4")->flush();
    // After reconnecting, lines arrive whole. The very first may be the tail of
    // a line the simulator was sending while the port opened.
    const QStringList lines = f.ui<TextListView>("List4")->lines()->lines();
    // Each whole line has 100 characters, so a torn line or two run together would show. Index 0
    // is left out for the reason above.
    for (qsizetype i = 1; i < lines.size(); ++i)
        QCOMPARE(lines.at(i).size(), 100);
}

// The repeater's link drops and comes back on the same path: with
// "Reconnect Automatically" the tool picks the traffic up again by itself.
void TestEndToEnd::reconnectsToARestartedSimulator()
{
    WindowFixture f;
    // Switched on before connecting, so it is already in force when the link drops.
    f.ui<QAction>("ReconnectAutomatically")->trigger();
    auto sim = std::make_unique<Simulator>(f.dir.path(), QStringList{"--full-rate"});
    QVERIFY(sim->started);
    QVERIFY(connectWindow(f, *sim));
    QTRY_VERIFY(f.ui<TextListView>("List4")->ListCount() > 20);
    sim->process.kill();
    QVERIFY(sim->process.waitForFinished(3000));
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->session().MSComm1.PortOpen(), 5000);
    // With automatic reconnection the drop brings up no message, unlike the single one in
    // simulatorKilledMidStream.
    QVERIFY(f.messenger.told.isEmpty());

    sim = std::make_unique<Simulator>(f.dir.path(), QStringList{"--full-rate"});
    QVERIFY(sim->started);
    // connectWindow is not called again. Command10 can only come back through the tool's own
    // attempt to reconnect.
    QTRY_VERIFY_WITH_TIMEOUT(f.ui<QPushButton>("Command10")->isEnabled(), 5000);
    // Only the start is compared, as the time it took differs from run to run.
    QVERIFY2(f.window->statusText().startsWith(QStringLiteral("Reconnected after ")),
             qPrintable(f.window->statusText()));
    // The list kept what came before the drop; the new link's lines follow.
    QTRY_VERIFY(f.ui<TextListView>("List4")->ListCount() > 10);
    QVERIFY(f.messenger.told.isEmpty());
    // Commands reach the restarted repeater: it answers the device-list request.
    f.ui<QPushButton>("Command13")->click();
    // The request is answered a line at a time, so the first line counted already shows that both
    // directions work.
    QTRY_VERIFY_WITH_TIMEOUT(f.state.Reception.ZoneLineCount > 0, 5000);
    fire(f.window.get(), "Timer5");
    QVERIFY2(f.window->lastReplyText().contains(QStringLiteral("device list, ")),
             qPrintable(f.window->lastReplyText()));
}

// Replaying the log a live session wrote gives the table the live session had.
void TestEndToEnd::liveLogReplaysToTheSameTable()
{
    QTemporaryDir simDir;
    Simulator sim(simDir.path(), {"--wait-for-command", "--full-rate", "--baud", "576000", "--count", "4000"});
    QVERIFY(sim.started);
    WindowFixture live({.settings = settingsFor(sim, "Y")});
    QVERIFY(connectWindow(live, sim));
    live.ui<QPushButton>("Command10")->click(); // the first frame starts the stream
    QTRY_VERIFY_WITH_TIMEOUT(live.ui<TextListView>("List4")->ListCount() >= 4000, 30000);
    live.ui<QPushButton>("Command2")->click();
    // Taken as text while the live session's table stands, to be compared after the replay.
    const QStringList liveRows = tableRows(live.state);
    // Two empty tables would be equal too, so the live one must have real content.
    QVERIFY(liveRows.size() >= 20);

    // A second window with its own state and folder: what it shows can come only from the log.
    WindowFixture replayed;
    const QString log = QDir(live.dir.path()).filePath(QStringLiteral("RepeaterLog.txt"));
    // At full speed the replay doesn't wait out the pauses of the recording.
    QVERIFY(replayed.window->startReplay(log, Replay::MaxSpeed));
    QTRY_VERIFY_WITH_TIMEOUT(!replayed.window->replay().isRunning(), 30000);
    // The count and the empty problem list come before the table, so a skipped or unreadable
    // record is reported as such and not as a puzzling difference in some row.
    QCOMPARE(replayed.window->replay().recordsDone(), 4000);
    QVERIFY(replayed.window->replay().problems().isEmpty());
    QCOMPARE(tableRows(replayed.state), liveRows);
}

// These tests need an application object: widgets, timers and the serial link work through its
// event loop.
QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
