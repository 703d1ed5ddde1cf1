// Workflow outcomes without a window: the repeater's list read again after a
// delete or a learn-in (which zone entries stay, what the technician is told),
// and which clicks set the repeater's modes anew.

#include "common/Basic.h"
#include "link/CommandFrames.h"
#include "workflows/Workflows.h"

#include <QTest>

using namespace tavik;

namespace {
// Checks the decisions around the repeater's device list and modes on plain values. Rows write
// zone tables as short ID lists; tableOf() fills a table from index 0 and gives each entry its ID
// as label too, so a cleared label can be noticed, and idsOf() turns a result back into a list.
// With these the tests compare two readings of the list, word the reply line and end a reading.
// Others call click handlers on a fresh Workflows object, or build a LinkState with a fixed time
// to ask whether records came unasked and whether the tool is listening.
ZoneTable tableOf(const QByteArrayList &ids)
{
    ZoneTable zones;
    for (qsizetype k = 0; k < ids.size(); ++k) {
        zones.ZoneID[size_t(k)] = ids.at(k);
        zones.ZoneLabel[size_t(k)] = QString::fromLatin1(ids.at(k));
    }
    return zones;
}

QByteArrayList idsOf(const ZoneTable &zones)
{
    QByteArrayList ids;
    for (const QByteArray &id : zones.ZoneID)
        ids << id;
    // The table has a fixed size, so empty entries at its end are dropped to compare with a short
    // list. Gaps in the middle stay, because an entry's position is its zone: "AAAAA", "", "CCCCC"
    // remains three entries.
    while (!ids.isEmpty() && ids.last().isEmpty())
        ids.removeLast();
    return ids;
}
} // namespace

class TestOutcomes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portClosed();
    void listReadingEnds_data();
    void listReadingEnds();
    void readAgain_data();
    void readAgain();
    void replyText_data();
    void replyText();
    void modesSetAnew_data();
    void modesSetAnew();
    void linkRules_data();
    void linkRules();
};

// Zones are counted from 1, so index 2 is zone 3. A row gives the IDs before, the table after the
// reading, how far the reading got, and what was asked to be deleted or learned; the last two
// columns are the table and the text expected from that.
void TestOutcomes::readAgain_data()
{
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArrayList>("now"); // the table as the reading left it, stale entries included
    // One line of the list fills four entries, so 4 stands for a single line read.
    QTest::addColumn<int>("entriesRead");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("learned");
    QTest::addColumn<QByteArrayList>("kept");
    QTest::addColumn<QString>("text");

    // CCCCC moves from index 2 to 1, reported as "zone 3 to 2". It still counts as present,
    // because devices are matched by ID and not by position.
    QTest::newRow("one deleted, the rest moved up")
        << QByteArrayList{"AAAAA", "BBBBB", "CCCCC"} << QByteArrayList{"AAAAA", "CCCCC", "", "", "", ""} << 4 << true
        << QStringList{"BBBBB"} << QStringList{} << QByteArrayList{"AAAAA", "CCCCC", "", ""}
        << "Removed: BBBBB\nAdded: none\nStill there: 2 devices\nZones moved: CCCCC: zone 3 to 2\n"
           "In the list now: 2 devices";
    // Six deleted of nine: the second line is not sent again, so entries 5 to 9
    // still hold what the first reading wrote. They must go.
    QTest::newRow("list shrank by more than four entries")
        << QByteArrayList{"A0001", "A0002", "A0003", "A0004", "A0005", "A0006", "A0007", "A0008", "A0009"}
        << QByteArrayList{"A0001", "A0002", "A0003", "", "A0005", "A0006", "A0007", "A0008", "A0009"} << 4 << true
        << QStringList{"A0004", "A0005", "A0006", "A0007", "A0008", "A0009"} << QStringList{}
        << QByteArrayList{"A0001", "A0002", "A0003", ""}
        << "Removed: A0004, A0005, A0006, A0007, A0008, A0009\nAdded: none\nStill there: 3 devices\n"
           "In the list now: 3 devices";
    // Without the closing "none" nothing is cleared, so A0005 stays in the table. Only the four
    // entries read take part in the comparison, though: A0005 at index 4 is reported as removed
    // and the total is 4, not 5.
    QTest::newRow("not closed by none: entries kept, compared as gone")
        << QByteArrayList{"A0001", "A0002", "A0003", "A0004", "A0005"}
        << QByteArrayList{"A0001", "A0002", "A0003", "A0004", "A0005"} << 4 << false << QStringList{"A0005"}
        << QStringList{} << QByteArrayList{"A0001", "A0002", "A0003", "A0004", "A0005"}
        << "Removed: A0005\nAdded: none\nStill there: 4 devices\nIn the list now: 4 devices";
    // Both IDs were sent to be learned, but only 9A001 came back, at index 1 and so in zone 2. The
    // missing 9A002 gets a line of its own, and devices pushed along by the new one are listed as
    // moved, not as added.
    QTest::newRow("learned in the middle, the others renumbered")
        << QByteArrayList{"AAAAA", "BBBBB", "CCCCC"} << QByteArrayList{"AAAAA", "9A001", "BBBBB", "CCCCC"} << 4 << true
        << QStringList{} << QStringList{"9A001", "9A002"} << QByteArrayList{"AAAAA", "9A001", "BBBBB", "CCCCC"}
        << "Removed: none\nAdded: 9A001 (zone 2)\nStill there: 3 devices\n"
           "Zones moved: BBBBB: zone 2 to 3; CCCCC: zone 3 to 4\nIn the list now: 4 devices\n"
           "Not learned, missing from the list: 9A002";
    // The ID to delete is given in lower case and the list holds it in upper case. They must match
    // regardless, and the text uses the spelling of the list.
    QTest::newRow("a delete that did not take")
        << QByteArrayList{"AAAAA", "BBBBB"} << QByteArrayList{"AAAAA", "BBBBB"} << 4 << true << QStringList{"bbbbb"}
        << QStringList{} << QByteArrayList{"AAAAA", "BBBBB"}
        << "Removed: none\nAdded: none\nStill there: 2 devices\nIn the list now: 2 devices\n"
           "Not deleted, still in the list: BBBBB";
}

