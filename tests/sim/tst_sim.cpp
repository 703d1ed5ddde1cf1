// The simulated repeater's model: what it sends and how it obeys frames.

#include "data/DeviceListReader.h"
#include "data/SnifferParser.h"
#include "link/CommandFrames.h"
#include "sim/RepeaterModel.h"
#include "state/ModSniffer.h"
#include "walktest/WalkTest.h"

#include <QBuffer>
#include <QTest>

using namespace tavik;
using namespace tavik::sim;

// Drives RepeaterModel directly, with no serial line between: command bytes go in through
// receive(), sensor lines come out of advance() and answers out of takeReplies(). Several tests
// pass those lines on to ParseRepeaterLine, so the simulator is held to what the tool itself can
// read. The caller supplies the time as a number, so long stretches of traffic run without
// waiting. Each test builds its own model or reads its own text, so none depends on another having
// run.
class TestSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesParseIntoTheDeviceTable();
    void sameSeedSameTraffic();
    void modesGateTheTraffic();
    void learnDeleteAndReadList();
    void otherCommands();
    void garbageIsIgnored();
    void installationFile_data();
    void installationFile();
    void walkTestTripsEachLearnedSensor();
};

void TestSim::linesParseIntoTheDeviceTable()
{
    RepeaterModel model(defaultInstallation(), 1);
    ModSniffer state;
    for (qint64 t = 0; t <= 20000; t += 100) {
        for (const QByteArray &line : model.advance(t)) {
            // The length includes the closing CR LF, so 100 characters come before it.
            QCOMPARE(line.size(), 102);
            QVERIFY(line.endsWith("\r\n"));
            ParseRepeaterLine(state, line);
        }
    }
    // Every sensor of the site and the neighbours has been heard.
    QCOMPARE(state.Devices.deviceCount(), int(model.sensors().size()));
    // Only a row above 0 counts as found, which is checked before the row is used to read cells.
    const int row = state.Devices.FindDeviceRow("2B002");
    QVERIFY(row > 0);
    QCOMPARE(state.Devices.cell(row, StatusCode), QByteArray("080")); // low battery
    const int temp = state.Devices.FindDeviceRow("81B00");
    QCOMPARE(state.Devices.cell(temp, MsgKind), QByteArray("u"));
    // A "u" line carries a seven-character status, where the sensor above has the three characters
    // "080".
    QCOMPARE(state.Devices.cell(temp, StatusCode).size(), 7);
}

void TestSim::sameSeedSameTraffic()
{
    // The first two models share seed 9 and must agree in content, number and order of lines. The
    // third differs only in its seed, which shows that the seed does affect the traffic.
    RepeaterModel a(defaultInstallation(), 9), b(defaultInstallation(), 9), c(defaultInstallation(), 10);
    QList<QByteArray> la, lb, lc;
    for (qint64 t = 0; t <= 30000; t += 250) {
        la += a.advance(t);
        lb += b.advance(t);
        lc += c.advance(t);
    }
    QCOMPARE(la, lb);
    QVERIFY(la != lc);
}

void TestSim::modesGateTheTraffic()
{
    PresetFrames f;
    BuildPresetFrames(f);
    RepeaterModel model(defaultInstallation(), 1);
    model.receive(f.CmdEmpty + f.CmdSnifferOff);
    QVERIFY(!model.snifferOn);
    // One jump to 60000 must yield nothing at all, so traffic that fell due while the sniffer was
    // off is not handed out.
    QVERIFY(model.advance(60000).isEmpty());

    // Survey: only learned sensors report.
    model.receive(f.CmdSurveyOn);
    // The clock goes on from the 60000 reached above, so survey mode has the stretch up to 120000
    // to report in.
    const QList<QByteArray> survey = model.advance(120000);
    QVERIFY(!survey.isEmpty());
    for (const QByteArray &line : survey)
        QVERIFY(model.learnedIds().contains(line.mid(29, 5)));
    model.receive(f.CmdSurveyOff);

    // Learn mode: unlearned sensors send learn packets.
    model.receive(f.CmdSnifferOn + f.CmdLearnOn);
    QVERIFY(model.learnOn);
    bool learnPacket = false;
    for (qint64 t = 120000; t < 140000 && !learnPacket; t += 500) {
        // Counting from 0, column 24 holds the message kind and columns 29 to 33 the sensor ID.
        // The loop ends early once 9A001, which is not among the learned sensors at the start, has
        // sent its "l" line.
        for (const QByteArray &line : model.advance(t))
            learnPacket = learnPacket || (line.at(24) == 'l' && line.mid(29, 5) == "9A001");
    }
    QVERIFY(learnPacket);
    model.receive(f.CmdLearnOff);
    QVERIFY(!model.learnOn);
}

