// The window on a real pseudo-terminal: connecting, receiving, logging,
// sending, losing the device and closing.

#include "files/ToolSettings.h"
#include "serial/CommControl.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {
QStringList listLines(TextListView *list)
{
    return list->lines()->lines();
}

// With "Reconnect Automatically" on, connects through a link at `link` (as to
// the simulator's) and then loses the pseudo-terminal behind it: the tool waits.
void connectAndLoseALink(WindowFixture &f, const QString &link)
{
    f.ui<QAction>("ReconnectAutomatically")->trigger();
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(pty->slavePath(), link));
    f.ui<QComboBox>("Combo2")->setEditText(link);
    f.ui<QPushButton>("Command1")->click();
    QTRY_VERIFY(f.ui<QPushButton>("Command10")->isEnabled());
    pty.reset();
    QTRY_VERIFY(!f.window->session().MSComm1.PortOpen());
    QVERIFY(f.window->statusText().contains(QStringLiteral("Waiting up to ")));
}
} // namespace

class TestConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectAndDisconnect();
    void connectFailsSilently_data();
    void connectFailsSilently();
    void connectWhileConnectedChangesNothing();
    void settlingPause();
    void nothingSentWhileSettling();
    void openPortNamedInTheStatusLine();
    void failedConnectKeepsTheWatch();
    void anotherProgramsTerminalIsNotTakenOver();
    void receiveShowsLines();
    void messageLampFlashes();
    void trafficDrawsWhatAFullRepaintDraws();
    void trafficListEmptiedAtLimit();
    void logging_data();
    void logging();
    void logFailureToldOnce();
    void framesReachTheWire();
    void disconnectKeepsModes();
    void deviceLoss();
    void portBoxFollowsTheAdapters();
    void storedPortNowAnotherAdapter();
    void reconnectsWhenTheDeviceReturns();
    void reconnectRememberedAndGivesUp();
    void portGathersBursts();
    void overrunToldOnceWhileOpen();
    void driverOverrunsAreReported();
    void longLineListedInPartLoggedWhole();
    void closeWaitsForOutput();
    void quitNeverAsks();
};

void TestConnection::connectAndDisconnect()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    WindowFixture f;
    frmMain &w = *f.window;
    QVERIFY(f.connectTo(pty));
    QCOMPARE(f.state.ComPort, pty.slavePath());
    QVERIFY(w.session().MSComm1.PortOpen());
    QVERIFY(!control<QPushButton>(&w, "Command1")->isEnabled());
    QVERIFY(control<QPushButton>(&w, "Command2")->isEnabled());
    QCOMPARE(control<Lamp>(&w, "Shape1")->FillColor(), 0x00FF00u);
    for (const char *name : {"Command5", "Command6", "Command7", "Command8", "Command9", "Command10", "Command11",
                             "Command12", "Command13", "Command20", "btnExtendedMode"})
        QVERIFY2(control<QPushButton>(&w, name)->isEnabled(), name);
    QVERIFY(control<QComboBox>(&w, "Combo2")->isHidden());
    QVERIFY(control<QLabel>(&w, "Label19")->isHidden());

    control<TextListView>(&w, "List4")->addItem(QStringLiteral("x"));
    control<QListWidget>(&w, "List2")->addItem(QStringLiteral("y"));
    control<QAction>(&w, "Disconnect")->trigger();
    QVERIFY(!w.session().MSComm1.PortOpen());
    QVERIFY(control<QPushButton>(&w, "Command1")->isEnabled());
    QVERIFY(!control<QPushButton>(&w, "Command2")->isEnabled());
    QVERIFY(!control<QPushButton>(&w, "Command10")->isEnabled());
    QVERIFY(!control<QPushButton>(&w, "btnExtendedMode")->isEnabled());
    QCOMPARE(control<Lamp>(&w, "Shape1")->FillColor(), 0x0000FFu);
    QVERIFY(!control<QComboBox>(&w, "Combo2")->isHidden());
    QCOMPARE(control<TextListView>(&w, "List4")->ListCount(), 0);
    QCOMPARE(control<QListWidget>(&w, "List2")->count(), 0);
    QCOMPARE(control<QPushButton>(&w, "Command9")->text(), QStringLiteral("Survey Mode"));

    // The same port again.
    QVERIFY(f.connectTo(pty));
}

void TestConnection::connectFailsSilently_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("told");
    QTest::newRow("letters") << "abc"
                             << "\"abc\" is not a port number";
    QTest::newRow("empty") << ""
                           << "\"\" is not a port number";
    QTest::newRow("port number with no device") << "16"
                                                << "There is no port 16 on this computer";
    QTest::newRow("out of 16-bit range") << "70000"
                                         << "\"70000\" is not a port number";
    QTest::newRow("missing device path")
        << "/dev/does-not-exist"
        << "The serial device /dev/does-not-exist does not exist: the adapter is unplugged";
    QTest::newRow("not a serial device") << "/dev/null"
                                         << "The serial device /dev/null cannot be opened: ";
}

