// The connection without a window: what the port box's text opens, the
// settling pause, and the wait for an adapter that went away, on
// pseudo-terminals that play the adapters.

#include "serial/CommControl.h"
#include "session/ConnectionController.h"
#include "state/ModSniffer.h"
#include "support/CoreSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavik;
using namespace tavik::test;
using State = ConnectionController::State;

// Lets the type travel in a QVariant. The macro specialises a Qt template, so it has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::optional<PortIdentity>)

namespace {
// A session, a port list the test sets, and the controller over them.
struct Rig
{
    // The first timing value is the settling pause and the last is how long to wait for a lost
    // adapter, both in milliseconds. By default there is no pause and a wait of one minute. The
    // watcher's function reads ports at each listing, so a test can change the machine's ports
    // after the rig is built.
    explicit Rig(ConnectionTiming timing = {0, 20, 60000})
        : session(state, QDir(dir.path()).filePath(QStringLiteral("log.txt")), QLocale::c())
        , watcher([this] { return ports; })
        , connection(
              session, watcher, [](const QString &path) { return QFile::exists(path); }, timing)
    {
        // Connected in the constructor's body, when the lists declared after the controller exist.
        // The four lists then keep the signals in the order they came, so a test can check a whole
        // sequence afterwards.
        QObject::connect(&connection, &ConnectionController::stateChanged, &connection,
                         [this](State s) { states << s; });
        QObject::connect(&connection, &ConnectionController::connectFailed, &connection,
                         [this](const QString &why) { failures << why; });
        QObject::connect(&connection, &ConnectionController::notice, &connection,
                         [this](const ConnectionNotice &n) { notices << n; });
        QObject::connect(&connection, &ConnectionController::portChosen, &connection,
                         [this](const StoredPort &p) { chosen << p; });
    }
    // The status texts of the notices so far, "" for a clearing one.
    QStringList statuses() const
    {
        QStringList texts;
        for (const ConnectionNotice &n : notices) {
            // Asks whether a status is set, not whether it has text: a notice that clears the
            // status adds "", one that leaves the status alone adds nothing.
            if (n.status)
                texts << *n.status;
        }
        return texts;
    }

    // Members are made in this order and destroyed in reverse, whatever the initialiser list says.
    // The directory comes first because the session's log file lies in it, and the controller
    // comes after the session and the watcher it refers to.
    QTemporaryDir dir;
    ModSniffer state;
    QList<PortEntry> ports;
    RepeaterSession session;
    PortWatcher watcher;
    ConnectionController connection;
    QList<State> states;
    QStringList failures;
    QList<ConnectionNotice> notices;
    QList<StoredPort> chosen;
};

// Takes the expected text from the function that words open failures, so a change of wording there
// does not break the rows below.
QString noSuchPortText(int number)
{
    OpenFailure failure;
    failure.kind = OpenFailure::NoSuchPort;
    failure.port = number;
    return DescribeOpenFailure(failure);
}
} // namespace

// The event loop drives the settling and the waiting, so checks right after a call see the state
// before any timer has run, and the QTRY checks let the loop turn.
class TestConnectionController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectByText_data();
    void connectByText();
    void meantAtStart_data();
    void meantAtStart();
    void settlingPause();
    void lostAdapter_data();
    void lostAdapter();
    void givingUp_data();
    void givingUp();
    void disconnectEndsTheWait();
};

void TestConnectionController::connectByText_data()
{
    // "PTY" in a text stands for the pseudo-terminal's path.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("listedSerial"); // port 1 is the pty with this serial; "" lists nothing
    QTest::addColumn<QString>("meantSerial");  // the adapter the number stands for; "" none
    QTest::addColumn<QString>("failure");      // the start of the reason; "" opens
    QTest::addColumn<int>("chosenNumber");     // remembered after the open; 0 none

    // Rows that fail with a known reason give its start and remember no number.
    QTest::newRow("not a number") << "abc"
                                  << "A1"
                                  << ""
                                  << "\"abc\" is not a port number." << 0;
    QTest::newRow("zero") << "0"
                          << "A1"
                          << ""
                          << "\"0\" is not a port number." << 0;
    QTest::newRow("no such port") << "3"
                                  << "A1"
                                  << "" << noSuchPortText(3) << 0;
    QTest::newRow("nothing listed") << "1"
                                    << ""
                                    << "" << noSuchPortText(1) << 0;
    // The number once stood for A1 but now names B2. It must be refused, since opening it would
    // silently connect to a different adapter.
    QTest::newRow("number now another adapter") << "1"
                                                << "B2"
                                                << "A1"
                                                << "Port 1 is now PTY, serial number B2" << 0;
    QTest::newRow("number, its adapter") << "1"
                                         << "A1"
                                         << "A1"
                                         << "" << 1;
    // Spaces around the number are ignored, and with no adapter expected for it, whatever port 1
    // is now will do.
    QTest::newRow("typed number") << " 1 "
                                  << "A1"
                                  << ""
                                  << "" << 1;
    // A path opens even when no port is listed, but there is then no number to remember.
    QTest::newRow("device path") << "PTY"
                                 << ""
                                 << ""
                                 << "" << 0;
    // The system words this reason, so the failure column stays empty and -1 marks the row as one
    // that must not open.
    QTest::newRow("missing device") << "/tmp/no-such-tavik-device"
                                    << ""
                                    << ""
                                    << "" << -1;
}

