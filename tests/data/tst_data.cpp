// The sniffer record parser, the device table, the device-list reader and the
// sensor list file.

#include "common/Basic.h"
#include "data/DeviceListReader.h"
#include "data/SensorListFile.h"
#include "data/SnifferParser.h"
#include "state/ModSniffer.h"
#include "support/SnifferLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tavik;

namespace {
// Runs the lines through the parser in order and joins the events of all of them. The caller owns
// the sniffer state, so a later call carries on from the rows an earlier one left. If last is
// given it ends up with the outcome of the final line; with an empty list it is not touched.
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

// Qt Test runs each private slot as a test. A slot ending in _data is instead called before the
// test it is named after, which then runs once per row it adds. The tests build their own tables
// and directories, so no state passes from one to the next and their order does not matter.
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
    void notRecords_data();
    void notRecords();
    void fullTableTurnsDevicesAway();
    void clearKeepsNumberingResetRestarts();
    void revisionMarksEveryWrite();
    void deviceList();
    void deviceListShortAndOverlongReceptions();
    void sensorListRoundTrip_data();
    void sensorListRoundTrip();
    void sensorListRefusedOnSave_data();
    void sensorListRefusedOnSave();
    void sensorListEncodings_data();
    void sensorListEncodings();
    void sensorListRefusedOnLoad_data();
    void sensorListRefusedOnLoad();
};

void TestData::insertAndRepeat()
{
    ModSniffer s;
    const QByteArray a = SnifferLine("3F2A1", "s", "0011", "000", "-62", "1").line();
    // A new device is reported at once, with its own fresh row. The text holds the ID, the two
    // path marks, the packet count, message and kind, then low and high level for path 1 and for
    // path 2. Doubled or trailing blanks are empty cells: here path 2 has no mark and neither path
    // has a high level yet. The first level, -62, is the low level of both paths.
    QCOMPARE(feed(s, {a}), QList<QByteArray>{"3F2A1 1  1 0011 s -62  -62 "});
    QCOMPARE(s.Devices.FindDeviceRow("3F2A1"), 1);
    // An unchanged message is counted without an event: one packet from the insert and two repeats
    // give the count of 3 checked next.
    QCOMPARE(feed(s, {a, a}), QList<QByteArray>{});
    QCOMPARE(s.Devices.cell(1, PacketCount), QByteArray("3"));
    QCOMPARE(s.Devices.cell(1, StatusCode), QByteArray("000"));
    QCOMPARE(s.Devices.cell(1, DeviceType), QByteArray("12"));
    // NextRow gives the last row handed out, not the one after it: 1 with one device stored, 0 for
    // an empty table.
    QCOMPARE(s.Devices.NextRow(), 1);
}

void TestData::alternatingDevicesKeepTheirRows()
{
    ModSniffer s;
    const QByteArray a = SnifferLine("AAAAA").line(), b = SnifferLine("BBBBB").line();
    // Five lines from two devices give two events, one per insert. Coming back to a device after
    // another one was heard must find its row again, not add a new one.
    QCOMPARE(feed(s, {a, b, a, b, a}).size(), 2);
    QCOMPARE(s.Devices.FindDeviceRow("AAAAA"), 1);
    QCOMPARE(s.Devices.FindDeviceRow("BBBBB"), 2);
    QCOMPARE(s.Devices.cell(1, PacketCount), QByteArray("3"));
    QCOMPARE(s.Devices.cell(2, PacketCount), QByteArray("2"));
}