void TestOutcomes::readAgain()
{
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArrayList, now);
    QFETCH(int, entriesRead);
    QFETCH(bool, whole);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, learned);
    QFETCH(QByteArrayList, kept);
    QFETCH(QString, text);
    const ListCheckOutcome o =
        CheckListReadAgain(tableOf(before), tableOf(now), ListReading{entriesRead, whole}, deleted, learned);
    // Trimmed in the same way as idsOf() trims the result, so rows may write out the empty entries
    // or leave them off.
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    QCOMPARE(idsOf(o.zones), kept);
    // The panels are to be cleared only after a list closed by "none"; a reading cut short proves
    // nothing about the entries after it.
    QCOMPARE(o.panelsCleared, whole);
    QCOMPARE(o.text, text);
    // Labels and codes of a cleared entry go with its ID.
    for (int k = entriesRead; whole && k < ZoneTable::Entries; ++k)
        QVERIFY(o.zones.ZoneLabel[size_t(k)].isEmpty() && o.zones.ZoneCode[size_t(k)].isEmpty());
}

void TestOutcomes::replyText_data()
{
    QTest::addColumn<QByteArrayList>("ids");
    QTest::addColumn<int>("entriesRead");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("text");
    // An entry of five blanks is a place without a device: four entries read, three devices
    // counted.
    QTest::newRow("whole list") << QByteArrayList{"AAAAA", "     ", "CCCCC", "DDDDD"} << 4 << true
                                << "device list, 3 devices";
    QTest::newRow("one device") << QByteArrayList{"AAAAA"} << 4 << true << "device list, 1 device";
    // EEEEE sits at index 4, past the four entries read, so it is left over from earlier and the
    // count stays at 1. The missing "none" is said in the text.
    QTest::newRow("stale entries past the lines read are not counted")
        << QByteArrayList{"AAAAA", "", "", "", "EEEEE"} << 4 << false
        << "device list, 1 device, not closed by \"none\"";
}

void TestOutcomes::replyText()
{
    QFETCH(QByteArrayList, ids);
    QFETCH(int, entriesRead);
    QFETCH(bool, whole);
    QFETCH(QString, text);
    QCOMPARE(DeviceListReplyText(tableOf(ids), ListReading{entriesRead, whole}), text);
}