void TestConnection::connectFailsSilently()
{
    QFETCH(QString, box);
    QFETCH(QString, told);
    WindowFixture f;
    f.ui<QComboBox>("Combo2")->setEditText(box);
    f.ui<QPushButton>("Command1")->click();
    QCOMPARE(f.state.ComPort, box);
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    QVERIFY(f.ui<QPushButton>("Command1")->isEnabled());
    QVERIFY(!f.ui<QPushButton>("Command2")->isEnabled());
    QCOMPARE(f.ui<Lamp>("Shape1")->FillColor(), 0x0000FFu);
    // The end state is the silent one, but the technician is told which device and why.
    QCOMPARE(f.messenger.told.size(), 1);
    QVERIFY2(f.messenger.told[0].startsWith(QStringLiteral("Connect failed. ") + told),
             qPrintable(f.messenger.told[0]));
}

void TestConnection::connectWhileConnectedChangesNothing()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    f.ui<QAction>("Connect")->trigger();
    QVERIFY(f.window->session().MSComm1.PortOpen());
    QVERIFY(!f.ui<QPushButton>("Command1")->isEnabled());
    QVERIFY(f.ui<QPushButton>("Command10")->isEnabled());
}

void TestConnection::settlingPause()
{
    PtyPair pty;
    // A stand-in for the five seconds, long enough to act inside it.
    WindowFixture f({.connectPauseMs = 300});
    f.ui<QComboBox>("Combo2")->setEditText(pty.slavePath());
    f.ui<QPushButton>("Command1")->click();
    QVERIFY(f.window->connectPending());
    QVERIFY(!f.ui<QPushButton>("Command1")->isEnabled());
    QVERIFY(f.ui<QPushButton>("Command2")->isEnabled());
    QVERIFY(!f.ui<QPushButton>("Command10")->isEnabled());
    // The line the repeater was sending when the port opened arrives without
    // its start: it is dropped, whatever length is left of it.
    QVERIFY(pty.write("of a line cut by the open\r\nearly\r\n"));
    // The line waits in the port layer while the pause holds the session.
    QTRY_VERIFY(f.window->session().MSComm1.InBufferCount() > 0);
    QVERIFY(f.window->session().held());
    QCOMPARE(f.ui<TextListView>("List4")->ListCount(), 0);
    QTRY_VERIFY(!f.window->connectPending());
    QVERIFY(f.ui<QPushButton>("Command10")->isEnabled());
    QVERIFY(f.ui<QComboBox>("Combo2")->isHidden());
    QTRY_COMPARE(listLines(f.ui<TextListView>("List4")), QStringList{"early"});

    // A Disconnect inside the pause is honoured at once; the pause leaves nothing behind.
    f.ui<QPushButton>("Command2")->click();
    f.ui<QPushButton>("Command1")->click();
    QVERIFY(f.window->connectPending());
    f.ui<QPushButton>("Command2")->click();
    // The pause's timer is stopped, so nothing enables the buttons later.
    QVERIFY(!f.window->connectPending());
    QVERIFY(!f.window->session().held());
    QVERIFY(!f.ui<QPushButton>("Command10")->isEnabled());
    QVERIFY(f.ui<QPushButton>("Command1")->isEnabled());
    QVERIFY(!f.ui<QComboBox>("Combo2")->isHidden());
}

void TestConnection::nothingSentWhileSettling()
{
    PtyPair pty;
    WindowFixture f({.settings = "1,N,ON"});
    f.window->show();
    QVERIFY(f.connectTo(pty));
    // The extended functions stay open across a Disconnect and a new Connect.
    f.ui<QPushButton>("btnExtendedMode")->click();
    QVERIFY(f.ui<QGroupBox>("FrameExtendedMode")->isVisible());
    f.ui<QPushButton>("Command2")->click();
    f.takeFrames();
    pty.read(0, 50);
    f.env.connectPauseMs = 2500;
    f.window.reset();
    f.restart();
    f.window->show();
    f.ui<QPushButton>("btnExtendedMode")->setEnabled(false);
    f.ui<QComboBox>("Combo2")->setEditText(pty.slavePath());
    f.ui<QPushButton>("Command1")->click();
    QVERIFY(f.window->connectPending());
    // The pause is counted down where the technician looks.
    QCOMPARE(f.window->portLineText(), QStringLiteral("Settling, 3 s"));
    QTRY_COMPARE(f.window->portLineText(), QStringLiteral("Settling, 2 s"));
    QCOMPARE(QAccessible::queryAccessibleInterface(f.ui<QLabel>("portLine"))->text(QAccessible::Name),
             QStringLiteral("Settling, 2 s"));
    // Every sender behaves as while disconnected: the extended panel says why, nothing goes out.
    f.ui<QGroupBox>("FrameExtendedMode")->show();
    QTest::mouseClick(f.ui<QPushButton>("Command24"), Qt::LeftButton); // Request Repeater ID Code
    f.ui<QCheckBox>("Check1")->setFocus();
    QTest::keyClick(f.ui<QCheckBox>("Check1"), Qt::Key_Space); // -6dB switch
    QVERIFY(f.takeFrames().isEmpty());
    QVERIFY(pty.read(1, 100).isEmpty());
    QVERIFY(!f.ui<QCheckBox>("Check1")->isChecked()); // put back: nothing went out
    QCOMPARE(f.messenger.told.size(), 2);
    QVERIFY2(f.messenger.told[0].startsWith(QStringLiteral("The repeater is still settling after Connect")),
             qPrintable(f.messenger.told[0]));
    // After the pause the same click sends.
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->connectPending(), 4000);
    QTest::mouseClick(f.ui<QPushButton>("Command24"), Qt::LeftButton);
    QCOMPARE(f.takeFrames().size(), 2);
}