void TestData::messageChangeReportsTheOldMessage()
{
    ModSniffer s;
    // Three packets with the same message build up the old row: the first sets both lows to -70,
    // then -75 lowers the path 1 low and -65 becomes its high.
    feed(s, {SnifferLine("12345", "s", "0001", "000", "-70").line(),
             SnifferLine("12345", "s", "0001", "000", "-75").line(),
             SnifferLine("12345", "s", "0001", "000", "-65").line()});
    const QList<QByteArray> events = feed(s, {SnifferLine("12345", "e", "0002", "010", "-50", "2").line()});
    // The event has to be made before the row is overwritten, since it describes the message that
    // has ended: 3 packets, path 1 from -75 to -65, path 2 still at the first level of -70 with no
    // high.
    QCOMPARE(events, QList<QByteArray>{"12345 1  3 0001 s -75 -65 -70 "});
    QCOMPARE(s.Devices.cell(1, Message), QByteArray("0002"));
    // The new message starts its own count at 1, and its level of -50 replaces the old low even
    // though -50 is stronger than -75.
    QCOMPARE(s.Devices.cell(1, PacketCount), QByteArray("1"));
    // After a message change the highs read "0", whereas on a newly inserted row they are empty.
    // Code that tests for a missing high level has to allow for both.
    QCOMPARE(s.Devices.cell(1, Rssi1High), QByteArray("0"));
    QCOMPARE(s.Devices.cell(1, Rssi2High), QByteArray("0"));
    QCOMPARE(s.Devices.cell(1, Rssi1Low), QByteArray("-50"));
    // Path marks outlive a message change: the mark for path 1 comes from the earlier packets, the
    // one for path 2 from this one.
    QCOMPARE(s.Devices.cell(1, Path1Mark), QByteArray("1"));
    QCOMPARE(s.Devices.cell(1, Path2Mark), QByteArray("2"));
    QCOMPARE(s.Devices.cell(1, StatusCode), QByteArray("010"));
}

// The first packet has the default level of -60, and each row gives the level of the repeat that
// follows. Levels are negative, so weaker means a smaller number: -80 moves the low from -60 to
// -80, and -50 leaves the low alone and fills the high.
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
    // The repeat came in on path 1, so path 2 keeps the -60 that the insert gave to both.
    QCOMPARE(s.Devices.cell(1, Rssi2Low), QByteArray("-60"));
}

void TestData::bothPathsMarked()
{
    ModSniffer s;
    feed(s, {SnifferLine("ABCDE", "s", "0000", "000", "-60", "1").line(),
             SnifferLine("ABCDE", "s", "0000", "000", "-40", "2").line()});
    QCOMPARE(s.Devices.cell(1, Path1Mark), QByteArray("1"));
    QCOMPARE(s.Devices.cell(1, Path2Mark), QByteArray("2"));
    // The second packet, at -40 on path 2, is compared with the -60 stored for path 2 at the
    // insert and becomes its high. The high of path 1 must stay empty, so a level counts for the
    // path it arrived on.
    QCOMPARE(s.Devices.cell(1, Rssi2High), QByteArray("-40"));
    QCOMPARE(s.Devices.cell(1, Rssi1High), QByteArray());
}

// The message and status columns are what the table should hold, not what is sent. The line
// carries message 0A0B in each case, yet a learn record stores the word "learn" with no status,
// and an unknown kind still gets a row but with both cells empty.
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
    // Kind u has a longer status field, so its line is built with seven characters, and all seven
    // must reach the table.
    feed(s, {SnifferLine("ABCDE", kind, "0A0B", kind == "u" ? "1041A2B" : "104").line()});
    QCOMPARE(s.Devices.cell(1, Message), message);
    QCOMPARE(s.Devices.cell(1, StatusCode), status);
}

void TestData::lamps()
{
    ModSniffer s;
    ParseOutcome o;
    feed(s, {SnifferLine("AAAAA").jam().atten().line()}, &o);
    // The lamps are optional and are read through below, so this check has to come first; a
    // failing QVERIFY leaves the test function.
    QVERIFY(o.lamps);
    QCOMPARE(o.lamps->jamming, Colour::Red);
    QCOMPARE(o.lamps->attenuation, Colour::Red);
    // The outcome is replaced as a whole by each call, so these lamps belong to BBBBB alone. A
    // record without flags switches both back to grey and does not leave the red of the device
    // before it.
    feed(s, {SnifferLine("BBBBB").line()}, &o);
    QCOMPARE(o.lamps->jamming, Colour::LightGrey);
    QCOMPARE(o.lamps->attenuation, Colour::LightGrey);
    // A repeat shows the flags stored with the current message.
    feed(s, {SnifferLine("AAAAA").line()}, &o);
    QCOMPARE(o.lamps->jamming, Colour::Red);
}