void TestConnectionController::connectByText()
{
    QFETCH(QString, text);
    QFETCH(QString, listedSerial);
    QFETCH(QString, meantSerial);
    QFETCH(QString, failure);
    QFETCH(int, chosenNumber);
    // Made before the rig, so it is destroyed after it and the line does not vanish while the
    // controller still uses it.
    PtyPair pty;
    QVERIFY(pty.isValid());
    Rig rig;
    if (!listedSerial.isEmpty())
        rig.ports = {portEntry(1, pty.slavePath(), listedSerial, 0x0403, 0x6001)};
    // The device path here is deliberately not the pseudo-terminal's. In the row "number, its
    // adapter" the port must still open, so the serial number decides and not the path.
    if (!meantSerial.isEmpty())
        rig.connection.setMeant(PortIdentity{QStringLiteral("/dev/ttyUSB9"), meantSerial, 0x0403, 0x6001});
    // The path is known only at run time, so the placeholder is replaced here, in the text and in
    // the expected reason alike.
    text.replace(QStringLiteral("PTY"), pty.slavePath());
    failure.replace(QStringLiteral("PTY"), pty.slavePath());

    const bool opened = rig.connection.connectTo(text);
    // An empty reason alone is not enough: for the missing device it is empty too, and the -1
    // makes this false.
    const bool shouldOpen = failure.isEmpty() && chosenNumber >= 0;
    QCOMPARE(opened, shouldOpen);
    QCOMPARE(rig.session.isOpen(), shouldOpen);
    if (!shouldOpen) {
        QCOMPARE(rig.failures.size(), 1);
        // For the missing device the expected start is empty and matches any reason. The count
        // above still demands that one was given.
        QVERIFY2(rig.failures[0].startsWith(failure), qPrintable(rig.failures[0]));
        QCOMPARE(rig.connection.state(), State::Disconnected);
        QVERIFY(rig.chosen.isEmpty());
        return;
    }
    QVERIFY(rig.failures.isEmpty());
    // No settling pause here: connected at the next turn of the event loop.
    QCOMPARE(rig.connection.state(), State::Settling);
    // Even a pause of 0 ms goes through Settling and needs a turn of the event loop, which this
    // check provides.
    QTRY_COMPARE(rig.connection.state(), State::Connected);
    QCOMPARE(rig.states, (QList<State>{State::Settling, State::Connected}));
    QCOMPARE(rig.session.MSComm1.openedDevice(), pty.slavePath());
    // Only an open by number is announced as a choice to remember. An open by path leaves the list
    // empty.
    QCOMPARE(rig.chosen.size(), chosenNumber > 0 ? 1 : 0);
    if (chosenNumber > 0) {
        QCOMPARE(rig.chosen[0].number, chosenNumber);
        QCOMPARE(rig.chosen[0].identity.serialNumber, listedSerial);
        // After an open by number, that number stands for the adapter just opened, also where
        // nothing was expected before.
        QCOMPARE(rig.connection.meant(), std::optional<PortIdentity>(rig.chosen[0].identity));
        QVERIFY2(rig.connection.portText().startsWith(QStringLiteral("Port 1: ")),
                 qPrintable(rig.connection.portText()));
    } else {
        QCOMPARE(rig.connection.openNumber(), std::nullopt);
        QCOMPARE(rig.connection.portText(), pty.slavePath());
    }
    // Connect on an open port changes nothing.
    QVERIFY(rig.connection.connectTo(QStringLiteral("abc")));
    QVERIFY(rig.failures.isEmpty());
    // This is the controller's own disconnect(), which closes the port, as the state and the
    // session show below.
    rig.connection.disconnect();
    QCOMPARE(rig.connection.state(), State::Disconnected);
    QVERIFY(!rig.session.isOpen());
    QVERIFY(rig.connection.portText().isEmpty());
}