void TestConnection::openPortNamedInTheStatusLine()
{
    PtyPair pty;
    PortEntry entry = portEntry(2, pty.slavePath(), QStringLiteral("A1"), 0x0403, 0x6001);
    entry.description = QStringLiteral("FT232R USB UART");
    WindowFixture f({.ports = {entry}});
    f.window->show();
    QVERIFY(!f.ui<QLabel>("portLine")->isVisible());
    f.ui<QComboBox>("Combo2")->setEditText(QStringLiteral("2"));
    f.ui<QPushButton>("Command1")->click();
    QTRY_VERIFY(f.ui<QPushButton>("Command10")->isEnabled());
    const QString named = QStringLiteral("Port 2: %1, FT232R USB UART, serial A1").arg(pty.slavePath());
    QCOMPARE(f.window->portLineText(), named);
    QVERIFY(f.ui<QLabel>("portLine")->isVisible());
    QCOMPARE(f.ui<QLabel>("portLine")->toolTip(), named);
    f.ui<QPushButton>("Command2")->click();
    QVERIFY(!f.ui<QLabel>("portLine")->isVisible());
    // Opened by its name, the device alone.
    QVERIFY(f.connectTo(pty));
    QCOMPARE(f.window->portLineText(), QStringLiteral("%1, FT232R USB UART, serial A1").arg(pty.slavePath()));
}

void TestConnection::failedConnectKeepsTheWatch()
{
    WindowFixture f;
    const QString link = QDir(f.dir.path()).filePath(QStringLiteral("repeater"));
    connectAndLoseALink(f, link);
    if (QTest::currentTestFailed())
        return;
    // Connect by hand while the adapter is away: it fails, and the watch goes on.
    f.ui<QPushButton>("Command1")->click();
    QCOMPARE(f.messenger.told.size(), 1);
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(pty->slavePath(), link));
    QTRY_VERIFY(f.ui<QPushButton>("Command10")->isEnabled());
    QVERIFY(f.window->statusText().startsWith(QStringLiteral("Reconnected after ")));
    // Connected by hand to another device while waiting: the "went away" message goes.
    pty.reset();
    QTRY_VERIFY(!f.window->session().MSComm1.PortOpen());
    QVERIFY(f.window->statusText().contains(QStringLiteral("Waiting up to 10 minutes")));
    PtyPair other;
    QVERIFY(f.connectTo(other));
    QCOMPARE(f.window->statusText(), QString());
    QCOMPARE(f.window->session().MSComm1.openedDevice(), other.slavePath());
}

// A pseudo-terminal another program uses as its own (a shell's, an editor's)
// is never opened: opening would switch it to raw 57600 under that program.
void TestConnection::anotherProgramsTerminalIsNotTakenOver()
{
    PtyPair own;
    QProcess holder; // holds the terminal without its master side, as a shell does
    holder.setStandardInputFile(own.slavePath());
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(holder.waitForStarted());
    const QString who = QStringLiteral("PID %1, sleep").arg(holder.processId());
    QTRY_COMPARE(OtherProgramsTerminal(own.slavePath()).value_or(QString()), who);

    // Typed by hand.
    WindowFixture f;
    f.env.reconnectGiveUpMs = 600;
    f.restart();
    f.ui<QComboBox>("Combo2")->setEditText(own.slavePath());
    f.ui<QPushButton>("Command1")->click();
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    QCOMPARE(f.messenger.told.size(), 1);
    QVERIFY2(f.messenger.told[0].contains(QStringLiteral("%1 is the terminal of another program (%2): the tool does "
                                                         "not take it over")
                                              .arg(own.slavePath(), who)),
             qPrintable(f.messenger.told[0]));

    // A lost link made again to point at it.
    const QString link = QDir(f.dir.path()).filePath(QStringLiteral("repeater"));
    connectAndLoseALink(f, link);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(f.window->statusText().contains(QStringLiteral("Waiting up to 1 minute for it")),
             qPrintable(f.window->statusText()));
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(own.slavePath(), link));
    // The watch gives up and says why; the terminal was never opened.
    QTRY_COMPARE_WITH_TIMEOUT(f.messenger.told.size(), 2, 5000);
    QVERIFY2(f.messenger.told[1].contains(QStringLiteral("is the terminal of another program")),
             qPrintable(f.messenger.told[1]));
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    // The simulated repeater holds its own terminal with its master: that one opens.
    QVERIFY(!OtherProgramsTerminal(own.slavePath() + QStringLiteral("x")).has_value());
    holder.kill();
    holder.waitForFinished();
    QVERIFY(!OtherProgramsTerminal(own.slavePath()).has_value());
}

void TestConnection::receiveShowsLines()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    QVERIFY(pty.write("ABCDE\r\nFG"));
    QTRY_COMPARE(listLines(f.ui<TextListView>("List4")), QStringList{"ABCDE"});
    QVERIFY(pty.write("HIJ\r\nC\r\n\r\nXYt=12\r\n"));
    QTRY_COMPARE(listLines(f.ui<TextListView>("List4")), QStringList({"ABCDE", "FGHIJ", "XYt=12"}));
    QCOMPARE(f.ui<TextListView>("List4")->ListIndex(), 2);
}

void TestConnection::messageLampFlashes()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    f.ui<QTimer>("Timer3")->stop();
    QVERIFY(pty.write("ping\r\n"));
    QTRY_COMPARE(f.ui<Lamp>("Shape2")->FillColor(), 0x00FFFFu);
    fire(f.window.get(), "Timer3");
    QCOMPARE(f.ui<Lamp>("Shape2")->FillColor(), 0xFFFFFFu);
}