void TestData::notRecords_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("blank line") << QByteArray("\r\n");
    QTest::newRow("short reply") << QByteArray("OK\r\n");
    // The length is given because a QByteArray made from a plain literal would stop at the first
    // NUL and be empty.
    QTest::newRow("NUL bytes") << QByteArray("\0\0\0\r\n", 5);
    // The ID takes the last 5 of the first 34 characters. Cutting at 32 leaves three of them, and
    // the line end brings the length back to 34, so a bare length check would take the CR and LF
    // for the end of an ID.
    QTest::newRow("ends inside the ID column") << SnifferLine("ABCDE").text.left(32) + "\r\n";
    QTest::newRow("blank ID field") << SnifferLine("     ").line();
    QTest::newRow("ID with leading blanks") << SnifferLine("   05").line();
    QTest::newRow("ID with a trailing blank") << SnifferLine("5A5A ").line();
    QTest::newRow("ID with a tab") << SnifferLine("AB\tDE").line();
    // Dropping the first 40 characters takes the real ID away, and what slides into its column
    // must not be stored as a device.
    QTest::newRow("fragment of a cut line") << SnifferLine("ABCDE").text.mid(40) + "\r\n";
}

void TestData::notRecords()
{
    QFETCH(QByteArray, line);
    ModSniffer s;
    ParseOutcome o;
    QVERIFY(feed(s, {line}, &o).isEmpty());
    // A line that is no record gives no lamp state at all, which differs from grey lamps: grey
    // means that a record came without the flags.
    QVERIFY(!o.lamps);
    QCOMPARE(s.Devices.deviceCount(), 0);
    QCOMPARE(s.Devices.NextRow(), 0);
    // The next record is stored as usual, in the first row.
    QCOMPARE(feed(s, {SnifferLine("ABCDE").line()}).size(), 1);
    QCOMPARE(s.Devices.FindDeviceRow("ABCDE"), 1);
    // The 34 characters up to the end of the ID column are enough.
    QCOMPARE(feed(s, {SnifferLine("FGHIJ").text.left(34)}).size(), 1);
}

void TestData::fullTableTurnsDevicesAway()
{
    ModSniffer s;
    // The IDs run from 10000 to 103E7 in hexadecimal, all different and five characters long, so
    // each takes a row of its own and the last one fills row 1000.
    for (int i = 0; i < DeviceTable::Capacity; ++i)
        feed(s, {SnifferLine(QByteArray::number(0x10000 + i, 16).toUpper()).line()});
    QCOMPARE(s.Devices.deviceCount(), 1000);
    QCOMPARE(s.Devices.NextRow(), 1000);
    const QByteArray extra = SnifferLine("ZZZZZ").line();
    // Two packets from the same unknown device give one notice, so a device that keeps sending
    // does not flood the event list. ZZZZZ is not hexadecimal and cannot match a stored ID.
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
    // Row 0 means not found; real rows start at 1.
    QCOMPARE(s.Devices.FindDeviceRow("AAAAA"), 0);
    QVERIFY(s.Devices.cell(1, DeviceId).isEmpty());
    feed(s, {SnifferLine("CCCCC").line()});
    // Clearing empties rows 1 and 2 but does not hand them out again, so the next device gets row
    // 3. Resetting also starts the numbering over, as the next check shows.
    QCOMPARE(s.Devices.FindDeviceRow("CCCCC"), 3);
    s.Devices.ResetDeviceTable();
    feed(s, {SnifferLine("DDDDD").line()});
    QCOMPARE(s.Devices.FindDeviceRow("DDDDD"), 1);

    // Clearing over and over never runs the numbering out of rows.
    for (int round = 0; round < 3; ++round) {
        // DDDDD holds row 1, so the first round ends at row 601 and the second would need 1201 of
        // the 1000 rows. The table has to reuse cleared rows at that point, though never more than
        // 600 devices are stored in a round.
        for (int i = 0; i < 600; ++i)
            feed(s, {SnifferLine(QByteArray::number(0x20000 + i, 16)).line()});
        s.Devices.ClearDeviceTable();
    }
    feed(s, {SnifferLine("EEEEE").line()});
    QVERIFY(s.Devices.FindDeviceRow("EEEEE") > 0);
}

