// The repeater session on its own: no window. Lines fed from another source
// take the same road as received ones.

#include "../data/SnifferLine.h"
#include "Basic.h"
#include "ModSniffer.h"
#include "RepeaterSession.h"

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
};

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

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