// Traffic at its pace: the list scrolled and drawn a few rows at a time, the
// scroll bar's handle redrawn where it moved, lamps blinking on their own, the
// summary and the zone panels refreshed. What the screen shows after that is
// what a repaint of the whole window shows, with the traffic list in front and
// then with the dashboard.
void TestConnection::trafficDrawsWhatAFullRepaintDraws()
{
    PtyPair pty;
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QVERIFY(f.connectTo(pty));
    QScreen *screen = f.window->screen();
    QVERIFY(screen);
    const auto sameAsRepaint = [&](const char *when) {
        f.ui<TextListView>("List4")->flush();
        f.ui<TextListView>("List1")->flush();
        QCoreApplication::processEvents();
        QTest::qWait(30);
        const QImage shown = screen->grabWindow(f.window->winId()).toImage();
        f.window->repaint();
        const QImage fresh = screen->grabWindow(f.window->winId()).toImage();
        QCOMPARE(shown.size(), fresh.size());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                    const QWidget *at = f.window->childAt(QPoint(x, y) / shown.devicePixelRatio());
                    QFAIL(qPrintable(QStringLiteral("%1: the screen differs from a repaint at %2,%3 (%4)")
                                         .arg(QLatin1String(when))
                                         .arg(x)
                                         .arg(y)
                                         .arg(at ? at->objectName() : QString())));
                }
    };
    const auto traffic = [&](int first, int rounds) {
        for (int round = first; round < first + rounds; ++round) {
            QByteArray burst;
            for (int i = 0; i < 5; ++i) {
                SnifferLine line(QByteArray::number(0xA1000 + (round * 5 + i) % 12, 16).toUpper(), "s", "0000", "000",
                                 QByteArray::number(-40 - (round + i) % 50), i % 2 ? "2" : "1");
                if (round % 7 == 3)
                    line.jam();
                if (round % 5 == 1)
                    line.atten();
                burst += line.line();
            }
            QVERIFY(pty.write(burst));
            QTest::qWait(40);
            if (round % 3 == 0)
                fire(f.window.get(), "Timer3");
            if (round % 8 == 0)
                fire(f.window.get(), "Timer4");
        }
    };
    traffic(0, 40);
    QVERIFY(f.ui<TextListView>("List4")->ListCount() >= 200);
    sameAsRepaint("the traffic list in front");
    f.ui<QAction>("ViewDashboard")->trigger();
    QVERIFY(f.ui<QGroupBox>("frameZoneOverview")->isVisible());
    traffic(40, 24);
    sameAsRepaint("the dashboard in front");
}

void TestConnection::trafficListEmptiedAtLimit()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    QStringList full;
    for (int i = 0; i < frmMain::MaxListEntries - 1; ++i)
        full << QString::number(i);
    f.ui<TextListView>("List4")->addItems(full);
    QVERIFY(pty.write("line1\r\nline2\r\n"));
    // The first line makes 32700 entries; the second empties the list before it is added.
    QTRY_COMPARE(listLines(f.ui<TextListView>("List4")), QStringList{"line2"});
}

void TestConnection::logging_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("logged");
    QTest::newRow("Y logs") << QByteArray("1,Y,OFF") << true;
    QTest::newRow("y does not") << QByteArray("1,y,OFF") << false;
    QTest::newRow("no second value") << QByteArray("1") << false;
}

void TestConnection::logging()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, logged);
    PtyPair pty;
    WindowFixture f({.settings = settings});
    QVERIFY(f.connectTo(pty));
    QVERIFY(pty.write("ABCDE\r\nXYt=12\r\nC\r\n"));
    QTRY_COMPARE(f.ui<TextListView>("List4")->ListCount(), 2);
    QFile log(QDir(f.dir.path()).filePath(QStringLiteral("RepeaterLog.txt")));
    QCOMPARE(log.exists(), logged);
    if (!logged)
        return;
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = log.readAll().split('\n');
    QCOMPARE(records.size(), 6); // three records; two hold their line's CR LF inside the quotes
    QVERIFY(records[0].startsWith('"'));
    QVERIFY(records[0].endsWith(":ABCDE\r"));
    QCOMPARE(records[1], QByteArray("\"\r"));
    QVERIFY(records[2].endsWith(":XYt=12\"\r"));
    QVERIFY(records[3].endsWith(":C\r"));
    QCOMPARE(records[4], QByteArray("\"\r"));
    QVERIFY(records[5].isEmpty());
    QVERIFY(f.messenger.told.isEmpty());
}

void TestConnection::logFailureToldOnce()
{
    PtyPair pty;
    WindowFixture f({.settings = "1,Y,OFF"});
    // A folder in the way of the log file: every append fails.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("RepeaterLog.txt")));
    QVERIFY(f.connectTo(pty));
    QVERIFY(pty.write("line1\r\nline2\r\n"));
    QTRY_COMPARE(f.ui<TextListView>("List4")->ListCount(), 2);
    QVERIFY(pty.write("line3\r\n"));
    QTRY_COMPARE(f.ui<TextListView>("List4")->ListCount(), 3);
    QCOMPARE(f.messenger.told.size(), 1);
    QVERIFY(f.messenger.told[0].contains(QStringLiteral("RepeaterLog.txt")));

    // Once the log works again, a later failure is told again.
    QVERIFY(QDir(f.dir.path()).rmdir(QStringLiteral("RepeaterLog.txt")));
    QVERIFY(pty.write("line4\r\n"));
    QTRY_COMPARE(f.ui<TextListView>("List4")->ListCount(), 4);
    QVERIFY(QFile::remove(QDir(f.dir.path()).filePath(QStringLiteral("RepeaterLog.txt"))));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("RepeaterLog.txt")));
    QVERIFY(pty.write("line5\r\n"));
    QTRY_COMPARE(f.messenger.told.size(), 2);
}