// What a view keeps of a row is good while the row's revision stands.
void TestData::revisionMarksEveryWrite()
{
    ModSniffer s, other;
    feed(s, {SnifferLine("AAAAA").line(), SnifferLine("BBBBB").line()});
    feed(other, {SnifferLine("AAAAA").line()});
    const quint64 a = s.Devices.revision(1), b = s.Devices.revision(2);
    // Revisions differ between rows as well as over time, and 0 is not used for a written row.
    QVERIFY(a != 0 && b != 0 && a != b);
    QVERIFY(other.Devices.revision(1) != a); // the same row of the same device in another table
    QCOMPARE(s.Devices.cell(1, PacketCount), QByteArray("1"));
    QCOMPARE(s.Devices.revision(1), a);                                // read, not written
    feed(s, {SnifferLine("AAAAA", "s", "0000", "000", "-70").line()}); // a repeat, written in place
    QVERIFY(s.Devices.revision(1) != a);
    QCOMPARE(s.Devices.revision(2), b);

    const quint64 beforeClear = s.Devices.revision(2);
    s.Devices.ClearDeviceTable();
    // Emptying a row is a write too; otherwise a view would go on showing the device that was
    // cleared.
    QVERIFY(s.Devices.revision(2) != beforeClear);

    // Rows moved down when the numbering runs out are new rows where they land.
    s.Devices.ResetDeviceTable();
    // This sets up a full numbering with free rows below: 600 devices take rows 1 to 600 and are
    // cleared, then 400 more take rows 601 to 1000. The next new device forces the move, which
    // brings 30000 from row 601 down to row 1.
    for (int i = 0; i < 600; ++i)
        feed(s, {SnifferLine(QByteArray::number(0x20000 + i, 16)).line()});
    s.Devices.ClearDeviceTable();
    for (int i = 0; i < 400; ++i)
        feed(s, {SnifferLine(QByteArray::number(0x30000 + i, 16)).line()});
    QCOMPARE(s.Devices.FindDeviceRow("30000"), 601);
    // Taken while row 1 is still cleared, so that the comparison below catches a move that fills
    // the row without giving it a new revision.
    const quint64 empty = s.Devices.revision(1);
    feed(s, {SnifferLine("3FFFF").line()});
    QCOMPARE(s.Devices.FindDeviceRow("30000"), 1);
    QVERIFY(s.Devices.revision(1) != empty);
}

void TestData::deviceList()
{
    ModSniffer s;
    // Zone 20 lies beyond the twelve entries the three records fill, so it shows that a reception
    // overwrites what it gets and does not clear the rest.
    s.Zones.ZoneID[20] = "KEEP1";
    StartDeviceListReception(s.Reception);
    // Builds an 80-character line of four zones, 20 characters each: a five-character ID at 4 +
    // 20k and a two-digit code at 14 + 20k. The replacements are as long as what they replace, so
    // the columns stay put. record(4) holds A0004 to A0007 with codes 10 to 13.
    auto record = [](int first) {
        QByteArray line(80, ' ');
        line.replace(0, 2, "id");
        for (int k = 0; k < 4; ++k) {
            line.replace(4 + 20 * k, 5, QByteArray::number(0xA0000 + first + k, 16).toUpper());
            line.replace(14 + 20 * k, 2, QByteArray::number(10 + k));
        }
        return line + "\r\n";
    };
    // Lines between the records must neither be stored nor take up zones: record(8) lands in
    // entries 8 to 11 only if it is the third line counted. "C id none" must not end the
    // reception, though it holds the same word as "end: none", which does. The sniffer line in
    // between is not added to the device table.
    const QList<QByteArray> lines = {record(0),        "C id none\r\n", record(4),
                                     "ID IGNORED\r\n", record(8),       SnifferLine("SNIFF").line(),
                                     "end: none\r\n",  record(100)};
    const QList<QByteArray> events = feed(s, lines);
    // That last record has IDs at 4, 24, 44 and 64, so the sniffer ID column, 29 to 33, falls into
    // the blanks after the second one.
    QVERIFY(events.isEmpty()); // the record after "none" has no ID where a sniffer line has it
    QCOMPARE(s.Zones.ZoneID[0], QByteArray("A0000"));
    // The reception also fills the label, with the ID itself.
    QCOMPARE(s.Zones.ZoneLabel[0], QStringLiteral("A0000"));
    QCOMPARE(s.Zones.ZoneCode[3], QByteArray("13"));
    QCOMPARE(s.Zones.ZoneID[11], QByteArray("A000B"));
    QCOMPARE(s.Zones.ZoneID[20], QByteArray("KEEP1"));
    QCOMPARE(s.Reception.DeviceDisplayMode, False);
    // The closing line switches the mode off but leaves the count at 3; it goes back to 0 in
    // EndDeviceListReception.
    QCOMPARE(s.Reception.ZoneLineCount, qint16(3));
    QCOMPARE(s.Devices.deviceCount(), 0);
    EndDeviceListReception(s.Reception);
    QCOMPARE(s.Reception.ZoneLineCount, qint16(0));
}

