// The repeater session on its own: no window. Lines fed from another source
// take the same road as received ones.

#include "common/Basic.h"
#include "session/RepeaterSession.h"
#include "state/ModSniffer.h"
#include "support/SnifferLine.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace tavik;

class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fedLinesTakeTheRoad();
    void logFailureToldOncePerRun();
    void waitForOutputIsBounded();
    void lineCutByTheOpenIsDropped_data();
    void lineCutByTheOpenIsDropped();
    void aQuietRepeatersFirstLineIsKept();
    void repliesAreNeitherRecordsNorTheDeviceList();
    void linesBeforeACommandAreReadFirst();
    void nothingSentWhileHeld();
};

namespace {
// A pseudo-terminal in raw mode: the session opens the slave, the test writes the master.
struct Pty
{
    int master = -1, slave = -1;
    QString name;
    Pty()
    {
        char path[256] = {};
        if (openpty(&master, &slave, path, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        name = QString::fromLocal8Bit(path);
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
    void write(const QByteArray &bytes) const
    {
        QVERIFY(::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size());
    }
};
} // namespace

void TestSession::fedLinesTakeTheRoad()
{
    QTemporaryDir dir;
    ModSniffer state;
    state.LogSetting = QStringLiteral("Y");
    RepeaterSession session(state, QDir(dir.path()).filePath(QStringLiteral("log.txt")), QLocale(QLocale::German));
    QSignalSpy traffic(&session, &RepeaterSession::trafficLines);
    QSignalSpy events(&session, &RepeaterSession::eventLines);
    QSignalSpy lamps(&session, &RepeaterSession::lampsChanged);
    QVERIFY(traffic.isValid() && events.isValid() && lamps.isValid());

    const QByteArray a = SnifferLine("AAAAA").jam().line();
    session.feed(a.left(50));
    QCOMPARE(traffic.count(), 0); // half a line waits
    session.feed(a.mid(50) + "OK\r\n" + SnifferLine("BBBBB").line() + "\r\n");
    QCOMPARE(traffic.count(), 1);
    const QStringList entries = traffic.at(0).at(0).toStringList();
    QCOMPARE(entries.size(), 3); // the blank line is not listed
    QCOMPARE(entries.at(1), QStringLiteral("OK"));
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(0).toStringList().size(), 2); // two devices; the reply is none
    QCOMPARE(lamps.count(), 1);
    QCOMPARE(lamps.at(0).at(0).toUInt(), Colour::LightGrey); // as the last sniffer line left it
    QCOMPARE(state.Devices.deviceCount(), 2);
    // Received packets enter the devices' histories at the time they came;
    // the reply does not.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(state.Health.devices().size(), 2);
    const DeviceRecord *b = state.Health.device("BBBBB");
    QVERIFY(b && qAbs(b->lastHeardMs - now) < 10000);
    QCOMPARE(b->history.size(), 1);
    QVERIFY(qAbs(session.clockMs() - now) < 10000);

    QFile log(QDir(dir.path()).filePath(QStringLiteral("log.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("\"\r\n"), 4); // every line logged, the blank one too
}

void TestSession::logFailureToldOncePerRun()
{
    QTemporaryDir dir;
    ModSniffer state;
    state.LogSetting = QStringLiteral("Y");
    const QString path = QDir(dir.path()).filePath(QStringLiteral("log.txt"));
    RepeaterSession session(state, path, QLocale());
    QSignalSpy failed(&session, &RepeaterSession::logFailed);
    QSignalSpy recovered(&session, &RepeaterSession::logRecovered);
    QVERIFY(failed.isValid() && recovered.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("log.txt")));
    session.feed("one\r\n");
    session.feed("two\r\n");
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), path);
    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("log.txt")));
    session.feed("three\r\n");
    QCOMPARE(recovered.count(), 1);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("log.txt")) || QFile::remove(path));
}

void TestSession::waitForOutputIsBounded()
{
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    QVERIFY(session.waitForOutput(0)); // nothing open, nothing to wait for

    int master = -1, slave = -1;
    char name[256] = {};
    QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    QVERIFY(session.MSComm1.setDevice(QString::fromLocal8Bit(name)));
    QVERIFY(session.open());
    // Nobody reads the far end: the output stays queued past the deadline.
    QVERIFY(session.send(QByteArray(1 << 20, 'z')));
    QVERIFY(!session.waitForOutput(50));
    QVERIFY(session.MSComm1.OutBufferCount() > 0);
    // Once the far end reads, the wait ends as soon as the output is out.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    QTimer reader;
    connect(&reader, &QTimer::timeout, &reader, [master] {
        char buf[65536];
        while (::read(master, buf, sizeof buf) > 0) {
        }
    });
    reader.start(1);
    QVERIFY(session.waitForOutput(10000));
    QCOMPARE(session.MSComm1.OutBufferCount(), 0);
    session.close();
    ::close(master);
    ::close(slave);
}