void TestSim::learnDeleteAndReadList()
{
    PresetFrames f;
    BuildPresetFrames(f);
    RepeaterModel model(defaultInstallation(), 1);
    QCOMPARE(model.learnedIds().size(), 25);
    // Split across chunks, one byte at a time.
    const QByteArray learn = f.CmdEmpty + CmdLearnSensor(0x9A, 0x00, 0x01, 0x12);
    // One byte per call shows that the model keeps an unfinished frame from one receive() to the
    // next.
    for (char c : learn)
        model.receive(QByteArray(1, c));
    QCOMPARE(model.learnedIds().last(), QByteArray("9A001"));
    // The third byte gives only the last digit of the five-digit ID: 1A, 2B, 03 is 1A2B3, just as
    // 9A, 00, 01 above is 9A001.
    model.receive(CmdDeleteDevice(0x1A, 0x2B, 0x03));
    QVERIFY(!model.learnedIds().contains("1A2B3"));

    model.receive(f.CmdReadDevices);
    ModSniffer state;
    // Reception is opened before the replies are parsed, so that their lines are taken as list
    // entries and fill the zone table.
    StartDeviceListReception(state.Reception);
    for (const QByteArray &line : model.takeReplies())
        ParseRepeaterLine(state, line);
    QCOMPARE(state.Reception.DeviceDisplayMode, qint16(0)); // "none" closed the list
    QCOMPARE(state.Zones.ZoneID[0], QByteArray("1A2B4"));
    // 25 sensors, one learned and one deleted, leave 25 in slots 0 to 24. The new sensor went to
    // the end of the list, so it now sits in slot 24 with its code 12, and slot 25 stays empty.
    QCOMPARE(state.Zones.ZoneID[24], QByteArray("9A001"));
    QCOMPARE(state.Zones.ZoneCode[24], QByteArray("12"));
    QVERIFY(state.Zones.ZoneID[25].isEmpty());
}

void TestSim::otherCommands()
{
    RepeaterModel model(defaultInstallation(), 1);
    // Four frames arrive in one chunk and are obeyed in order. Attenuation sends no answer, hence
    // three replies and not four.
    model.receive(CmdSetRepeaterId(0x15) + CmdRequestRepeaterId() + CmdAttenuation(0x80) + CmdLearnInPacket());
    QCOMPARE(model.repeaterId, 0x15);
    QVERIFY(model.attenuation);
    const QList<QByteArray> replies = model.takeReplies();
    QCOMPARE(replies.size(), 3);
    QCOMPARE(replies[0], QByteArray("Repeater ID set: 15\r\n"));
    // The ID is printed in hexadecimal: 0x15 reads as 15, not 21.
    QCOMPARE(replies[1], QByteArray("Repeater ID code: 15\r\n"));
    QCOMPARE(replies[2].mid(24, 1), QByteArray("l"));
    // While attenuation is on, every line is marked with an asterisk in column 23.
    for (const QByteArray &line : model.advance(30000))
        QCOMPARE(line.at(23), '*');
    model.receive(CmdAttenuation(0xFF));
    QVERIFY(!model.attenuation);
}

void TestSim::garbageIsIgnored()
{
    RepeaterModel model(defaultInstallation(), 1);
    model.receive(QByteArray("\xC0\x11\x2A\xF0junk\xFF\xFF", 10));
    // The length is given because the text contains zero bytes; without it the array would end
    // before the first of them.
    model.receive(QByteArray("\xC0\x11\x2A\x01\x02\x00\x00", 7)); // bad trailer
    model.receive(BuildFrame(QByteArray("\x55\x66", 2)));         // unknown command
    // A long run of the byte that opens the bad frames above, never completing a frame.
    model.receive(QByteArray(100000, '\xC0'));
    QVERIFY(model.snifferOn);
    QVERIFY(model.takeDiagnostics().size() >= 3);
    // A good frame straight after the garbage must still be obeyed, so nothing left over from the
    // long run may swallow it.
    model.receive(BuildFrame(QByteArray("\x02", 1)));
    QVERIFY(!model.snifferOn);
}