void TestOutcomes::modesSetAnew_data()
{
    // After a drop the mode line says "(as last set by this tool)" until a
    // click sends the modes again; other frames do not.
    QTest::addColumn<QString>("click");
    QTest::addColumn<bool>("setsModes");
    QTest::newRow("sniffer") << "Command10" << true;
    QTest::newRow("survey") << "Command9" << true;
    QTest::newRow("learn") << "Command11" << true;
    QTest::newRow("delete mode") << "Command12" << true;
    QTest::newRow("Load Rep.dev.") << "Command13" << true;
    // This row and the two below do send frames, but none that sets a mode, so the record of the
    // modes must not count as renewed.
    QTest::newRow("request repeater ID") << "Command24" << false;
    QTest::newRow("learn-in packet") << "Command21" << false;
    QTest::newRow("-6dB switch") << "Check1" << false;
}

void TestOutcomes::modesSetAnew()
{
    QFETCH(QString, click);
    QFETCH(bool, setsModes);
    ModSniffer state;
    BuildPresetFrames(state.Frames);
    Workflows workflows(state, QString());
    WorkflowInputs in;
    in.connected = true;
    in.attenuationChecked = true;
    const QHash<QString, WorkflowOutcome (Workflows::*)(const WorkflowInputs &)> handlers = {
        {QStringLiteral("Command10"), &Workflows::Command10_Click},
        {QStringLiteral("Command9"), &Workflows::Command9_Click},
        {QStringLiteral("Command11"), &Workflows::Command11_Click},
        {QStringLiteral("Command12"), &Workflows::Command12_Click},
        {QStringLiteral("Command13"), &Workflows::Command13_Click},
        {QStringLiteral("Command24"), &Workflows::Command24_Click},
        {QStringLiteral("Command21"), &Workflows::Command21_Click},
        {QStringLiteral("Check1"), &Workflows::Check1_Click},
    };
    const WorkflowOutcome on = (workflows.*handlers.value(click))(in);
    // Without this check the rows expecting false would also pass for a click that did nothing at
    // all.
    QVERIFY(!on.frames.isEmpty());
    QCOMPARE(on.setsModes, setsModes);
    // Off again: a mode switched off by frames sets the modes too (delete mode goes off without any).
    const WorkflowOutcome off = (workflows.*handlers.value(click))(in);
    // For Command10 the second click sends frames, so true is expected again. For Command12 it
    // sends none, so false is expected although the row says true.
    QCOMPARE(off.setsModes, setsModes && !off.frames.isEmpty());
}

// The first three columns go into the LinkState, the next three into the state's flags, and the
// last two are the expected answers. In no row are both answers true: records count as unasked
// only while the tool has not set the modes, and listening is assured only when it has.
void TestOutcomes::linkRules_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<bool>("setByTool");
    QTest::addColumn<bool>("sniffer");
    QTest::addColumn<bool>("survey");
    QTest::addColumn<bool>("listReading");
    QTest::addColumn<int>("recordAgoMs"); // -1: no record yet
    QTest::addColumn<bool>("unasked");
    QTest::addColumn<bool>("assured");
    QTest::newRow("records from a repeater left in sniffer mode")
        << true << false << false << false << false << false << 1000 << true << false;
    // Differs from the row above only in the record's age: 1000 ms still counts as arriving, 6000
    // ms no longer does.
    QTest::newRow("records too long ago")
        << true << false << false << false << false << false << 6000 << false << false;
    QTest::newRow("no record yet") << true << false << false << false << false << false << -1 << false << false;
    QTest::newRow("the tool set the sniffer")
        << true << false << true << true << false << false << 1000 << false << true;
    // A record came a second ago, yet neither answer is true: the tool switched the sniffer off
    // itself, and that setting is believed over the traffic.
    QTest::newRow("sniffer switched off by the tool")
        << true << false << true << false << false << false << 1000 << false << false;
    QTest::newRow("survey set") << true << false << true << false << true << false << 1000 << false << true;
    // This row and the two after it each change one value of "the tool set the sniffer": not
    // ready, modes stale, list being read. Any one of them is enough to end the assurance.
    QTest::newRow("settling or disconnected")
        << false << false << true << true << false << false << 1000 << false << false;
    QTest::newRow("modes from before a drop")
        << true << true << true << true << false << false << 1000 << false << false;
    QTest::newRow("reading the device list")
        << true << false << true << true << false << true << 1000 << false << false;
}