void TestConnection::framesReachTheWire()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    f.ui<QPushButton>("Command10")->click();
    const QByteArray expected = fromHex("C0 11 2A 00 FF FF  C0 11 2A 02 01 FF FF FF  C0 11 2A 01 0E FF FF");
    QCOMPARE(hex(pty.read(expected.size())), hex(expected));
}

void TestConnection::disconnectKeepsModes()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    f.ui<QPushButton>("Command11")->click(); // learn on
    f.ui<QPushButton>("Command9")->click();  // survey on
    f.ui<QPushButton>("Command2")->click();
    QCOMPARE(f.state.LearnActive, qint16(-1));
    QCOMPARE(f.state.SurveyActive, qint16(-1));
    QCOMPARE(f.ui<QPushButton>("Command11")->text(), QStringLiteral("Learn active"));
    QCOMPARE(f.ui<QPushButton>("Command9")->text(), QStringLiteral("Survey Mode"));

    QVERIFY(f.connectTo(pty));
    f.takeFrames();
    f.ui<QPushButton>("Command9")->click(); // acts on the flag as it was left
    QCOMPARE(f.takeFrames(), QList<QByteArray>({f.state.Frames.CmdEmpty, f.state.Frames.CmdSurveyOff}));
    QCOMPARE(f.ui<QPushButton>("Command9")->text(), QStringLiteral("Survey Mode"));
}

void TestConnection::deviceLoss()
{
    auto pty = std::make_unique<PtyPair>();
    WindowFixture f;
    QVERIFY(f.connectTo(*pty));
    const QString device = pty->slavePath();
    pty.reset(); // both ends gone, as when an adapter is pulled
    QTRY_VERIFY(!f.window->session().MSComm1.PortOpen());
    QTRY_VERIFY(f.ui<QPushButton>("Command1")->isEnabled());
    QCOMPARE(f.ui<Lamp>("Shape1")->FillColor(), 0x0000FFu);
    QVERIFY(!f.ui<QPushButton>("Command10")->isEnabled());
    QCOMPARE(f.messenger.told.size(), 1);
    const QString told = f.messenger.told[0];
    QVERIFY2(told.startsWith(
                 QStringLiteral("The serial device %1 went away: it was unplugged or switched off.").arg(device)),
             qPrintable(told));
    QVERIFY(told.contains(QStringLiteral("System detail: ")));
}

void TestConnection::portBoxFollowsTheAdapters()
{
    PtyPair a, b;
    WindowFixture f({.ports = {portEntry(1, a.slavePath(), "A1", 0x0403, 0x6001)}});
    auto *box = f.ui<QComboBox>("Combo2");
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->itemData(0, Qt::ToolTipRole).toString(),
             QStringLiteral("Device: %1\nSerial number: A1\nUSB ID: 0403:6001").arg(a.slavePath()));

    // A second adapter is plugged in and takes number 1: the box follows
    // while disconnected, and its text stays the number picked.
    f.ports = {portEntry(1, b.slavePath(), "B2", 0x0403, 0x6001), portEntry(2, a.slavePath(), "A1", 0x0403, 0x6001)};
    f.window->portWatcher().refresh();
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QStringLiteral("1"));
    QVERIFY(box->toolTip().contains(b.slavePath()));
    QAccessibleInterface *boxAccess = QAccessible::queryAccessibleInterface(box);
    QVERIFY(boxAccess->text(QAccessible::Description).contains(b.slavePath()));

    // "1" stood for adapter A1: Connect says so instead of opening B2.
    f.ui<QPushButton>("Command1")->click();
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    QCOMPARE(f.messenger.told.size(), 1);
    QVERIFY2(f.messenger.told[0].contains(QStringLiteral("That adapter is port 2 now.")),
             qPrintable(f.messenger.told[0]));

    // Picked again from the list (the keyboard, as a technician does), the number is the device that opens.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("2"));
    f.ui<QPushButton>("Command1")->click();
    QTRY_VERIFY(f.ui<QPushButton>("Command10")->isEnabled());
    QCOMPARE(f.window->session().MSComm1.openedDevice(), a.slavePath());
    QVERIFY(a.write("\r\nC0\r\n"));
    QTRY_VERIFY(listLines(f.ui<TextListView>("List4")).contains(QStringLiteral("C0")));

    // Nothing is refreshed under an open port; the look starts again at Disconnect.
    QVERIFY(!f.window->portWatcher().isWatching());
    f.ports.clear();
    f.window->portWatcher().refresh();
    QCOMPARE(box->count(), 2);
    f.ui<QPushButton>("Command2")->click();
    QVERIFY(f.window->portWatcher().isWatching());
    QCOMPARE(box->count(), 0);
}