void TestConnectionController::meantAtStart_data()
{
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<bool>("stored"); // last connected by number 1 to the adapter A1
    QTest::addColumn<QString>("meantSerial");

    // Port 1 is B2 now, port 2 is A1.
    QTest::newRow("number last connected by: that adapter") << "1" << true << "A1";
    // Without a record of the last connection, the number can only mean what it names today.
    QTest::newRow("no record: the adapter it names now") << "1" << false << "B2";
    // The record is for number 1, so it says nothing about 2, which is taken from the current
    // list. That this is A1 again comes from where A1 is plugged in now.
    QTest::newRow("another number: the adapter it names") << "2" << true << "A1";
    // Neither the record for 1 nor the list knows a 7, so no adapter is meant.
    QTest::newRow("a number nothing has") << "7" << true << "";
    QTest::newRow("a device") << "/dev/ttyUSB0" << true << "";
}

void TestConnectionController::meantAtStart()
{
    QFETCH(QString, boxText);
    QFETCH(bool, stored);
    QFETCH(QString, meantSerial);
    Rig rig;
    // The adapters have changed places since the recorded connection: /dev/ttyUSB0 was A1 and is
    // B2 now. Number and adapter therefore disagree, which is the case chooseMeant() has to
    // settle.
    rig.ports = {portEntry(1, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("B2")),
                 portEntry(2, QStringLiteral("/dev/ttyUSB1"), QStringLiteral("A1"))};
    // The watcher lists nothing on its own, so without this the numbers would be looked up in an
    // empty list.
    rig.watcher.refresh();
    std::optional<StoredPort> last;
    if (stored)
        last = StoredPort{1, PortIdentity{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("A1"), 0, 0}};
    rig.connection.chooseMeant(boxText, last);
    // An empty string stands for no adapter, as in the rows.
    QCOMPARE(rig.connection.meant() ? rig.connection.meant()->serialNumber : QString(), meantSerial);
}

void TestConnectionController::settlingPause()
{
    PtyPair pty;
    // A pause of 300 ms is long enough to check the settling state before it ends.
    Rig rig({300, 20, 60000});
    QVERIFY(rig.connection.connectTo(pty.slavePath()));
    QCOMPARE(rig.connection.state(), State::Settling);
    QVERIFY(!rig.connection.ready());
    // The time left is rounded up, so 300 ms show as 1 s and the text does not say 0 while sending
    // is still barred.
    QCOMPARE(rig.connection.settlingSecondsLeft(), 1);
    QCOMPARE(rig.connection.portText(), QStringLiteral("Settling, 1 s"));
    QVERIFY(rig.connection.portToolTip().endsWith(QStringLiteral("nothing is sent until then")));
    // Nothing goes out while the repeater settles.
    QVERIFY(!rig.session.send(QByteArray("\xC0\x11", 2)));
    // While a port is open, settling included, the port list is not followed.
    QVERIFY(!rig.watcher.isWatching());

    // Set up before the event loop turns again, so the signal cannot slip by unseen.
    QSignalSpy settled(&rig.connection, &ConnectionController::settled);
    QVERIFY(settled.wait(2000));
    QVERIFY(rig.connection.ready());
    QCOMPARE(rig.connection.settlingSecondsLeft(), 0);
    QCOMPARE(rig.connection.portText(), pty.slavePath());
    // The same bytes that were refused during the pause are now accepted, and they arrive at the
    // other end.
    QVERIFY(rig.session.send(QByteArray("\xC0\x11", 2)));
    QCOMPARE(pty.read(2), QByteArray("\xC0\x11", 2));
}

void TestConnectionController::lostAdapter_data()
{
    QTest::addColumn<bool>("autoReconnect");
    QTest::newRow("reconnecting automatically") << true;
    QTest::newRow("not reconnecting") << false;
}

