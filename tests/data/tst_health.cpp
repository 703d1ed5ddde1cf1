// What the inspector keeps of each device: bounded history, levels per path,
// median interval, overdue rules and sticky warnings.

#include "data/DeviceHealth.h"

#include <algorithm>

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

using namespace tavik;

namespace {
// A fixed UTC instant keeps the expected times the same on every machine, whatever its clock or
// time zone.
const qint64 T0 = QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0), Qt::UTC).toMSecsSinceEpoch();

// Whole seconds after T0 as milliseconds: at(10) is T0 + 10000.
qint64 at(qint64 secondsAfter)
{
    return T0 + secondsAfter * 1000;
}

// The defaults make an ordinary packet with no warning, so a call spells out just what its test is
// about. The level is converted to qint16 by hand because brace initialisation refuses a narrowing
// int.
Packet packet(qint64 secondsAfter, int level = -60, char path = '1', const QByteArray &status = "000")
{
    return Packet{at(secondsAfter), qint16(level), path, status};
}
} // namespace

class TestHealth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void warnings_data();
    void warnings();
    void historyAndLevels();
    void overdue_data();
    void overdue();
    void silenceCountsListeningTimeOnly_data();
    void silenceCountsListeningTimeOnly();
    void stickyWarnings();
    void alarmsAreEventsNotProblems();
    void historyOutlivesAClearedTable();
    void devicesBounded();
    void statusChangesBounded();
    void olderPacketsTakeTheirPlace();
    void medianFollowsEveryPacket_data();
    void medianFollowsEveryPacket();
};

// Each row is a status, a device type and the exact set of bits expected. In "08A" the second
// digit 8 gives the low battery, and the third digit, read as hex, holds 8, which is alarm 1.
void TestHealth::warnings_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<unsigned>("bits");
    QTest::newRow("all ok") << QByteArray("000") << QByteArray("12") << unsigned(NoWarning);
    QTest::newRow("low battery and alarm 1") << QByteArray("08A") << QByteArray("05") << unsigned(LowBattery | Alarm);
    QTest::newRow("supervision and tamper") << QByteArray("060") << QByteArray("12") << unsigned(Supervision | Tamper);
    QTest::newRow("alarm 2 alone") << QByteArray("004") << QByteArray("12") << unsigned(Alarm);
    // The two lowest bits of the third digit, 1 and 2, raise nothing. Alarm comes from 4 or 8, as
    // in the rows with "004" and "08A".
    QTest::newRow("external input is no alarm") << QByteArray("003") << QByteArray("12") << unsigned(NoWarning);
    QTest::newRow("key fob button is an event") << QByteArray("016") << QByteArray("01") << unsigned(Alarm);
    QTest::newRow("key fob at rest") << QByteArray("000") << QByteArray("01") << unsigned(NoWarning);
    QTest::newRow("key fob low battery") << QByteArray("080") << QByteArray("01") << unsigned(LowBattery);
    // Read as hex, A would be 8 + 2, low battery and tamper together. A letter is hex in the third
    // digit but counts as 0 in the second.
    QTest::newRow("letter in the second digit reads 0") << QByteArray("0A0") << QByteArray("12") << unsigned(NoWarning);
    QTest::newRow("temperature sensor off its base") << QByteArray("1206C00") << QByteArray("09") << unsigned(Tamper);
    QTest::newRow("temperature sensor on its base") << QByteArray("1006400") << QByteArray("09") << unsigned(NoWarning);
    // With no digits and no type there is nothing to look up, and the answer must still be
    // NoWarning.
    QTest::newRow("empty") << QByteArray() << QByteArray() << unsigned(NoWarning);
}

void TestHealth::warnings()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, type);
    QFETCH(unsigned, bits);
    QCOMPARE(WarningsOf(status, type), bits);
}

void TestHealth::historyAndLevels()
{
    DeviceHealth health;
    // Levels run from -50 to -79 every 30 packets and every third packet is on path 2. As 30 is a
    // multiple of 3, -50 falls on path 2 each time, which leaves -51 as the best level of path 1.
    for (int i = 0; i < 700; ++i)
        health.add("AAAAA", "12", packet(i * 10, -50 - i % 30, i % 3 == 0 ? '2' : '1'));
    const DeviceRecord *d = health.device("AAAAA");
    QVERIFY(d);
    // The packet count goes on past the history's bound: 700 counted, fewer held.
    QCOMPARE(d->packets, 700);
    QCOMPARE(d->history.size(), DeviceHealth::HistoryLimit); // bounded, the newest kept
    QCOMPARE(d->history.last().timeMs, at(6990));
    // Packet 200 is the oldest left, so packets 200 to 699 remain, 500 in all.
    QCOMPARE(d->history.first().timeMs, at(2000));
    QCOMPARE(d->firstHeardMs, T0);
    QCOMPARE(d->lastHeardMs, at(6990));
    QCOMPARE(d->paths[0].best.value(), -51); // -50 came on path 2
    QCOMPARE(d->paths[0].worst.value(), -79);
    // Packet 699 is a multiple of 3 and so on path 2, at -50 - 9 = -59.
    QCOMPARE(d->paths[1].latest.value(), -50 - 699 % 30);
    QCOMPARE(d->medianIntervalMs().value(), 10000);
    QVERIFY(!health.device("BBBBB"));
}