void TestConnection::storedPortNowAnotherAdapter()
{
    PtyPair a, b;
    WindowFixture f(
        {.settings = "\"1\",\"N\",\"OFF\"\r\n", .ports = {portEntry(1, a.slavePath(), "A1", 0x0403, 0x6001)}});
    QCOMPARE(f.ui<QComboBox>("Combo2")->currentText(), QStringLiteral("1"));
    f.ui<QPushButton>("Command1")->click();
    QTRY_VERIFY(f.window->session().MSComm1.PortOpen());
    QVERIFY(f.window->toolSettings().lastPort());
    f.ui<QPushButton>("Command2")->click();

    // Next start: adapter A1 is gone and another one is port 1. app.ini still says 1.
    f.ports = {portEntry(1, b.slavePath(), "B2", 0x0403, 0x6001)};
    f.restart();
    QCOMPARE(f.ui<QComboBox>("Combo2")->currentText(), QStringLiteral("1"));
    f.messenger.told.clear();
    f.ui<QPushButton>("Command1")->click();
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    QCOMPARE(f.messenger.told.size(), 1);
    QCOMPARE(f.messenger.told[0],
             QStringLiteral("Connect failed. Port 1 is now %1, serial number B2, not the adapter it stood for (%2, "
                            "serial number A1): the list of ports changed. That adapter is not plugged in now. "
                            "Pick the port again from the list.")
                 .arg(b.slavePath(), a.slavePath()));
    // app.ini keeps its three values: the tool's own choices live beside it.
    QFile ini(QDir(f.dir.path()).filePath(QStringLiteral("app.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), QByteArray("\"1\",\"N\",\"OFF\"\r\n"));
}

void TestConnection::reconnectsWhenTheDeviceReturns()
{
    WindowFixture f;
    QAction *reconnect = f.ui<QAction>("ReconnectAutomatically");
    QVERIFY(reconnect->isCheckable());
    QVERIFY(!reconnect->isChecked()); // off unless chosen
    QCOMPARE(reconnect->text(), QStringLiteral("Reconnect Automatically"));
    QVERIFY(f.ui<QMenu>("File")->actions().contains(reconnect));
    reconnect->trigger();
    QVERIFY(reconnect->isChecked());

    const QString link = QDir(f.dir.path()).filePath(QStringLiteral("repeater"));
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(pty->slavePath(), link));
    f.ui<QComboBox>("Combo2")->setEditText(link);
    f.ui<QPushButton>("Command1")->click();
    QTRY_VERIFY(f.ui<QPushButton>("Command10")->isEnabled());
    QVERIFY(pty->write("\r\nBEFORE\r\n"));
    QTRY_VERIFY(listLines(f.ui<TextListView>("List4")).contains(QStringLiteral("BEFORE")));

    pty.reset(); // the pseudo-terminal disappears
    QTRY_VERIFY(!f.window->session().MSComm1.PortOpen());
    QVERIFY(f.messenger.told.isEmpty());
    QVERIFY2(f.window->statusText().contains(QStringLiteral("Waiting up to 10 minutes for it to come back")),
             qPrintable(f.window->statusText()));
    // Looked for several times, and not opened: the link points to nothing.
    ConnectionController &connection = f.window->connection();
    QTRY_VERIFY(connection.reconnectLooks() >= 5);
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    // Another program's pseudo-terminal gets the freed number: the link left
    // behind points to it now, but it is not the device that went away.
    PtyPair other;
    const int looks = connection.reconnectLooks();
    QTRY_VERIFY(connection.reconnectLooks() >= looks + 5);
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    QVERIFY(connection.waiting());

    // It comes back at the same path.
    pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(pty->slavePath(), link));
    QTRY_VERIFY(f.ui<QPushButton>("Command10")->isEnabled());
    QVERIFY(f.ui<QPushButton>("Command2")->isEnabled());
    QCOMPARE(f.ui<Lamp>("Shape1")->FillColor(), 0x00FF00u);
    const QString status = f.window->statusText();
    QVERIFY2(status.startsWith(QStringLiteral("Reconnected after ")) &&
                 status.endsWith(QStringLiteral(" s; lines sent while disconnected are lost")),
             qPrintable(status));
    // The message is read whole beside the last reply, the modes and the counts.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto *message = f.ui<QLabel>("statusText");
    QTRY_VERIFY(message->width() >= message->fontMetrics().horizontalAdvance(status));
    QCOMPARE(QAccessible::queryAccessibleInterface(message)->text(QAccessible::Name), status);
    QVERIFY(pty->write("\r\nAFTER\r\n"));
    QTRY_VERIFY(listLines(f.ui<TextListView>("List4")).contains(QStringLiteral("AFTER")));
    // What was on screen before the drop stays, with a line for the loss and one for the return.
    const QStringList traffic = listLines(f.ui<TextListView>("List4"));
    QVERIFY(traffic.contains(QStringLiteral("BEFORE")));
    const qsizetype lost = traffic.indexOf(
        QRegularExpression(QStringLiteral("^---- \\d\\d:\\d\\d:\\d\\d Connection lost: .*repeater went away ----$")));
    const qsizetype back = traffic.indexOf(
        QRegularExpression(QStringLiteral("^---- \\d\\d:\\d\\d:\\d\\d Reconnected to .*repeater after \\d+ s ----$")));
    QVERIFY2(lost > traffic.indexOf(QStringLiteral("BEFORE")) && back > lost &&
                 traffic.indexOf(QStringLiteral("AFTER")) > back,
             qPrintable(traffic.join(QLatin1Char('\n'))));
    QVERIFY(f.state.Devices.deviceCount() == 0); // the markers are not parsed
    f.ui<QPushButton>("Command10")->click();
    QVERIFY(!pty->read(1).isEmpty());
    QVERIFY(other.read(1, 100).isEmpty());
    QVERIFY(f.messenger.told.isEmpty());
}