void TestData::deviceListShortAndOverlongReceptions()
{
    ModSniffer s;
    StartDeviceListReception(s.Reception);
    // 40 characters: zones 0 and 1 only.
    QByteArray shortLine(40, ' ');
    // The second zone ends at column 35, within the 40 characters, while a third would start its
    // ID at 44, past the end, and must be left empty.
    shortLine.replace(0, 2, "id")
        .replace(4, 5, "ABCDE")
        .replace(14, 2, "12")
        .replace(24, 5, "FGHIJ")
        .replace(34, 2, "34");
    feed(s, {shortLine});
    QCOMPARE(s.Zones.ZoneID[1], QByteArray("FGHIJ"));
    QCOMPARE(s.Zones.ZoneCode[1], QByteArray("34"));
    QVERIFY(s.Zones.ZoneID[2].isEmpty());
    // Twenty record lines: entries 0 to 48 filled, nothing else touched, no crash.
    for (int i = 0; i < 20; ++i)
        feed(s, {"id  " + QByteArray::number(10000 + i) + QByteArray(70, ' ')});
    QCOMPARE(s.Zones.ZoneID[48], QByteArray("10011"));
    QCOMPARE(s.Reception.DeviceDisplayMode, True);
}

namespace {
// Writes the file layout by hand, one quoted value per line, so that the load tests do not depend
// on SaveSensorList. Nothing is escaped.
QByteArray sensorFile(const QList<QByteArray> &values)
{
    QByteArray bytes;
    for (const QByteArray &v : values)
        bytes += '"' + v + "\"\r\n";
    return bytes;
}
// Gives n distinct values, V0 onwards. In a file they alternate between ID and label, so zone z
// takes values 2z and 2z + 1, and the 49 zones need 98.
QList<QByteArray> values(int n, const QByteArray &prefix = "V")
{
    QList<QByteArray> list;
    for (int i = 0; i < n; ++i)
        list.append(prefix + QByteArray::number(i));
    return list;
}
// Returns a marker text on failure, so that a file that cannot be opened is not mistaken for an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

void TestData::sensorListRoundTrip_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("fileStart"); // the file's first bytes
    QTest::newRow("empty table") << QString() << QByteArray() << QByteArray("\"\"\r\n\"\"\r\n");
    QTest::newRow("comma in a label") << QStringLiteral("Kitchen, door") << QByteArray("AB12C")
                                      << QByteArray("\"AB12C\"\r\n\"Kitchen, door\"\r\n");
    QTest::newRow("comma in an ID from the repeater")
        << QStringLiteral("x") << QByteArray("AB,2C") << QByteArray("\"AB,2C\"\r\n\"x\"\r\n");
    // The literal is split after \xfc because a hexadecimal escape takes in every hex digit that
    // follows, and the c of "che" is one. The euro sign is the byte 80 in this code page.
    QTest::newRow("code page 1252 when it fits") << QStringLiteral("K\u00fcche \u20ac") << QByteArray("AB12C")
                                                 << QByteArray("\"AB12C\"\r\n\"K\xfc"
                                                               "che \x80\"\r\n");
    // Cyrillic letters have no place in code page 1252, so the whole file changes to UTF-8, and
    // the mark in front tells the reader.
    QTest::newRow("UTF-8 with a mark otherwise")
        << QStringLiteral("\u0417\u0430\u043b") << QByteArray("AB12C")
        << QByteArray("\xEF\xBB\xBF\"AB12C\"\r\n\"\xD0\x97\xD0\xB0\xD0\xBB\"\r\n");
    QTest::newRow("blanks inside the quotes")
        << QStringLiteral("  Hall  ") << QByteArray(" AB ") << QByteArray("\" AB \"\r\n\"  Hall  \"\r\n");
}