void TestHealth::overdue_data()
{
    QTest::addColumn<QList<int>>("heardAt"); // seconds after T0
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("limitMinutes");
    QTest::addColumn<bool>("overdue");
    // The median gap is 60 s, so the device is overdue 180 s after its last packet. This row stops
    // one second short and the next one lands on the boundary, which already counts as overdue.
    QTest::newRow("within three intervals") << QList<int>{0, 60, 120, 180} << 180 + 179 << 65 << false;
    QTest::newRow("three intervals silent") << QList<int>{0, 60, 120, 180} << 180 + 180 << 65 << true;
    // Two packets give one gap, too few for a median, so the limit of 65 minutes decides: 3600 s
    // of silence is below 3900 s. The next row reaches 3900 s exactly.
    QTest::newRow("two packets: the limit only") << QList<int>{0, 60} << 60 + 3600 << 65 << false;
    QTest::newRow("two packets past the limit") << QList<int>{0, 60} << 60 + 65 * 60 << 65 << true;
    QTest::newRow("a limit changed in the window") << QList<int>{0} << 10 * 60 << 10 << true;
    // The gaps are 10, 10, 580 and 10 s. Their median is 10, so 31 s is too long, while their mean
    // of 152.5 s would have let it pass.
    QTest::newRow("median of uneven intervals") << QList<int>{0, 10, 20, 600, 610} << 610 + 31 << 65 << true;
    // Both receiver paths and the sensor's own repeats are one transmission.
    QTest::newRow("repeats are no interval") << QList<int>{0, 0, 1, 60, 60, 61, 120, 121} << 121 + 179 << 65 << false;
    // Transmissions start at 0, 60 and 120, so the median is 60 s, but the silence is counted from
    // the last repeat at 121. Taking repeats as gaps would shrink the median to a second or less.
    QTest::newRow("repeats, three intervals silent")
        << QList<int>{0, 0, 1, 60, 60, 61, 120, 121} << 121 + 180 << 65 << true;
    // No gap here reaches the repeat window, so there is no median. Three times a gap of 1 s would
    // wrongly make the device overdue after 3 s.
    QTest::newRow("bursts only: the limit only") << QList<int>{0, 0, 1, 1} << 1 + 60 << 65 << false;
}

void TestHealth::overdue()
{
    QFETCH(QList<int>, heardAt);
    QFETCH(int, now);
    QFETCH(int, limitMinutes);
    QFETCH(bool, overdue);
    DeviceHealth health;
    // The cast comes before the multiplication so that the product is worked out in 64 bits.
    health.setOverdueLimitMs(qint64(limitMinutes) * 60 * 1000);
    // Silence is judged only over time known to be listened to, so listening has to cover the span
    // from the first packet up to now.
    health.setListeningAssured(true, T0); // the tool set sniffer mode
    for (int s : heardAt)
        health.add("AAAAA", "12", packet(s));
    QCOMPARE(health.overdue(*health.device("AAAAA"), at(now)), overdue);
}

// Listening: what happens to the tool, in seconds after T0.
struct ListenStep
{
    // Assure and Stop switch listening on and off outright. Record is weaker evidence: one
    // arriving record shows that the tool was listening, and that holds only for a grace period.
    enum Kind { Assure, Stop, Record } kind;
    int at;
};
// Test columns carry their values through Qt's meta-type system, which has to know this list type
// before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(QList<ListenStep>)