void TestSim::installationFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("sensors"); // -1: rejected
    // Two sensors: the "#" line is not counted, lower case is accepted, and one level of 0 is
    // allowed as long as the other is not 0.
    QTest::newRow("good") << QByteArray("# site\n1A2B3 PIR -60 0\n2b001 dws 0 -70 unlearned lowbattery\n") << 2;
    QTest::newRow("bad id") << QByteArray("XYZ PIR -60 0\n") << -1;
    QTest::newRow("unknown kind") << QByteArray("1A2B3 LASER -60 0\n") << -1;
    QTest::newRow("heard nowhere") << QByteArray("1A2B3 PIR 0 0\n") << -1;
    QTest::newRow("binary") << QByteArray("\x00\xff\x01 \x02", 5) << -1;
    // An empty file is valid and gives 0 sensors, which is why rejection is marked by -1 and
    // tested with "sensors >= 0".
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestSim::installationFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, sensors);
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString error;
    const auto read = readInstallation(buffer, &error);
    QCOMPARE(read.has_value(), sensors >= 0);
    if (read)
        QCOMPARE(int(read->size()), sensors);
    else
        QVERIFY(error.startsWith(QStringLiteral("line ")));
}

void TestSim::walkTestTripsEachLearnedSensor()
{
    RepeaterModel model(defaultInstallation(), 1);
    ModSniffer state;
    for (qint64 t = 0; t <= 1000; t += 100) {
        for (const QByteArray &line : model.advance(t))
            ParseRepeaterLine(state, line);
    }
    // The learned sensors as the zone table holds them.
    ZoneTable zones;
    const QList<QByteArray> learned = model.learnedIds();
    // Filled in the order of the learned list, so index k means the same sensor in the walk's
    // zones and in the list; the checks by index below rely on this.
    for (int k = 0; k < learned.size(); ++k)
        zones.ZoneID[size_t(k)] = learned.at(k);
    WalkTest test(WalkZonesOf(zones, state.Devices), false, 1000);
    QCOMPARE(test.zones().size(), learned.size());
    model.startWalkTest(1000, 1000);
    QMap<WalkTest::Outcome, int> outcomes;
    QSet<QByteArray> tampered;
    // With 25 learned sensors the loop ends at 28000: a step of 1000 for each sensor and two more
    // for what comes last.
    for (qint64 t = 1100; t <= 1000 + (learned.size() + 2) * 1000; t += 100) {
        for (const QByteArray &line : model.advance(t)) {
            const ParseOutcome parsed = ParseRepeaterLine(state, line);
            if (!parsed.heard)
                continue;
            const WalkTest::Heard heard =
                test.heard(parsed.heard->id, parsed.heard->type, parsed.heard->status, parsed.heard->level, t);
            // Outcomes are counted per line heard, so a sensor tripped twice adds one Passed and
            // one Again.
            ++outcomes[heard.outcome];
            if (TripOf(parsed.heard->status, parsed.heard->type).tamper)
                tampered.insert(parsed.heard->id);
        }
    }
    // Every zone passed, the planned ones weak; some twice, one stranger, one tamper.
    QCOMPARE(test.passed(), int(learned.size()));
    // For 25 sensors these are indexes 3, 8, 13, 18 and 23. A weak zone still counts as passed.
    for (int k = 3; k < learned.size(); k += 5)
        QVERIFY2(test.zones().at(k).weak, learned.at(k).constData());
    QCOMPARE(outcomes.value(WalkTest::Outcome::Passed), int(learned.size()));
    QVERIFY(outcomes.value(WalkTest::Outcome::Again) > 0);
    QVERIFY(outcomes.value(WalkTest::Outcome::Unknown) > 0);
    // The stranger has no zone, yet the parser enters it in the device table like any sensor
    // heard.
    QVERIFY(state.Devices.FindDeviceRow(RepeaterModel::WalkTestStranger) > 0);
    QVERIFY(tampered.contains(learned.at(1)));
}

// No application object is created, so code tested here must not need an event loop.
QTEST_APPLESS_MAIN(TestSim)
#include "tst_sim.moc"
