// The sniffer record parser, the device table, the device-list reader and the
// sensor list file.

#include "Basic.h"
#include "DeviceListReader.h"
#include "SensorListFile.h"
#include "SnifferLine.h"
#include "SnifferParser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavik;

namespace {
QList<QByteArray> feed(ModSniffer &s, const QList<QByteArray> &lines, ParseOutcome *last = nullptr)
{
    QList<QByteArray> events;
    for (const QByteArray &line : lines) {
        ParseOutcome o = ParseRepeaterLine(s, line);
        events += o.events;
        if (last)
            *last = o;
    }
    return events;
}
} // namespace

class TestData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void insertAndRepeat();
    void alternatingDevicesKeepTheirRows();
    void messageChangeReportsTheOldMessage();
    void repeatLevels_data();
    void repeatLevels();
    void bothPathsMarked();
    void kinds_data();
    void kinds();
    void lamps();
    void shortLineDoesNoHarm();
    void fullTableTurnsDevicesAway();
    void clearKeepsNumberingResetRestarts();
    void deviceList();
    void deviceListShortAndOverlongReceptions();
    void sensorListRoundTrip();
    void sensorListFailures_data();
    void sensorListFailures();
};

void TestData::insertAndRepeat()
{
    ModSniffer s;
    const QByteArray a = SnifferLine("3F2A1", "s", "0011", "000", "-62", "1").line();
    QCOMPARE(feed(s, {a}), QList<QByteArray>{"3F2A1 1  1 0011 s -62  -62 "});
    QCOMPARE(s.Devices.FindDeviceRow("3F2A1"), 1);
    QCOMPARE(feed(s, {a, a}), QList<QByteArray>{});
    QCOMPARE(s.Devices.cell(1, PacketCount), QByteArray("3"));
    QCOMPARE(s.Devices.cell(1, StatusCode), QByteArray("000"));
    QCOMPARE(s.Devices.cell(1, DeviceType), QByteArray("12"));
    QCOMPARE(s.Devices.NextRow(), 1);
}

void TestData::alternatingDevicesKeepTheirRows()
{
    ModSniffer s;
    const QByteArray a = SnifferLine("AAAAA").line(), b = SnifferLine("BBBBB").line();
    QCOMPARE(feed(s, {a, b, a, b, a}).size(), 2);
    QCOMPARE(s.Devices.FindDeviceRow("AAAAA"), 1);
    QCOMPARE(s.Devices.FindDeviceRow("BBBBB"), 2);
    QCOMPARE(s.Devices.cell(1, PacketCount), QByteArray("3"));
    QCOMPARE(s.Devices.cell(2, PacketCount), QByteArray("2"));
}

void TestData::messageChangeReportsTheOldMessage()
{
    ModSniffer s;
    feed(s, {SnifferLine("12345", "s", "0001", "000", "-70").line(), SnifferLine("12345", "s", "0001", "000", "-75").line(),
             SnifferLine("12345", "s", "0001", "000", "-65").line()});
    const QList<QByteArray> events = feed(s, {SnifferLine("12345", "e", "0002", "010", "-50", "2").line()});
    QCOMPARE(events, QList<QByteArray>{"12345 1  3 0001 s -75 -65 -70 "});
    QCOMPARE(s.Devices.cell(1, Message), QByteArray("0002"));
    QCOMPARE(s.Devices.cell(1, PacketCount), QByteArray("1"));
    QCOMPARE(s.Devices.cell(1, Rssi1High), QByteArray("0"));
    QCOMPARE(s.Devices.cell(1, Rssi2High), QByteArray("0"));
    QCOMPARE(s.Devices.cell(1, Rssi1Low), QByteArray("-50"));
    QCOMPARE(s.Devices.cell(1, Path1Mark), QByteArray("1"));
    QCOMPARE(s.Devices.cell(1, Path2Mark), QByteArray("2"));
    QCOMPARE(s.Devices.cell(1, StatusCode), QByteArray("010"));
}

void TestData::repeatLevels_data()
{
    QTest::addColumn<QByteArray>("level");
    QTest::addColumn<QByteArray>("low");
    QTest::addColumn<QByteArray>("high");
    QTest::newRow("weaker lowers the low level") << QByteArray("-80") << QByteArray("-80") << QByteArray();
    QTest::newRow("stronger sets the high level") << QByteArray("-50") << QByteArray("-60") << QByteArray("-50");
    QTest::newRow("equal changes neither") << QByteArray("-60") << QByteArray("-60") << QByteArray();
}

void TestData::repeatLevels()
{
    QFETCH(QByteArray, level);
    QFETCH(QByteArray, low);
    QFETCH(QByteArray, high);
    ModSniffer s;
    feed(s, {SnifferLine("ABCDE").line(), SnifferLine("ABCDE", "s", "0000", "000", level).line()});
    QCOMPARE(s.Devices.cell(1, Rssi1Low), low);
    QCOMPARE(s.Devices.cell(1, Rssi1High), high);
    QCOMPARE(s.Devices.cell(1, Rssi2Low), QByteArray("-60"));
}