void TestOutcomes::linkRules()
{
    QFETCH(bool, ready);
    QFETCH(bool, stale);
    QFETCH(bool, setByTool);
    QFETCH(bool, sniffer);
    QFETCH(bool, survey);
    QFETCH(bool, listReading);
    QFETCH(int, recordAgoMs);
    QFETCH(bool, unasked);
    QFETCH(bool, assured);
    ModSniffer state;
    state.SnifferActive = sniffer ? True : False;
    state.SurveyActive = survey ? True : False;
    state.Reception.DeviceDisplayMode = listReading ? True : False;
    // A fixed time keeps the ages exact. It is far larger than any age in the rows, so a real
    // record time, such as 999000 for an age of 1000, cannot be mistaken for the 0 that means no
    // record.
    const qint64 now = 1000000;
    const LinkState link{ready, stale, setByTool, recordAgoMs < 0 ? 0 : now - recordAgoMs, now};
    QCOMPARE(RecordsUnasked(state, link), unasked);
    QCOMPARE(ListeningAssured(state, link), assured);
}

// Four entries for each line: 3 lines give 12 and 7 give 28. Forty lines would give 160, which is
// cut to the size of the table so that later loops stay inside it.
void TestOutcomes::listReadingEnds_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("closedByNone");
    QTest::addColumn<int>("entries");
    QTest::newRow("nothing came") << 0 << false << 0;
    // Like the row above it has no entries, but here the repeater answered that its list is empty,
    // and that counts as a whole reading.
    QTest::newRow("\"none\" at once") << 0 << true << 0;
    QTest::newRow("cut off after 3 lines") << 3 << false << 12;
    QTest::newRow("whole, 7 lines") << 7 << true << 28;
    QTest::newRow("more lines than the table holds") << 40 << true << ZoneTable::Entries;
}

void TestOutcomes::listReadingEnds()
{
    QFETCH(int, lines);
    QFETCH(bool, closedByNone);
    QFETCH(int, entries);
    DeviceListReception reception;
    StartDeviceListReception(reception);
    // The count is set directly in place of lines arriving, and after the start, so that
    // EndListReading() sees the row's number.
    reception.ZoneLineCount = qint16(lines);
    // The closing "none" shows up as DeviceDisplayMode being off already when the reading ends.
    // Still on at that point means the list was cut off.
    if (closedByNone)
        reception.DeviceDisplayMode = False;
    const ListReading reading = EndListReading(reception);
    QCOMPARE(reading.entriesRead, entries);
    QCOMPARE(reading.whole, closedByNone);
    // Ending must switch the mode off in both cases, or a list cut short would leave the tool
    // reading for ever.
    QVERIFY(!IsOn(reception.DeviceDisplayMode));
}

void TestOutcomes::portClosed()
{
    using Button = WorkflowOutcome::Button;
    using Frame = WorkflowOutcome::Frame;
    const WorkflowOutcome o = PortClosed();
    // With the port closed there is nobody to send to, so the outcome changes only the form and
    // does not claim to have set any mode.
    QVERIFY(o.frames.isEmpty());
    QVERIFY(!o.setsModes);
    // Compared as a list, so the order counts too. The captions of Command11 and Command12 are not
    // among those reset.
    const QList<std::pair<Button, QString>> captions{{Button::Command10, Caption::SnifferMode},
                                                     {Button::Command9, Caption::SurveyMode},
                                                     {Button::Command5, Caption::ShowDashboard}};
    QCOMPARE(o.captions, captions);
    const QList<std::pair<Frame, bool>> hidden{
        {Frame::ZoneOverview, false}, {Frame::Delete, false}, {Frame::Discover, false}};
    QCOMPARE(o.shown, hidden);
    // The repeater's device lists go; what the technician typed to learn in stays.
    QVERIFY(o.learned.clear && o.toDelete.clear && o.discovered.clear);
    QVERIFY(!o.learnIn.clear);
}

// Runs without an application object, so tests added here must not use widgets or wait on an event
// loop.
QTEST_APPLESS_MAIN(TestOutcomes)
#include "tst_outcomes.moc"