void TestHealth::silenceCountsListeningTimeOnly_data()
{
    // The device sends every 10 s from 0 to 30 (median 10 s: overdue after 30 s of listening).
    QTest::addColumn<QList<ListenStep>>("steps");
    QTest::addColumn<int>("now");
    // Held as int, so the enum itself needs no meta-type declaration.
    QTest::addColumn<int>("silence"); // Silence
    using S = ListenStep;
    QTest::newRow("sniffer set by the tool, silent 40 s") << QList<S>{{S::Assure, 0}} << 70 << int(Silence::Overdue);
    QTest::newRow("sniffer set, silent 20 s") << QList<S>{{S::Assure, 0}} << 50 << int(Silence::OnTime);
    // At 90 the device has been quiet for 60 s, but the tool is not listening then. That gives no
    // verdict, which is different from OnTime.
    QTest::newRow("sniffer switched off by the tool: not judged")
        << QList<S>{{S::Assure, 0}, {S::Stop, 31}} << 90 << int(Silence::NotJudged);
    // The records are 40 s and 25 s apart, close enough to join into one listening span. From the
    // last packet at 30 to 70 that makes 40 s of silence.
    QTest::newRow("records of others arriving, none from it")
        << QList<S>{{S::Record, 0}, {S::Record, 40}, {S::Record, 65}} << 70 << int(Silence::Overdue);
    QTest::newRow("records stopped a grace period ago: not judged")
        << QList<S>{{S::Record, 30}} << 30 + 61 << int(Silence::NotJudged);
    // Disconnected from 31 to 300, connected and listening again after.
    QTest::newRow("time away is no silence")
        << QList<S>{{S::Assure, 0}, {S::Stop, 31}, {S::Assure, 300}} << 320 << int(Silence::OnTime);
    // 15 s from 30 to 45 and 16 s from 300 to 316 make 31 s, just over the 30 s allowed. The row
    // before has 1 + 20 = 21 s and stays on time.
    QTest::newRow("silence before and after the gap adds up")
        << QList<S>{{S::Assure, 0}, {S::Stop, 45}, {S::Assure, 300}} << 316 << int(Silence::Overdue);
}

void TestHealth::silenceCountsListeningTimeOnly()
{
    QFETCH(QList<ListenStep>, steps);
    QFETCH(int, now);
    QFETCH(int, silence);
    DeviceHealth health;
    // All packets go in before the first step. Listening time before the last one, at 30, does not
    // count as silence.
    for (int s = 0; s <= 30; s += 10)
        health.add("AAAAA", "12", packet(s));
    for (const ListenStep &step : steps) {
        // A new kind of step needs its own case here, or its rows would pass over it without
        // effect.
        switch (step.kind) {
        case ListenStep::Assure: health.setListeningAssured(true, at(step.at)); break;
        case ListenStep::Stop: health.setListeningAssured(false, at(step.at)); break;
        case ListenStep::Record: health.listenedAt(at(step.at)); break;
        }
    }
    QCOMPARE(int(health.silence(*health.device("AAAAA"), at(now))), silence);
}

void TestHealth::stickyWarnings()
{
    DeviceHealth health;
    health.add("AAAAA", "12", packet(0, -60, '1', "020")); // tamper
    health.add("AAAAA", "12", packet(10, -60, '1', "000"));
    health.add("AAAAA", "12", packet(20, -60, '1', "020"));
    health.add("BBBBB", "12", packet(30, -60, '1', "080")); // low battery
    // Looked up after the four adds. The checks after each later change look the device up again
    // and do not rely on this pointer.
    const DeviceRecord *a = health.device("AAAAA");
    QCOMPARE(a->warningBits(), unsigned(Tamper));
    QCOMPARE(a->warning(Tamper)->firstMs, T0);
    QCOMPARE(a->warning(Tamper)->lastMs, at(20)); // stays after the all-ok packet
    // The first status counts as a change too: 020, 000, 020 make three.
    QCOMPARE(a->statusChanges.size(), 3);
    QCOMPARE(a->statusChanges.at(1).timeMs, at(10));
    QCOMPARE(a->statusChanges.at(1).status, QByteArray("000"));
    // Copied as a number, since the record behind the pointer may be changed by acknowledge.
    const quint64 before = a->revision;
    health.acknowledge("AAAAA");
    QCOMPARE(health.device("AAAAA")->warningBits(), unsigned(NoWarning));
    QVERIFY(health.device("AAAAA")->revision != before); // a view sees the change
    QCOMPARE(health.device("BBBBB")->warningBits(), unsigned(LowBattery));
    // Acknowledging forgets the warning and its times, so the same fault starts a new one: firstMs
    // is 40 s, not T0. Muting it for good would hide a tamper that comes back.
    health.add("AAAAA", "12", packet(40, -60, '1', "020"));
    QCOMPARE(health.device("AAAAA")->warning(Tamper)->firstMs, at(40)); // raised again
    health.acknowledgeAll();
    QCOMPARE(health.device("AAAAA")->warningBits(), unsigned(NoWarning));
    QCOMPARE(health.device("BBBBB")->warningBits(), unsigned(NoWarning));
}