void TestSession::lineCutByTheOpenIsDropped_data()
{
    // The port opens while the repeater sends a record: whatever is left of
    // it must not become a device ("00000" from a record cut at 22 to 24).
    QTest::addColumn<int>("cut");
    const int full = int(SnifferLine("AAAAA").line().size());
    for (int cut = 1; cut < full; ++cut)
        QTest::addRow("first %d bytes missed", cut) << cut;
}

void TestSession::lineCutByTheOpenIsDropped()
{
    QFETCH(int, cut);
    const QByteArray record = SnifferLine("AAAAA", "s", "1234", "000", "-60", "1", "12").at(4, "0000000123").line();
    Pty pty;
    QVERIFY(!pty.name.isEmpty());
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    QSignalSpy traffic(&session, &RepeaterSession::trafficLines);
    QSignalSpy replies(&session, &RepeaterSession::replyReceived);
    QVERIFY(session.MSComm1.setDevice(pty.name));
    QVERIFY(session.open());
    session.hold(); // the settling pause
    pty.write(record.mid(cut) + SnifferLine("BBBBB").line());
    QTRY_VERIFY(session.MSComm1.InBufferCount() > 0);
    session.release();
    QTRY_COMPARE(traffic.count(), 1);
    QCOMPARE(traffic.at(0).at(0).toStringList().size(), 1);
    QCOMPARE(state.Devices.deviceCount(), 1);
    QVERIFY(state.Devices.FindDeviceRow("BBBBB") > 0);
    QCOMPARE(replies.count(), 0);
    session.close();
}

void TestSession::aQuietRepeatersFirstLineIsKept()
{
    // Nothing came during the pause: the first line starts whole (the answer to a command).
    Pty pty;
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    QSignalSpy traffic(&session, &RepeaterSession::trafficLines);
    QVERIFY(session.MSComm1.setDevice(pty.name));
    QVERIFY(session.open());
    session.hold();
    session.release();
    pty.write(SnifferLine("AAAAA").line());
    QTRY_COMPARE(traffic.count(), 1);
    QCOMPARE(state.Devices.deviceCount(), 1);
    session.close();
}

void TestSession::repliesAreNeitherRecordsNorTheDeviceList()
{
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    QSignalSpy replies(&session, &RepeaterSession::replyReceived);
    session.feed(SnifferLine("AAAAA").line() + "\r\n");
    QCOMPARE(replies.count(), 0);
    session.feed("ID 0A\r\n" + SnifferLine("BBBBB").line());
    QCOMPARE(replies.count(), 1);
    QCOMPARE(replies.at(0).at(0).toString(), QStringLiteral("ID 0A"));
    // While the repeater's list is read, its lines and stray records are no reply.
    StartDeviceListReception(state.Reception);
    session.feed(QByteArray("    12345     12      23456     10  \r\n") + SnifferLine("CCCCC").line());
    QCOMPARE(replies.count(), 1);
}

void TestSession::linesBeforeACommandAreReadFirst()
{
    Pty pty;
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    session.MSComm1.setReceiveBatching(250);
    QVERIFY(session.MSComm1.setDevice(pty.name));
    QVERIFY(session.open());
    // In the port, not handed over yet: the batch would wait up to 250 ms and
    // then hand the record to the device-list reader.
    pty.write("\r\n" + SnifferLine("AAAAA").line());
    QCOMPARE(state.Devices.deviceCount(), 0);
    session.receiveWaiting();
    StartDeviceListReception(state.Reception); // "Load Rep.dev." clicked
    QVERIFY(state.Devices.FindDeviceRow("AAAAA") > 0);
    QCOMPARE(state.Reception.ZoneLineCount, 0);
    session.close();
}

void TestSession::nothingSentWhileHeld()
{
    Pty pty;
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    QSignalSpy sent(&session, &RepeaterSession::frameSent);
    QVERIFY(session.MSComm1.setDevice(pty.name));
    QVERIFY(session.open());
    session.hold(); // the settling pause
    QVERIFY(!session.send("\xC0\x11\x2A"));
    session.release();
    QVERIFY(session.send("\xC0\x11\x2A"));
    QCOMPARE(sent.count(), 1);
    session.close();
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