void TestConnectionController::lostAdapter()
{
    QFETCH(bool, autoReconnect);
    Rig rig;
    rig.connection.setAutoReconnect(autoReconnect);
    // The adapter by a link, as a simulator makes one: made again when it is back.
    const QString link = QDir(rig.dir.path()).filePath(QStringLiteral("repeater"));
    // Held by pointer so that the test can take the adapter away and bring a new one while the rig
    // lives on.
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(pty->slavePath(), link));
    // Made before the connection, so that the spy is in place whenever the port closes.
    QSignalSpy closed(&rig.connection, &ConnectionController::closed);
    QVERIFY(rig.connection.connectTo(link));
    QTRY_VERIFY(rig.connection.ready());

    // Destroying the pair closes both ends, which the controller sees as an unplugged adapter.
    pty.reset();
    QVERIFY(closed.wait(2000));
    QCOMPARE(closed.at(0).at(0).toBool(), autoReconnect); // the traffic is kept while waiting
    // True in both rows: waiting needs to see the adapter return, and a disconnected tool shows
    // the current ports again.
    QVERIFY(rig.watcher.isWatching());
    if (!autoReconnect) {
        QCOMPARE(rig.states, (QList<State>{State::Settling, State::Connected, State::Disconnected}));
        QCOMPARE(rig.notices.size(), 1);
        // Only the start is compared, since the system's own detail follows and its wording may
        // vary.
        QVERIFY2(rig.notices[0].warning.startsWith(
                     QStringLiteral("The serial device %1 went away: it was unplugged or switched off.").arg(link)),
                 qPrintable(rig.notices[0].warning));
        QVERIFY(rig.notices[0].warning.contains(QStringLiteral("System detail: ")));
        return;
    }
    QCOMPARE(rig.connection.state(), State::Waiting);
    QCOMPARE(rig.notices.size(), 1);
    QCOMPARE(rig.notices[0].marker, QStringLiteral("Connection lost: %1 went away").arg(link));
    QCOMPARE(*rig.notices[0].status,
             QStringLiteral("The serial device %1 went away (unplugged or switched off). Waiting up to 1 minute for it "
                            "to come back, then the tool connects again.")
                 .arg(link));
    // While there is hope of reconnecting, the loss is told by a marker and a status line. A
    // warning is kept for when the tool has given up.
    QVERIFY(rig.notices[0].warning.isEmpty());

    // Back: the link made again to a new line.
    pty = std::make_unique<PtyPair>();
    // The old link still stands, now leading nowhere, and QFile::link() does not replace an
    // existing name, so it has to go first.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(pty->slavePath(), link));
    QTRY_VERIFY(rig.connection.ready());
    // The second connection goes through Settling again, just as the first did.
    QCOMPARE(rig.states,
             (QList<State>{State::Settling, State::Connected, State::Waiting, State::Settling, State::Connected}));
    // The away message is cleared, then the reconnection said.
    QCOMPARE(rig.statuses().size(), 3);
    QCOMPARE(rig.statuses()[1], QString());
    QVERIFY2(rig.statuses()[2].startsWith(QStringLiteral("Reconnected after ")), qPrintable(rig.statuses()[2]));
    QVERIFY(rig.notices.last().marker.startsWith(QStringLiteral("Reconnected to %1 after ").arg(link)));
    QVERIFY(pty->write("\r\nC0\r\n"));
}

void TestConnectionController::givingUp_data()
{
    QTest::addColumn<bool>("backButNotOpening");
    QTest::newRow("never back") << false;
    QTest::newRow("back, not opening") << true;
}

void TestConnectionController::givingUp()
{
    QFETCH(bool, backButNotOpening);
    // The wait is cut to 400 ms to keep the test short. The messages still say "1 minute", since
    // the time is rounded up to whole minutes.
    Rig rig({0, 20, 400});
    rig.connection.setAutoReconnect(true);
    const QString link = QDir(rig.dir.path()).filePath(QStringLiteral("repeater"));
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(pty->slavePath(), link));
    QVERIFY(rig.connection.connectTo(link));
    QTRY_VERIFY(rig.connection.ready());
    pty.reset();
    QTRY_COMPARE(rig.connection.state(), State::Waiting);
    // The dangling link is removed, so in the first row nothing is found at the path until the
    // wait runs out.
    QVERIFY(QFile::remove(link));
    // Here: back as something that is no serial device.
    if (backButNotOpening)
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));

    // The port that is back but cannot be opened must not end the wait with a success, nor make it
    // last for ever: both rows end here.
    QTRY_COMPARE(rig.connection.state(), State::Disconnected);
    const ConnectionNotice last = rig.notices.last();
    // The status is the same in both rows. Only the warning tells an adapter that stayed away from
    // one that returned but could not be opened.
    QCOMPARE(*last.status, QStringLiteral("%1 did not come back within 1 minute.").arg(link));
    const QString expected =
        backButNotOpening
            ? QStringLiteral("The serial device %1 came back but could not be opened within 1 minute. ").arg(link)
            : QStringLiteral("The serial device %1 went away and did not come back within 1 minute.\n").arg(link);
    QVERIFY2(last.warning.startsWith(expected), qPrintable(last.warning));
    QVERIFY(!rig.session.isOpen());
}

void TestConnectionController::disconnectEndsTheWait()
{
    // Waiting would end by itself after 300 ms, so the state is checked straight after
    // disconnect(), with no turn of the event loop between that could end it instead.
    Rig rig({0, 20, 300});
    rig.connection.setAutoReconnect(true);
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(rig.connection.connectTo(pty->slavePath()));
    QTRY_VERIFY(rig.connection.ready());
    pty.reset();
    QTRY_COMPARE(rig.connection.state(), State::Waiting);
    QVERIFY(rig.connection.waiting());
    // Disconnect while waiting: the technician has given up on it, the tool does not wait on.
    rig.connection.disconnect();
    QCOMPARE(rig.connection.state(), State::Disconnected);
    QVERIFY(!rig.connection.waiting());
}

// Nothing here needs a window, so the core application is enough. It still supplies the event loop
// that the timers and the serial line depend on.
QTEST_GUILESS_MAIN(TestConnectionController)
#include "tst_connectioncontroller.moc"