void TestHealth::alarmsAreEventsNotProblems()
{
    DeviceHealth health;
    health.add("AAAAA", "12", packet(0, -60, '1', "008")); // alarm 1: motion seen
    health.add("AAAAA", "12", packet(10, -60, '1', "000"));
    health.add("BBBBB", "01", packet(20, -60, '1', "017")); // key fob: Disarm
    // The alarm bit is masked out of the problems and the tamper bit in the same status has to
    // survive, so a status with an alarm can't be dropped as a whole.
    health.add("CCCCC", "12", packet(30, -60, '1', "028")); // alarm and tamper
    QCOMPARE(health.device("AAAAA")->problemBits(), unsigned(NoWarning));
    // The all-ok packet at 10 s is no event and leaves the time of the last one alone.
    QCOMPARE(health.device("AAAAA")->lastEventMs, T0);
    QCOMPARE(health.device("BBBBB")->problemBits(), unsigned(NoWarning));
    QCOMPARE(health.device("BBBBB")->lastEventMs, at(20));
    QCOMPARE(health.device("CCCCC")->problemBits(), unsigned(Tamper));
}

void TestHealth::historyOutlivesAClearedTable()
{
    // The parser gives a device a new row after "Clear List": its history and
    // warnings go on.
    DeviceHealth health;
    health.add("AAAAA", "12", packet(0, -60, '1', "020"));
    // This packet has the default status "000", so the tamper seen below is the one kept from the
    // first packet.
    health.add("AAAAA", "12", packet(10));
    health.add("AAAAA", "12", packet(20, -70));
    const DeviceRecord *a = health.device("AAAAA");
    QCOMPARE(a->packets, 3);
    QCOMPARE(a->firstHeardMs, T0);
    QCOMPARE(a->warningBits(), unsigned(Tamper));
    QCOMPARE(a->paths[0].best.value(), -60);
    // Only a replay's fresh start forgets.
    const quint64 generation = health.generation();
    // The pointer taken above must not be used after this. The changed generation tells a holder
    // of the old number that the records were started afresh.
    health.clear();
    QVERIFY(!health.device("AAAAA"));
    QVERIFY(health.generation() != generation);
    QVERIFY(!health.listeningAt(at(20)));
}

void TestHealth::devicesBounded()
{
    // A flood of IDs: the device heard longest ago without a warning makes room.
    DeviceHealth health;
    // The oldest device of all: it would be the first to go if age alone decided.
    health.add("WARN0", "12", packet(0, -60, '1', "080"));
    // With WARN0 this makes DeviceLimit + 10 devices, so ten have to go: 100001 to 100010.
    for (int i = 1; i < DeviceHealth::DeviceLimit + 10; ++i)
        health.add(QByteArray::number(100000 + i), "12", packet(i));
    QCOMPARE(health.devices().size(), DeviceHealth::DeviceLimit);
    QVERIFY(health.device("WARN0")); // its warning is kept
    QVERIFY(!health.device("100001"));
    QVERIFY(health.device(QByteArray::number(100000 + DeviceHealth::DeviceLimit + 9)));
}

void TestHealth::statusChangesBounded()
{
    DeviceHealth health;
    // The status flips with each packet, so all 1000 are changes and the bound has to drop the
    // oldest of them.
    for (int i = 0; i < 1000; ++i)
        health.add("AAAAA", "12", packet(i, -60, '1', i % 2 ? "000" : "020"));
    const DeviceRecord *a = health.device("AAAAA");
    QCOMPARE(a->statusChanges.size(), DeviceHealth::StatusChangeLimit);
    QCOMPARE(a->statusChanges.last().timeMs, at(999));
    // Repeated statuses share their bytes.
    health.add("BBBBB", "12", packet(0));
    health.add("BBBBB", "12", packet(1));
    const DeviceRecord *b = health.device("BBBBB");
    // Each call of packet() builds its own byte array, so the two can share data only if the
    // health data reuses the stored one. Comparing the contents would not show that.
    QVERIFY(b->history.at(0).status.isSharedWith(b->history.at(1).status));
}