void TestData::bothPathsMarked()
{
    ModSniffer s;
    feed(s, {SnifferLine("ABCDE", "s", "0000", "000", "-60", "1").line(),
             SnifferLine("ABCDE", "s", "0000", "000", "-40", "2").line()});
    QCOMPARE(s.Devices.cell(1, Path1Mark), QByteArray("1"));
    QCOMPARE(s.Devices.cell(1, Path2Mark), QByteArray("2"));
    QCOMPARE(s.Devices.cell(1, Rssi2High), QByteArray("-40"));
    QCOMPARE(s.Devices.cell(1, Rssi1High), QByteArray());
}

void TestData::kinds_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("supervision") << QByteArray("s") << QByteArray("0A0B") << QByteArray("104");
    QTest::newRow("event") << QByteArray("e") << QByteArray("0A0B") << QByteArray("104");
    QTest::newRow("learn") << QByteArray("l") << QByteArray("learn") << QByteArray();
    QTest::newRow("long status form") << QByteArray("u") << QByteArray("0A0B") << QByteArray("1041A2B");
    QTest::newRow("unknown kind") << QByteArray("x") << QByteArray() << QByteArray();
}

void TestData::kinds()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, status);
    ModSniffer s;
    feed(s, {SnifferLine("ABCDE", kind, "0A0B", kind == "u" ? "1041A2B" : "104").line()});
    QCOMPARE(s.Devices.cell(1, Message), message);
    QCOMPARE(s.Devices.cell(1, StatusCode), status);
}

void TestData::lamps()
{
    ModSniffer s;
    ParseOutcome o;
    feed(s, {SnifferLine("AAAAA").jam().atten().line()}, &o);
    QVERIFY(o.lamps);
    QCOMPARE(o.lamps->jamming, Colour::Red);
    QCOMPARE(o.lamps->attenuation, Colour::Red);
    feed(s, {SnifferLine("BBBBB").line()}, &o);
    QCOMPARE(o.lamps->jamming, Colour::LightGrey);
    QCOMPARE(o.lamps->attenuation, Colour::LightGrey);
    // A repeat shows the flags stored with the current message.
    feed(s, {SnifferLine("AAAAA").line()}, &o);
    QCOMPARE(o.lamps->jamming, Colour::Red);
}

void TestData::shortLineDoesNoHarm()
{
    ModSniffer s;
    const QList<QByteArray> junk = {"\r\n", "ok\r\n", QByteArray(200, '\xff'), QByteArray("\0\0\0", 3)};
    feed(s, junk);
    feed(s, {SnifferLine("ABCDE").line()});
    QCOMPARE(s.Devices.cell(s.Devices.FindDeviceRow("ABCDE"), DeviceId), QByteArray("ABCDE"));
}

void TestData::fullTableTurnsDevicesAway()
{
    ModSniffer s;
    for (int i = 0; i < DeviceTable::Capacity; ++i)
        feed(s, {SnifferLine(QByteArray::number(0x10000 + i, 16).toUpper()).line()});
    QCOMPARE(s.Devices.deviceCount(), 1000);
    QCOMPARE(s.Devices.NextRow(), 1000);
    const QByteArray extra = SnifferLine("ZZZZZ").line();
    QCOMPARE(feed(s, {extra, extra}), QList<QByteArray>{"Device table full: ZZZZZ not stored"});
    // Known devices go on being counted.
    feed(s, {SnifferLine("10000").line()});
    QCOMPARE(s.Devices.cell(1, PacketCount), QByteArray("2"));
}

void TestData::clearKeepsNumberingResetRestarts()
{
    ModSniffer s;
    feed(s, {SnifferLine("AAAAA").line(), SnifferLine("BBBBB").line()});
    s.Devices.ClearDeviceTable();
    QCOMPARE(s.Devices.FindDeviceRow("AAAAA"), 0);
    QVERIFY(s.Devices.cell(1, DeviceId).isEmpty());
    feed(s, {SnifferLine("CCCCC").line()});
    QCOMPARE(s.Devices.FindDeviceRow("CCCCC"), 3);
    s.Devices.ResetDeviceTable();
    feed(s, {SnifferLine("DDDDD").line()});
    QCOMPARE(s.Devices.FindDeviceRow("DDDDD"), 1);

    // Clearing over and over never runs the numbering out of rows.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 600; ++i)
            feed(s, {SnifferLine(QByteArray::number(0x20000 + i, 16)).line()});
        s.Devices.ClearDeviceTable();
    }
    feed(s, {SnifferLine("EEEEE").line()});
    QVERIFY(s.Devices.FindDeviceRow("EEEEE") > 0);
}