void TestConnection::reconnectRememberedAndGivesUp()
{
    WindowFixture f;
    f.ui<QAction>("ReconnectAutomatically")->trigger();
    QSettings own(QDir(f.dir.path()).filePath(QStringLiteral("tavik-diag.ini")), QSettings::IniFormat);
    QCOMPARE(own.value(QStringLiteral("Connection/ReconnectAutomatically")).toBool(), true);

    f.env.reconnectGiveUpMs = 300;
    f.restart();
    QVERIFY(f.ui<QAction>("ReconnectAutomatically")->isChecked());
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(f.connectTo(*pty));
    const QString device = pty->slavePath();
    pty.reset();
    QTRY_COMPARE(f.messenger.told.size(), 1);
    // The freed pseudo-terminal number may meanwhile be another program's
    // terminal (tests run side by side): then it is said so, and not opened.
    QVERIFY2(f.messenger.told[0].startsWith(
                 QStringLiteral("The serial device %1 went away and did not come back within").arg(device)) ||
                 f.messenger.told[0].contains(QStringLiteral("is the terminal of another program")),
             qPrintable(f.messenger.told[0]));

    // Back, but it cannot be opened (here: not a serial device): said so at the end.
    const QString link = QDir(f.dir.path()).filePath(QStringLiteral("repeater"));
    pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(pty->slavePath(), link));
    f.ui<QComboBox>("Combo2")->setEditText(link);
    f.ui<QPushButton>("Command1")->click();
    QTRY_VERIFY(f.window->session().MSComm1.PortOpen());
    pty.reset();
    QTRY_VERIFY(!f.window->session().MSComm1.PortOpen());
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    QTRY_COMPARE(f.messenger.told.size(), 2);
    QVERIFY2(f.messenger.told[1].startsWith(
                 QStringLiteral("The serial device %1 came back but could not be opened within").arg(link)),
             qPrintable(f.messenger.told[1]));
    QVERIFY(f.messenger.told[1].contains(QStringLiteral("cannot be opened: ")));

    // Switched off, by the keyboard in the menu, and remembered so.
    auto *menu = f.ui<QMenu>("File");
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    menu->setActiveAction(f.ui<QAction>("ReconnectAutomatically"));
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(!f.ui<QAction>("ReconnectAutomatically")->isChecked());
    own.sync();
    QCOMPARE(own.value(QStringLiteral("Connection/ReconnectAutomatically")).toBool(), false);
}