void TestData::sensorListRoundTrip()
{
    QFETCH(QString, label);
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, fileStart);
    QTemporaryDir dir;
    ZoneTable zones;
    zones.ZoneID[0] = id;
    zones.ZoneLabel[0] = label;
    // Filling the last zone as well shows that the values stay in step through all the empty zones
    // between.
    zones.ZoneID[48] = "LAST1";
    zones.ZoneLabel[48] = QStringLiteral("Last");
    const FileResult saved = SaveSensorList(dir.path(), zones);
    QVERIFY2(saved.ok, qPrintable(saved.reason));
    const QByteArray bytes = readAll(QDir(dir.path()).filePath(SensorListFileName));
    QVERIFY2(bytes.startsWith(fileStart), bytes.left(40).constData());
    // Two values for each of 49 zones, one per line; empty zones are written too, since the place
    // in the file is what tells the zone.
    QCOMPARE(bytes.count("\r\n"), 98);

    ZoneTable loaded;
    // Zone 5 is empty in the file, so a load has to wipe this entry; unlike a device list
    // reception, it replaces the IDs and labels of all zones.
    loaded.ZoneID[5] = "OTHER";
    const FileResult r = LoadSensorList(dir.path(), loaded);
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(loaded.ZoneID, zones.ZoneID);
    QCOMPARE(loaded.ZoneLabel, zones.ZoneLabel);
}

// The zone column is the index from 0, while the reason shown to the user counts from 1: index 3
// is reported as zone 4. The reasons are parts of the full text, as the test looks for them with
// contains.
void TestData::sensorListRefusedOnSave_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("reason");
    QTest::newRow("double quote in an ID from the repeater")
        << 3 << QByteArray("AB\"2C") << QString() << "zone 4, ID (\"AB\"2C\") holds a double quote";
    QTest::newRow("double quote in a label") << 0 << QByteArray("AB12C") << QStringLiteral("The \"big\" door")
                                             << "zone 1, label (\"The \"big\" door\") holds a double quote";
    QTest::newRow("line break in a label") << 48 << QByteArray() << QStringLiteral("a\r\nb") << "zone 49, label";
    QTest::newRow("label too long to read back")
        << 7 << QByteArray() << QString(5000, QLatin1Char('x')) << "zone 8, label would not read back";
}

void TestData::sensorListRefusedOnSave()
{
    QFETCH(int, zone);
    QFETCH(QByteArray, id);
    QFETCH(QString, label);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(SensorListFileName);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    // Closing flushes the buffered text to disk, so the old content is really there before the
    // save is tried.
    old.close();
    ZoneTable zones;
    zones.ZoneID[zone] = id;
    zones.ZoneLabel[zone] = label;
    const FileResult r = SaveSensorList(dir.path(), zones);
    QVERIFY(!r.ok);
    QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
    // A refused save must leave the earlier file whole, so the values have to be checked before it
    // is replaced.
    QCOMPARE(readAll(path), QByteArray("old content"));
}