void TestData::deviceList()
{
    ModSniffer s;
    s.Zones.ZoneID[20] = "KEEP1";
    StartDeviceListReception(s);
    auto record = [](int first) {
        QByteArray line(80, ' ');
        line.replace(0, 2, "id");
        for (int k = 0; k < 4; ++k) {
            line.replace(4 + 20 * k, 5, QByteArray::number(0xA0000 + first + k, 16).toUpper());
            line.replace(14 + 20 * k, 2, QByteArray::number(10 + k));
        }
        return line + "\r\n";
    };
    const QList<QByteArray> lines = {record(0), "C id none\r\n", record(4), "ID IGNORED\r\n", record(8),
                                     SnifferLine("SNIFF").line(), "end: none\r\n", record(100)};
    const QList<QByteArray> events = feed(s, lines);
    QCOMPARE(events.size(), 1); // only the record after "none", read as a sniffer line
    QCOMPARE(s.Zones.ZoneID[0], QByteArray("A0000"));
    QCOMPARE(s.Zones.ZoneLabel[0], QByteArray("A0000"));
    QCOMPARE(s.Zones.ZoneCode[3], QByteArray("13"));
    QCOMPARE(s.Zones.ZoneID[11], QByteArray("A000B"));
    QCOMPARE(s.Zones.ZoneID[20], QByteArray("KEEP1"));
    QCOMPARE(s.DeviceDisplayMode, False);
    QCOMPARE(s.ZoneLineCount, qint16(3));
    QCOMPARE(s.Devices.deviceCount(), 1); // the record after "none" is a sniffer line again
    EndDeviceListReception(s);
    QCOMPARE(s.ZoneLineCount, qint16(0));
}

void TestData::deviceListShortAndOverlongReceptions()
{
    ModSniffer s;
    StartDeviceListReception(s);
    // 40 characters: zones 0 and 1 only.
    QByteArray shortLine(40, ' ');
    shortLine.replace(0, 2, "id").replace(4, 5, "ABCDE").replace(14, 2, "12").replace(24, 5, "FGHIJ").replace(34, 2, "34");
    feed(s, {shortLine});
    QCOMPARE(s.Zones.ZoneID[1], QByteArray("FGHIJ"));
    QCOMPARE(s.Zones.ZoneCode[1], QByteArray("34"));
    QVERIFY(s.Zones.ZoneID[2].isEmpty());
    // Twenty record lines: entries 0 to 48 filled, nothing else touched, no crash.
    for (int i = 0; i < 20; ++i)
        feed(s, {"id  " + QByteArray::number(10000 + i) + QByteArray(70, ' ')});
    QCOMPARE(s.Zones.ZoneID[48], QByteArray("10011"));
    QCOMPARE(s.DeviceDisplayMode, True);
}

void TestData::sensorListRoundTrip()
{
    QTemporaryDir dir;
    ZoneTable zones;
    for (int i = 0; i < ZoneTable::Entries; ++i) {
        zones.ZoneID[i] = i % 3 ? QByteArray::number(0x10000 + i, 16) : QByteArray();
        zones.ZoneLabel[i] = "Zone, \"" + QByteArray::number(i);
    }
    zones.ZoneLabel[5] = "Kitchen, door";
    QVERIFY(SaveSensorList(dir.path(), zones));
    QFile file(QDir(dir.path()).filePath(SensorListFileName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count("\r\n"), 98);
    QVERIFY(bytes.startsWith("\"\"\r\n\"Zone, "));

    ZoneTable loaded;
    const FileResult r = LoadSensorList(dir.path(), loaded);
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(loaded.ZoneID, zones.ZoneID);
    QCOMPARE(loaded.ZoneLabel[5], QByteArray("Kitchen, door"));
}

void TestData::sensorListFailures_data()
{
    QTest::addColumn<QByteArray>("content"); // "-": no file
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("zone0");
    QTest::newRow("missing file") << QByteArray("-") << "The file does not exist." << QByteArray("OLD");
    QTest::newRow("short file") << QByteArray("\"NEW01\"\r\n\"Hall\"\r\n") << "The file holds 2 of the 98 values expected."
                                << QByteArray("NEW01");
    QTest::newRow("50 MB without a separator") << QByteArray(50 * 1024 * 1024, 'A') << "The file holds 1 of the 98 values expected."
                                               << QByteArray(4096, 'A');
    QTest::newRow("empty file") << QByteArray() << "The file holds 0 of the 98 values expected." << QByteArray("OLD");
    QTest::newRow("binary junk") << QByteArray("\x00\x01\x02", 3) << "The file holds 1 of the 98 values expected."
                                 << QByteArray("\x00\x01\x02", 3);
}

void TestData::sensorListFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(QByteArray, zone0);
    QTemporaryDir dir;
    if (content != "-") {
        QFile file(QDir(dir.path()).filePath(SensorListFileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ZoneTable zones;
    zones.ZoneID[0] = "OLD";
    zones.ZoneID[1] = "KEPT";
    const FileResult r = LoadSensorList(dir.path(), zones);
    QVERIFY(!r.ok);
    QCOMPARE(r.reason, reason);
    QCOMPARE(zones.ZoneID[0], zone0);
    QCOMPARE(zones.ZoneID[1], QByteArray("KEPT"));
}

QTEST_APPLESS_MAIN(TestData)
#include "tst_data.moc"