void TestConnection::portGathersBursts()
{
    PtyPair pty;
    CommControl port;
    QVERIFY(port.setDevice(pty.slavePath()));
    QVERIFY(port.setSettings(QStringLiteral("57600,N,8,1")));
    port.setReceiveBatching(1000);
    QByteArray got;
    int deliveries = 0;
    QObject::connect(&port, &CommControl::OnComm, [&] {
        if (port.CommEvent() == CommControl::EvReceive) {
            ++deliveries;
            got += port.Input();
        }
    });
    QSignalSpy lost(&port, &CommControl::deviceLost);
    QVERIFY(lost.isValid());
    QVERIFY(port.setPortOpen(true));

    // A lone line after a quiet spell is not held for the batching time.
    QVERIFY(pty.write("   000000 ..s 2B000 -60\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("   000000 ..s 2B000 -60\r\n"), 600);
    QCOMPARE(deliveries, 1);

    // Traffic that goes on, handed over in small pieces, arrives in one piece.
    got.clear();
    for (const char *piece : {"   000001 ", "..s 2B001", " -57\r\n"}) {
        QVERIFY(pty.write(piece));
        QTest::qWait(10);
    }
    QTRY_COMPARE(got, QByteArray("   000001 ..s 2B001 -57\r\n"));
    QCOMPARE(deliveries, 2);

    // Steady traffic over more than one batching time, the port's watch asleep
    // between the batches: every line arrives, in order, a batch at a time.
    got.clear();
    deliveries = 0;
    QByteArray steady;
    for (int i = 0; i < 15; ++i) {
        const QByteArray line = "   " + QByteArray::number(100 + i).rightJustified(6, '0') + " ..s 2B003 -59\r\n";
        steady += line;
        QVERIFY(pty.write(line));
        QTest::qWait(100);
    }
    QTRY_COMPARE(got, steady);
    QVERIFY2(deliveries >= 2 && deliveries <= 4, qPrintable(QString::number(deliveries)));

    // The traffic stops: the port listens again, and a lone line after the
    // quiet spell is again not held back.
    QTest::qWait(2100);
    got.clear();
    deliveries = 0;
    QVERIFY(pty.write("   000002 ..s 2B002 -58\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("   000002 ..s 2B002 -58\r\n"), 600);
    QCOMPARE(deliveries, 1);

    // A busy line is read back to back, not once a batching time: a megabyte
    // passes the system's few kilobytes of buffer well within the wait.
    QByteArray flood;
    for (int i = 0; flood.size() < 1024 * 1024; ++i)
        flood += QByteArray::number(i).rightJustified(8, '0') + "\r\n";
    got.clear();
    QVERIFY(pty.write(flood));
    QTRY_COMPARE(got.size(), flood.size());
    QCOMPARE(got, flood);

    // A read taken between deliveries keeps the order.
    QVERIFY(pty.write("ab"));
    // Delivered already, or waiting in the port: either way the read keeps the order.
    QTRY_VERIFY(got.endsWith("ab") || port.InBufferCount() > 0);
    got += port.Input();
    QVERIFY(pty.write("cd"));
    QTRY_VERIFY(got.endsWith("abcd"));

    // Losing the device while a burst is awaited.
    QVERIFY(pty.write("x"));
    pty.closeMaster();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!port.PortOpen());
}

void TestConnection::overrunToldOnceWhileOpen()
{
    PtyPair pty;
    WindowFixture f;
    f.messenger.keepToldOpen = true;
    QVERIFY(f.connectTo(pty));
    QSignalSpy overruns(&f.window->session(), &RepeaterSession::overrun);
    QVERIFY(overruns.isValid());
    f.window->session().MSComm1.setInputLimit(8);
    QVERIFY(pty.write(QByteArray(64, 'x')));
    QTRY_COMPARE(f.messenger.told, QStringList{"Buffer Overrun!"});
    QVERIFY(pty.write(QByteArray(64, 'y')));
    // A second overrun while the box is open: no second box.
    QTRY_VERIFY(overruns.count() >= 2);
    QCOMPARE(f.messenger.told.size(), 1);
    f.messenger.openBoxes.clear(); // the user closes the box
    QVERIFY(pty.write(QByteArray(64, 'z')));
    QTRY_COMPARE(f.messenger.told.size(), 2);
}

void TestConnection::driverOverrunsAreReported()
{
    // A pseudo-terminal has no driver counters: nothing is read after the open, nothing reported.
    {
        PtyPair pty;
        CommControl port;
        int reads = 0;
        bool counted = false;
        port.setLineErrorReader([&](qintptr handle) {
            ++reads;
            const auto counts = readDriverLineErrors(handle);
            counted = counted || counts.has_value();
            return counts;
        });
        QVERIFY(port.setDevice(pty.slavePath()));
        QVERIFY(port.setPortOpen(true));
        QSignalSpy events(&port, &CommControl::OnComm);
        QVERIFY(events.isValid());
        QVERIFY(pty.write("line\r\n"));
        QTRY_VERIFY(events.count() > 0);
        QCOMPARE(reads, 1);
        QVERIFY(!counted);
    }
    // A port with counters: their growth is an overrun, told like the others.
    PtyPair pty;
    WindowFixture f;
    LineErrorCounts counts;
    f.window->session().MSComm1.setLineErrorReader([&](qintptr) { return std::optional<LineErrorCounts>(counts); });
    QVERIFY(f.connectTo(pty));
    QVERIFY(pty.write("first\r\n"));
    QTRY_COMPARE(f.ui<TextListView>("List4")->ListCount(), 1);
    QVERIFY(f.messenger.told.isEmpty());
    counts.bufferOverrun = 3;
    QVERIFY(pty.write("second\r\n"));
    QTRY_COMPARE(f.messenger.told, QStringList{"Buffer Overrun!"});
    QTRY_COMPARE(f.ui<TextListView>("List4")->ListCount(), 2);
}

void TestConnection::longLineListedInPartLoggedWhole()
{
    PtyPair pty;
    WindowFixture f({.settings = "1,Y,OFF"});
    QVERIFY(f.connectTo(pty));
    const QByteArray longLine = QByteArray(30000, 'x') + "END";
    QVERIFY(pty.write(longLine + "\r\nnext\r\n"));
    QTRY_COMPARE(f.ui<TextListView>("List4")->ListCount(), 2);
    const QString shown = f.ui<TextListView>("List4")->List(0);
    QVERIFY(shown.size() < MaxShownLineChars + 60);
    QVERIFY(shown.startsWith(QStringLiteral("xxx")));
    QCOMPARE(f.ui<TextListView>("List4")->List(1), QStringLiteral("next"));
    QFile log(QDir(f.dir.path()).filePath(QStringLiteral("RepeaterLog.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(":" + longLine + "\r\n\"\r\n"));
}

void TestConnection::closeWaitsForOutput()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    f.window->show();
    // Nobody reads the far end: output stays queued.
    QVERIFY(f.window->session().send(QByteArray(1 << 20, 'z')));
    QVERIFY(f.window->session().MSComm1.OutBufferCount() > 0);

    f.messenger.answers = {QMessageBox::Abort};
    QVERIFY(!f.window->close());
    QCOMPARE(f.messenger.asked, QStringList{"Data cannot be sent"});
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->session().MSComm1.PortOpen());

    f.messenger.answers = {QMessageBox::Retry, QMessageBox::Ignore};
    QVERIFY(f.window->close());
    QCOMPARE(f.messenger.asked.size(), 3);
    QVERIFY(!f.window->session().MSComm1.PortOpen());
}

void TestConnection::quitNeverAsks()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    QVERIFY(f.window->session().send(QByteArray(1 << 20, 'z')));
    f.ui<QPushButton>("Command3")->click();
    QCOMPARE(f.quitCalls, 1);
    QVERIFY(!f.window->session().MSComm1.PortOpen());
    QVERIFY(f.messenger.asked.isEmpty());
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