// The byte FC cannot occur in valid UTF-8, so that label is read as code page 1252, while C3 BC
// forms one valid character and is read as UTF-8 even without a mark.
void TestData::sensorListEncodings_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF")
                                                  << QByteArray("K\xC3\xBC"
                                                                "che")
                                                  << QStringLiteral("K\u00fcche");
    QTest::newRow("UTF-8 without a mark") << QByteArray()
                                          << QByteArray("K\xC3\xBC"
                                                        "che")
                                          << QStringLiteral("K\u00fcche");
    QTest::newRow("code page 1252") << QByteArray()
                                    << QByteArray("K\xFC"
                                                  "che \x80")
                                    << QStringLiteral("K\u00fcche \u20ac");
    QTest::newRow("plain ASCII") << QByteArray() << QByteArray("Hall") << QStringLiteral("Hall");
}

void TestData::sensorListEncodings()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, label);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QList<QByteArray> list = values(98);
    list[0] = "1A2B3";
    list[1] = label;
    QFile file(QDir(dir.path()).filePath(SensorListFileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(prefix + sensorFile(list));
    file.close();
    ZoneTable zones;
    const FileResult r = LoadSensorList(dir.path(), zones);
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(zones.ZoneID[0], QByteArray("1A2B3"));
    QCOMPARE(zones.ZoneLabel[0], expected);
    // Value 97 is the label of zone 48 (2 × 48 + 1), so the last value also reached its place.
    QCOMPARE(zones.ZoneLabel[48], QStringLiteral("V97"));
}

void TestData::sensorListRefusedOnLoad_data()
{
    QTest::addColumn<QByteArray>("content"); // "-": no file, "fifo", "zero": a link to /dev/zero
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QByteArray("-") << "The file does not exist.";
    QTest::newRow("two values") << sensorFile({"NEW01", "Hall"}) << "It holds 2 of 98 values.";
    QTest::newRow("97 values") << sensorFile(values(97)) << "It holds 97 of 98 values.";
    // The quotes in the search text keep V50 to V59 from matching, so exactly one value goes.
    QTest::newRow("a value missing in the middle")
        << sensorFile(values(98)).replace("\"V5\"\r\n", "") << "It holds 97 of 98 values.";
    QTest::newRow("196 values") << sensorFile(values(196)) << "It holds 196 values, not 98.";
    // The last value already ends with a line break, so the comma adds an empty value before it
    // and another after it: 98 + 2 = 100.
    QTest::newRow("98 values and a comma") << sensorFile(values(98)) + ","
                                           << "It holds 100 values, not 98.";
    QTest::newRow("empty file") << QByteArray() << "It holds 0 of 98 values.";
    QTest::newRow("binary junk") << QByteArray("\x00\x01\x02", 3) << "It holds 1 of 98 values.";
    QTest::newRow("50 MB without a separator") << QByteArray(50 * 1024 * 1024, 'A') << "It is larger than 1024 kB";
    // Opening a FIFO for reading waits for a writer, and /dev/zero never ends, so either would
    // hang a reader that did not check the kind of file first. The link case also needs the check
    // to look at the target, not at the link.
    QTest::newRow("FIFO") << QByteArray("fifo") << "not a regular file";
    QTest::newRow("link to /dev/zero") << QByteArray("zero") << "not a regular file";
}

void TestData::sensorListRefusedOnLoad()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(SensorListFileName);
    if (content == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (content == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (content != "-") {
        // The file lives in this block so that its destructor flushes and closes it before the
        // load reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ZoneTable zones;
    zones.ZoneID[0] = "OLD";
    zones.ZoneLabel[0] = QStringLiteral("Old");
    // With several of the contents there are enough values to fill zone 1. It must still hold its
    // old ID, so the load has to check the whole file before it changes the table.
    zones.ZoneID[1] = "KEPT";
    const ZoneTable before = zones;
    const FileResult r = LoadSensorList(dir.path(), zones);
    QVERIFY(!r.ok);
    QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
    QCOMPARE(zones.ZoneID, before.ZoneID);
    QCOMPARE(zones.ZoneLabel, before.ZoneLabel);
}

// No application object is created, so code under test must not rely on one or on its event loop.
// The moc output is included below because a Q_OBJECT class defined in a source file needs it in
// the same unit.
QTEST_APPLESS_MAIN(TestData)
#include "tst_data.moc"