void TestHealth::olderPacketsTakeTheirPlace()
{
    // Live reception, then a replay of an older log into the same tables.
    DeviceHealth health;
    health.setListeningAssured(true, T0);
    // Live packets at 1000 to 1180 s, followed by older ones at 0 to 180 s. The different level
    // and status tell the two groups apart.
    for (int i = 0; i < 4; ++i)
        health.add("AAAAA", "12", packet(1000 + i * 60, -60));
    for (int i = 0; i < 4; ++i)
        health.add("AAAAA", "12", packet(i * 60, -70, '1', "020"));
    const DeviceRecord *a = health.device("AAAAA");
    QCOMPARE(a->firstHeardMs, at(0));
    QCOMPARE(a->lastHeardMs, at(1180));
    QCOMPARE(a->paths[0].latest.value(), -60); // the newest in time, not the last one fed
    // Equal times are allowed, as both receiver paths can report the same moment.
    for (qsizetype i = 1; i < a->history.size(); ++i)
        QVERIFY(a->history.at(i - 1).timeMs <= a->history.at(i).timeMs);
    // In time order the gaps are six of 60 s and one of 820 s between the two groups. In the order
    // fed, the step from 1180 back to 0 would be negative.
    QCOMPARE(a->medianIntervalMs().value(), 60000);
    QCOMPARE(a->warning(Tamper)->firstMs, at(0));
    QCOMPARE(a->warning(Tamper)->lastMs, at(180));
    QVERIFY(!health.overdue(*a, at(1180 + 179)));
}

void TestHealth::medianFollowsEveryPacket_data()
{
    QTest::addColumn<int>("shortestGapMs");
    QTest::addColumn<int>("longestGapMs");
    QTest::addColumn<int>("outOfOrderPercent");
    QTest::addColumn<int>("floodPackets"); // first, a few milliseconds apart
    QTest::newRow("transmissions with repeats") << 0 << 30000 << 0 << 0;
    // Gaps up to 4.5 s fall on both sides of the repeat window, so packets often change between
    // repeat and new transmission.
    QTest::newRow("gaps about the repeat window") << 0 << 4500 << 0 << 0;
    QTest::newRow("now and then a packet out of order") << 0 << 4500 << 3 << 0;
    QTest::newRow("a flood from one device, then its transmissions") << 0 << 4500 << 0 << 1000;
}

// The median kept up packet by packet is the median of the history as it stands,
// through the history's bound and packets out of order.
void TestHealth::medianFollowsEveryPacket()
{
    QFETCH(int, shortestGapMs);
    QFETCH(int, longestGapMs);
    QFETCH(int, outOfOrderPercent);
    QFETCH(int, floodPackets);
    // Works the median out from scratch, as a reference. A gap runs from the start of one
    // transmission to the start of the next: with packets at 0, 1 and 60 s, the one at 1 s is a
    // repeat and the gap is 60, not 59.
    auto expected = [](const QList<Packet> &history) -> std::optional<qint64> {
        QList<qint64> gaps;
        for (qsizetype i = 1, start = 0; i < history.size(); ++i) {
            if (history[i].timeMs - history[start].timeMs >= DeviceHealth::RepeatWindowMs) {
                gaps << history[i].timeMs - history[start].timeMs;
                start = i;
            }
        }
        // One gap is not enough for a median, the same rule that leaves the two-packet rows of
        // overdue_data to the limit.
        if (gaps.size() < 2)
            return std::nullopt;
        std::sort(gaps.begin(), gaps.end());
        // With an even number of gaps this takes the upper of the middle two: of 10 and 20 it is
        // 20.
        return gaps[gaps.size() / 2];
    };
    // The fixed seed gives the same packets on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    DeviceHealth health;
    qint64 t = T0;
    // Three times the limit pushes the whole flood out of the history again, so removal at the
    // front is tested as well as adding.
    for (int i = 0; i < floodPackets + 3 * DeviceHealth::HistoryLimit; ++i) {
        // The upper bound is excluded, hence the + 1. Flood gaps are 0 to 6 ms.
        t += i < floodPackets ? random.bounded(0, 7) : random.bounded(shortestGapMs, longestGapMs + 1);
        const bool late = int(random.bounded(100)) < outOfOrderPercent;
        // A late packet is stamped up to a minute back while t itself stays put, so the packets
        // after it go on from the true time.
        health.add("AAAAA", "12", Packet{late ? t - random.bounded(60000) : t, -60, '1', "000"});
        // Clearing the warnings now and then must leave the median as it is.
        if (i % 97 == 0)
            health.acknowledge("AAAAA");
        const DeviceRecord *d = health.device("AAAAA");
        // Comparing the optionals also catches a median on one side only. The first mismatch ends
        // the test, with -1 printed for no median.
        if (d->medianIntervalMs() != expected(d->history))
            QFAIL(qPrintable(QStringLiteral("packet %1: %2 against %3")
                                 .arg(i)
                                 .arg(d->medianIntervalMs().value_or(-1))
                                 .arg(expected(d->history).value_or(-1))));
    }
}

// No application object is created: the tests pass in all their times and need no event loop.
QTEST_APPLESS_MAIN(TestHealth)
#include "tst_health.moc"
