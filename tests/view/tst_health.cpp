// What the inspector keeps of each device: bounded history, levels per path,
// median interval, overdue rules and sticky warnings.

#include "DeviceHealth.h"

#include <QTest>

using namespace tavik;

namespace {
// Packet times are seconds added to this fixed moment, so no result here depends on the clock.
const QDateTime T0(QDate(2026, 12, 13), QTime(8, 0, 0));

// The defaults make an all-ok packet at -60 on path 1, so a test spells out just what it varies.
// The path is the character '1' or '2', while DeviceRecord::paths counts from 0.
Packet packet(qint64 secondsAfter, int level = -60, char path = '1', const QByteArray &status = "000")
{
    return Packet{T0.addSecs(secondsAfter), path, level, status};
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
    void stickyWarnings();
};

// The bits are cast to unsigned because QCOMPARE wants both sides of one type. Flags in a digit
// add up: in 08A the 8 is low battery, and A is 8 + 2, alarm 1 and an external input.
void TestHealth::warnings_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<unsigned>("bits");
    QTest::newRow("all ok") << QByteArray("000") << QByteArray("12") << unsigned(NoWarning);
    QTest::newRow("low battery and alarm 1") << QByteArray("08A") << QByteArray("05") << unsigned(LowBattery | Alarm);
    QTest::newRow("supervision and tamper") << QByteArray("060") << QByteArray("12") << unsigned(Supervision | Tamper);
    QTest::newRow("alarm 2 alone") << QByteArray("004") << QByteArray("12") << unsigned(Alarm);
    QTest::newRow("external input is no alarm") << QByteArray("003") << QByteArray("12") << unsigned(NoWarning);
    // The 6 contains the 4 that means alarm 2 in the row of 004, but for type 01 the last two
    // characters are a button code.
    QTest::newRow("key fob buttons are no alarm") << QByteArray("016") << QByteArray("01") << unsigned(NoWarning);
    QTest::newRow("key fob low battery") << QByteArray("080") << QByteArray("01") << unsigned(LowBattery);
    // Read as hex, A would be 8 + 2, low battery and tamper. Letters count in the third digit, not
    // in this one.
    QTest::newRow("letter in the second digit reads 0") << QByteArray("0A0") << QByteArray("12") << unsigned(NoWarning);
    QTest::newRow("temperature sensor off its base") << QByteArray("1206C00") << QByteArray("09") << unsigned(Tamper);
    QTest::newRow("temperature sensor on its base") << QByteArray("1006400") << QByteArray("09") << unsigned(NoWarning);
    QTest::newRow("empty") << QByteArray() << QByteArray() << unsigned(NoWarning);
}

void TestHealth::warnings()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, type);
    QFETCH(unsigned, bits);
    QCOMPARE(WarningsOf(status, type), bits);
}

// 700 packets, 10 s apart, overfill the history. Every third one goes to path 2 while the levels
// run from -50 to -79 and start over, so the two paths end with different extremes.
void TestHealth::historyAndLevels()
{
    DeviceHealth health;
    for (int i = 0; i < 700; ++i)
        health.add("AAAAA", "12", packet(i * 10, -50 - i % 30, i % 3 == 0 ? '2' : '1'));
    const DeviceRecord *d = health.device("AAAAA");
    // QVERIFY leaves the function when it fails, so a null record is not dereferenced below.
    QVERIFY(d);
    QCOMPARE(d->packets, 700);
    QCOMPARE(d->history.size(), DeviceHealth::HistoryLimit); // bounded, the newest kept
    QCOMPARE(d->history.last().time, T0.addSecs(6990));
    // Packet 200 is the oldest one kept, which leaves 500, from 2000 s to 6990 s.
    QCOMPARE(d->history.first().time, T0.addSecs(2000));
    QCOMPARE(d->firstHeard, T0);
    QCOMPARE(d->lastHeard, T0.addSecs(6990));
    QCOMPARE(d->paths[0].best.value(), -51); // -50 came on path 2
    QCOMPARE(d->paths[0].worst.value(), -79);
    // 699 is a multiple of 3, so the last packet came on path 2; 699 % 30 is 9, which makes its
    // level -59.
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
    // The median interval is 60 s, so three of them are 180 s: a silence of 179 s still passes,
    // and 180 s is already overdue.
    QTest::newRow("within three intervals") << QList<int>{0, 60, 120, 180} << 180 + 179 << 65 << false;
    QTest::newRow("three intervals silent") << QList<int>{0, 60, 120, 180} << 180 + 180 << 65 << true;
    // A single interval does not bring in the median rule, which would allow just 180 s. The 65
    // minute limit decides, and the next row shows that reaching it exactly is overdue.
    QTest::newRow("two packets: the limit only") << QList<int>{0, 60} << 60 + 3600 << 65 << false;
    QTest::newRow("two packets past the limit") << QList<int>{0, 60} << 60 + 65 * 60 << 65 << true;
    QTest::newRow("a limit changed in the window") << QList<int>{0} << 10 * 60 << 10 << true;
    // The intervals are 10, 10, 580 and 10 s, so the median is 10 and 31 s of silence is too long.
    // A mean of 152.5 s would have let the one long gap hide it.
    QTest::newRow("median of uneven intervals") << QList<int>{0, 10, 20, 600, 610} << 610 + 31 << 65 << true;
}

void TestHealth::overdue()
{
    QFETCH(QList<int>, heardAt);
    QFETCH(int, now);
    QFETCH(int, limitMinutes);
    QFETCH(bool, overdue);
    DeviceHealth health;
    health.setOverdueLimitMs(qint64(limitMinutes) * 60 * 1000);
    for (int s : heardAt)
        health.add("AAAAA", "12", packet(s));
    QCOMPARE(health.overdue(*health.device("AAAAA"), T0.addSecs(now)), overdue);
}

void TestHealth::stickyWarnings()
{
    DeviceHealth health;
    health.add("AAAAA", "12", packet(0, -60, '1', "020")); // tamper
    health.add("AAAAA", "12", packet(10, -60, '1', "000"));
    health.add("AAAAA", "12", packet(20, -60, '1', "020"));
    health.add("BBBBB", "12", packet(30, -60, '1', "080")); // low battery
    const DeviceRecord *a = health.device("AAAAA");
    // Both tamper packets share one entry, keyed by the warning bit: first stays at 0 s while last
    // moves on to 20 s.
    QCOMPARE(a->warnings.size(), 1);
    QCOMPARE(a->warnings.value(Tamper).first, T0);
    QCOMPARE(a->warnings.value(Tamper).last, T0.addSecs(20)); // stays after the all-ok packet
    health.acknowledge("AAAAA");
    QVERIFY(health.device("AAAAA")->warnings.isEmpty());
    QCOMPARE(health.device("BBBBB")->warnings.size(), 1);
    // Acknowledging drops the entry itself, so this tamper starts a new one instead of taking up
    // the old first time.
    health.add("AAAAA", "12", packet(40, -60, '1', "020"));
    QCOMPARE(health.device("AAAAA")->warnings.value(Tamper).first, T0.addSecs(40)); // raised again
    health.acknowledgeAll();
    QVERIFY(health.device("AAAAA")->warnings.isEmpty());
    QVERIFY(health.device("BBBBB")->warnings.isEmpty());
}

QTEST_APPLESS_MAIN(TestHealth)
#include "tst_health.moc"
