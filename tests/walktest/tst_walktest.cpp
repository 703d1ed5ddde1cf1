// The walk test's rules without a window: what a packet's status trips, the
// zones to test, the score as packets come, and what is said aloud for each
// (with the backlog summed up).

#include "walktest/Announcements.h"
#include "walktest/SpeechVoice.h"
#include "walktest/WalkTest.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavik;

// The score table keeps an Outcome in a column and QFETCH takes it out of a QVariant, so the enum
// needs a metatype. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(WalkTest::Outcome)

namespace {

// The zones that score and spoken share, in the order number, label, ID, type. Each one stands for
// a different way of being named aloud, so a change here changes the texts expected in
// spoken_data.
QList<WalkTestZone> threeZones()
{
    QList<WalkTestZone> zones(3);
    zones[0] = {7, QStringLiteral("Front door"), "1A2B3", QStringLiteral("PIR or DUAL")};
    // The label equals the ID, which makes the announcement spell it: "Zone 8, 2 B 0 0 1".
    zones[1] = {8, QStringLiteral("2B001"), "2B001", QStringLiteral("DWS")};
    // Zone 0 with no label means a device without a zone. It is announced as "Device" and its
    // spelled ID.
    zones[2] = {0, QString(), "70A01", QStringLiteral("Key fob")};
    return zones;
}

// A voice that speaks until told it is done.
class FakeVoice : public Voice
{
public:
    // Only notes the text and stays busy. It never emits finished by itself, so the test decides
    // when an announcement ends.
    void say(const Announcement &a) override
    {
        heard << a.text;
        m_speaking = true;
    }
    bool speaking() const override { return m_speaking; }
    // The flag has to fall before the signal. The announcer may call say() again from inside
    // finished, which sets the flag; clearing it afterwards would show an idle voice while the
    // next text is being spoken.
    void done()
    {
        m_speaking = false;
        Q_EMIT finished();
    }
    QStringList heard;

private:
    bool m_speaking = false;
};

} // namespace

// Follows a packet along its whole path, one link at a time. TripOf reads the status,
// WalkTest::heard scores it against the zones, AnnouncementOf turns the result into words, and
// AnnouncementQueue and Announcer bring those to a Voice when it is free. Methods ending in _data
// fill the table for the method named without that ending, which runs once for each row. Most
// links are plain calls with made-up times; the test of a real SpeechVoice also needs the event
// loop.
class TestWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tripOf_data();
    void tripOf();
    void zonesToTest();
    void score_data();
    void score();
    void spoken_data();
    void spoken();
    void backlogSummedUp();
    void announcerNeverWaits();
    void engineChoice_data();
    void engineChoice();
    void engineThatCannotSpeak_data();
    void engineThatCannotSpeak();
};

// The status is hexadecimal text, and the bits that count depend on the device type beside it. For
// type 12 the rows show 008 and 004 as alarms and 020 as tamper, while 002 and 080 trip nothing.
void TestWalkTest::tripOf_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("tamper");
    QTest::newRow("quiet") << QByteArray("000") << QByteArray("12") << false << false;
    QTest::newRow("alarm 1") << QByteArray("008") << QByteArray("12") << true << false;
    QTest::newRow("alarm 2") << QByteArray("004") << QByteArray("12") << true << false;
    QTest::newRow("external input only") << QByteArray("002") << QByteArray("12") << false << false;
    QTest::newRow("tamper") << QByteArray("020") << QByteArray("12") << false << true;
    QTest::newRow("low battery is no trip") << QByteArray("080") << QByteArray("12") << false << false;
    // 02C is 020 + 008 + 004, so one packet can set both flags; neither hides the other.
    QTest::newRow("alarm with tamper") << QByteArray("02C") << QByteArray("12") << true << true;
    QTest::newRow("key fob button") << QByteArray("016") << QByteArray("01") << true << false;
    QTest::newRow("key fob, no button") << QByteArray("000") << QByteArray("01") << false << false;
    // Type 18 has its trips above the three digits of the other rows: 0100000 is an alarm and
    // 0200000 a tamper. A reader that kept just three digits would see a quiet packet.
    QTest::newRow("sensor's button") << QByteArray("0100000") << QByteArray("18") << true << false;
    QTest::newRow("off its base") << QByteArray("0200000") << QByteArray("18") << false << true;
    // Text that is no hexadecimal number counts as quiet, not as a trip.
    QTest::newRow("garbage") << QByteArray("zz") << QByteArray("12") << false << false;
}

void TestWalkTest::tripOf()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, type);
    QFETCH(bool, alarm);
    QFETCH(bool, tamper);
    const Trip trip = TripOf(status, type);
    QCOMPARE(trip.alarm, alarm);
    QCOMPARE(trip.tamper, tamper);
}

// The list has two sources. While the zone table is empty it comes from the devices heard, sorted
// by ID; once zones are learned, the zone table alone decides.
void TestWalkTest::zonesToTest()
{
    DeviceTable devices;
    ZoneTable zones;
    // Nothing learned: the devices heard, by ID.
    for (const QByteArray &id : {QByteArray("9A001"), QByteArray("1A2B3")}) {
        // The greater ID goes in first, so finding 1A2B3 at the front shows a sort and not the
        // order of arrival.
        const int row = devices.allocateRow(id);
        devices.row(row)[DeviceId] = id;
        devices.row(row)[DeviceType] = "12";
    }
    QList<WalkTestZone> list = WalkZonesOf(zones, devices);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).id, QByteArray("1A2B3"));
    // A device that was heard but not learned has zone 0.
    QCOMPARE(list.at(0).zone, 0);
    QVERIFY(!list.at(0).type.isEmpty());
    // Learned: the zone table, in zone order, heard or not.
    zones.ZoneID[6] = "5F3A1";
    // The table counts from 0: entry 6 becomes zone 7 and entry 2 becomes zone 3. They are filled
    // in reverse to show that the list follows the zone number.
    zones.ZoneLabel[6] = QStringLiteral("Garage");
    zones.ZoneID[2] = "1A2B3";
    list = WalkZonesOf(zones, devices);
    // Still two, but not the same two: 9A001 was heard and never learned, so it drops out, while
    // 5F3A1 is listed without having been heard.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).zone, 3);
    QCOMPARE(list.at(1).zone, 7);
    QCOMPARE(list.at(1).label, QStringLiteral("Garage"));
    QCOMPARE(list.at(1).id, QByteArray("5F3A1"));
}

// With tamperToo false an alarm passes the zone. With it true the zone needs an alarm and a
// tamper, in either order or in one packet, and the level of the alarm decides whether it is weak.
void TestWalkTest::score_data()
{
    // Packets in turn: ID, status, level; what the last one did, and the score after.
    QTest::addColumn<bool>("tamperToo");
    QTest::addColumn<QList<QByteArray>>("packets"); // "ID status level"
    QTest::addColumn<WalkTest::Outcome>("last");
    QTest::addColumn<int>("passed");
    QTest::addColumn<int>("weak");
    using O = WalkTest::Outcome;
    QTest::newRow("alarm passes") << false << QList<QByteArray>{"1A2B3 008 -60"} << O::Passed << 1 << 0;
    QTest::newRow("a quiet packet does nothing") << false << QList<QByteArray>{"1A2B3 000 -60"} << O::Nothing << 0 << 0;
    // The limit is -80, and a level on it is still good: -85 counts as weak, -80 in the next row
    // does not.
    QTest::newRow("weak below Good") << false << QList<QByteArray>{"1A2B3 008 -85"} << O::Passed << 1 << 1;
    QTest::newRow("Good is not weak") << false << QList<QByteArray>{"1A2B3 008 -80"} << O::Passed << 1 << 0;
    // The first pass stands. The second trip comes in at -90 yet leaves the weak count at 0.
    QTest::newRow("again") << false << QList<QByteArray>{"1A2B3 008 -60", "1A2B3 004 -90"} << O::Again << 1 << 0;
    QTest::newRow("unknown device") << false << QList<QByteArray>{"9A003 008 -60"} << O::Unknown << 0 << 0;
    // An unknown ID is reported for an alarm only; its tamper gives Nothing.
    QTest::newRow("unknown tamper says nothing") << false << QList<QByteArray>{"9A003 020 -60"} << O::Nothing << 0 << 0;
    QTest::newRow("tamper alone does not pass")
        << false << QList<QByteArray>{"1A2B3 020 -60"} << O::TamperSeen << 0 << 0;
    QTest::newRow("tamper too: alarm first") << true << QList<QByteArray>{"1A2B3 008 -60"} << O::TamperWanted << 0 << 0;
    // The zone passes on the second packet, which is strong at -60, but it stays weak because its
    // alarm came at -88.
    QTest::newRow("tamper too: then its tamper, weak by the alarm")
        << true << QList<QByteArray>{"1A2B3 008 -88", "1A2B3 020 -60"} << O::Passed << 1 << 1;
    QTest::newRow("tamper too: tamper first")
        << true << QList<QByteArray>{"1A2B3 020 -60", "1A2B3 008 -60"} << O::Passed << 1 << 0;
    QTest::newRow("tamper too: both at once") << true << QList<QByteArray>{"1A2B3 02C -60"} << O::Passed << 1 << 0;
    QTest::newRow("key fob button") << false << QList<QByteArray>{"70A01 016 -70"} << O::Passed << 1 << 0;
    // Only 2B001 lies below the limit, at -85, so three zones pass and one is weak.
    QTest::newRow("all three") << false << QList<QByteArray>{"1A2B3 008 -60", "2B001 004 -85", "70A01 016 -70"}
                               << O::Passed << 3 << 1;
}

// Plays the packets of a row into one test, then checks the last outcome, the running counts and
// the finished result, which must agree with each other.
void TestWalkTest::score()
{
    QFETCH(bool, tamperToo);
    QFETCH(QList<QByteArray>, packets);
    QFETCH(WalkTest::Outcome, last);
    QFETCH(int, passed);
    QFETCH(int, weak);
    WalkTest test(threeZones(), tamperToo, 1000);
    WalkTest::Heard heard;
    qint64 at = 2000;
    for (const QByteArray &packet : packets) {
        const QList<QByteArray> f = packet.split(' ');
        // The type follows from the ID to keep the rows short: 70A01 sends as type 01, the others
        // as type 12.
        const QByteArray type = f.at(0).startsWith("70") ? "01" : "12";
        // The time is raised before it is handed over, so packets come at 3000, 4000, 5000.
        // Afterwards at holds the time of the last packet, which the check of passedMs below
        // relies on.
        heard = test.heard(f.at(0), type, f.at(1), f.at(2).toInt(), at += 1000);
    }
    QCOMPARE(heard.outcome, last);
    QCOMPARE(test.passed(), passed);
    QCOMPARE(test.weak(), weak);
    QCOMPARE(test.progressText(), QStringLiteral("%1 of 3 zones passed, %2 weak").arg(passed).arg(weak));
    const WalkTestResult result = test.result(9000);
    QCOMPARE(result.passed(), passed);
    QCOMPARE(WalkTestSummary(result), QStringLiteral("Walk test: %1 of 3 passed, %2 weak").arg(passed).arg(weak));
    // Only a pass by the last packet sets a time equal to at. After Again, for example, the zone
    // passed with an earlier packet. The index in Heard also finds the zone in the result.
    if (last == WalkTest::Outcome::Passed)
        QCOMPARE(result.zones.at(heard.index).passedMs, at);
}

// Besides the text, each row gives the two flags that travel with it. The queue needs them later
// to count passes and keep a weak signal in its summary.
void TestWalkTest::spoken_data()
{
    QTest::addColumn<QList<QByteArray>>("packets");
    QTest::addColumn<bool>("tamperToo");
    QTest::addColumn<QString>("said"); // for the last packet; empty: nothing
    QTest::addColumn<bool>("pass");
    QTest::addColumn<bool>("weak");
    QTest::newRow("passed") << QList<QByteArray>{"1A2B3 008 -60"} << false << "Zone 7, Front door, passed" << true
                            << false;
    QTest::newRow("weak") << QList<QByteArray>{"1A2B3 008 -90"} << false << "Zone 7, Front door, passed, weak signal"
                          << true << true;
    // A repeat has pass false, so a summary counts it as one more trip and not as another zone
    // passed.
    QTest::newRow("again: the zone alone")
        << QList<QByteArray>{"1A2B3 008 -60", "1A2B3 008 -60"} << false << "Zone 7" << false << false;
    QTest::newRow("a label that is its ID is spelled")
        << QList<QByteArray>{"2B001 008 -60"} << false << "Zone 8, 2 B 0 0 1, passed" << true << false;
    QTest::newRow("a device without a zone")
        << QList<QByteArray>{"70A01 016 -60"} << false << "Device 7 0 A 0 1, passed" << true << false;
    QTest::newRow("unknown") << QList<QByteArray>{"9A003 008 -60"} << false << "Unknown device 9 A 0 0 3" << false
                             << false;
    // The zone has its alarm but not its tamper, so pass stays false until the other half comes.
    QTest::newRow("tamper wanted") << QList<QByteArray>{"1A2B3 008 -60"} << true << "Zone 7, Front door, now its tamper"
                                   << false << false;
    QTest::newRow("tamper") << QList<QByteArray>{"1A2B3 020 -60"} << true << "Zone 7, tamper" << false << false;
    QTest::newRow("nothing") << QList<QByteArray>{"1A2B3 000 -60"} << false << "" << false << false;
}

void TestWalkTest::spoken()
{
    QFETCH(QList<QByteArray>, packets);
    QFETCH(bool, tamperToo);
    QFETCH(QString, said);
    QFETCH(bool, pass);
    QFETCH(bool, weak);
    // The start is 0 and each packet comes at 1: the time has no part in what is said.
    WalkTest test(threeZones(), tamperToo, 0);
    WalkTest::Heard heard;
    for (const QByteArray &packet : packets) {
        const QList<QByteArray> f = packet.split(' ');
        heard = test.heard(f.at(0), f.at(0).startsWith("70") ? "01" : "12", f.at(1), f.at(2).toInt(), 1);
    }
    const std::optional<Announcement> a = AnnouncementOf(test, heard);
    // Whether there is anything to say is compared first. The text is read only behind the check
    // for a value, since the row "nothing" yields an empty optional.
    QCOMPARE(a.has_value(), !said.isEmpty());
    if (a)
        QCOMPARE(*a, (Announcement{said, pass, weak}));
}

// Taking the first of several waiting lines leaves the rest as one summary. A single line left
// over keeps its own words.
void TestWalkTest::backlogSummedUp()
{
    AnnouncementQueue queue;
    QVERIFY(!queue.next());
    // One at a time: each said.
    queue.add({QStringLiteral("Zone 1, passed"), true, false});
    queue.add({QStringLiteral("Zone 2, passed"), true, false});
    QCOMPARE(queue.next()->text, QStringLiteral("Zone 1, passed"));
    QCOMPARE(queue.next()->text, QStringLiteral("Zone 2, passed"));
    QVERIFY(!queue.next());
    // A backlog while the voice spoke: the first, then one line for the rest.
    queue.add({QStringLiteral("Zone 3, passed"), true, false});
    queue.add({QStringLiteral("Zone 4, passed, weak signal"), true, true});
    queue.add({QStringLiteral("Zone 5, passed"), true, false});
    queue.add({QStringLiteral("Zone 3"), false, false});
    QCOMPARE(queue.next()->text, QStringLiteral("Zone 3, passed"));
    // Three lines were left behind Zone 3, but they count as one because they will be said as one.
    QCOMPARE(queue.waiting(), 1);
    // Zones 4 and 5 make "2 more zones passed", and the repeat of Zone 3 makes "1 more trip". Each
    // flag is set if one of the merged lines had it; weak comes from Zone 4.
    QCOMPARE(*queue.next(), (Announcement{QStringLiteral("2 more zones passed, 1 more trip"), true, true}));
    QVERIFY(!queue.next());
}

// announce() returns at once. It speaks if the voice is idle and queues if it is busy, and each
// finished signal brings out the next line.
void TestWalkTest::announcerNeverWaits()
{
    Announcer announcer;
    FakeVoice voice;
    announcer.announce({QStringLiteral("before a voice"), true, false}); // nothing to say it with
    announcer.setVoice(&voice);
    announcer.announce({QStringLiteral("Zone 1, passed"), true, false});
    QCOMPARE(voice.heard, QStringList{QStringLiteral("Zone 1, passed")});
    // While it speaks, the next ones wait; a backlog comes summed up.
    for (int zone = 2; zone <= 5; ++zone)
        announcer.announce({QStringLiteral("Zone %1, passed").arg(zone), true, false});
    // Four announcements were made meanwhile and none has interrupted Zone 1.
    QCOMPARE(voice.heard.size(), 1);
    voice.done();
    QCOMPARE(voice.heard.last(), QStringLiteral("Zone 2, passed"));
    voice.done();
    // Zone 2 was taken from the queue by itself, so zones 3, 4 and 5 remain for the summary.
    QCOMPARE(voice.heard.last(), QStringLiteral("3 more zones passed"));
    voice.done();
    QCOMPARE(voice.heard.size(), 3);
    // Muted: nothing said, nothing kept for later.
    announcer.setMuted(true);
    announcer.announce({QStringLiteral("Zone 6, passed"), true, false});
    announcer.setMuted(false);
    voice.done();
    QCOMPARE(voice.heard.size(), 3);
    // said() lists what reached a voice: Zone 1, Zone 2 and the summary. The line before a voice
    // was set and the muted Zone 6 are not in it.
    QCOMPARE(announcer.said().size(), 3);

    // The voice replaced while one waits (the engine broke down): the other says it.
    announcer.announce({QStringLiteral("Zone 7, passed"), true, false});
    announcer.announce({QStringLiteral("Zone 8, passed"), true, false});
    FakeVoice other;
    announcer.setVoice(&other);
    // Zone 7 had already gone to the first voice and is not repeated. Zone 8 is spoken from within
    // setVoice, since the new voice is idle.
    QCOMPARE(other.heard, QStringList{QStringLiteral("Zone 8, passed")});
    voice.done(); // the old voice's end is no longer heard
    QCOMPARE(other.heard.size(), 1);
}

// The choice and the fault are separate questions. A named engine wins, otherwise speechd is
// preferred; the Qt version matters only for the fault.
void TestWalkTest::engineChoice_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QString>("qtVersion");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("fault");
    // flite stands first, so choosing speechd shows a preference and not just the head of the
    // list.
    const QStringList both{QStringLiteral("flite"), QStringLiteral("speechd")};
    QTest::newRow("speech-dispatcher first")
        << QString() << both << QStringLiteral("6.4.2") << QStringLiteral("speechd") << false;
    QTest::newRow("named") << QStringLiteral("flite") << both << QStringLiteral("6.8.0") << QStringLiteral("flite")
                           << false;
    // The only engine is still chosen although it has a fault. It is the fault text that keeps it
    // from being used.
    QTest::newRow("flite of 6.4 alone") << QString() << QStringList{QStringLiteral("flite")} << QStringLiteral("6.4.2")
                                        << QStringLiteral("flite") << true;
    QTest::newRow("flite of 6.4 named") << QStringLiteral("flite") << both << QStringLiteral("6.4.2")
                                        << QStringLiteral("flite") << true;
    QTest::newRow("Windows") << QString() << QStringList{QStringLiteral("sapi"), QStringLiteral("winrt")}
                             << QStringLiteral("6.4.2") << QStringLiteral("sapi") << false;
    // With nothing available the choice is an empty name, and an empty name has no fault.
    QTest::newRow("none") << QString() << QStringList() << QStringLiteral("6.4.2") << QString() << false;
}

// The engine spoken with, and the one known to break the tool left unused.
void TestWalkTest::engineChoice()
{
    QFETCH(QString, wanted);
    QFETCH(QStringList, available);
    QFETCH(QString, qtVersion);
    QFETCH(QString, chosen);
    QFETCH(bool, fault);
    QCOMPARE(ChooseSpeechEngine(wanted, available), chosen);
    // The fault is a text for the user, and an empty one means that the engine can be used.
    QCOMPARE(!SpeechEngineFault(chosen, qtVersion).isEmpty(), fault);
}

void TestWalkTest::engineThatCannotSpeak_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("problem");
    QTest::newRow("not installed") << QStringLiteral("no-such-engine")
                                   << QStringLiteral("The speech engine \"no-such-engine\" is not installed.");
    // This row exists only where flite is installed and the running Qt has the fault, so the
    // number of rows differs between machines. The row above is always there.
    if (SpeechVoice::availableEngines().contains(QStringLiteral("flite")) &&
        !SpeechEngineFault(QStringLiteral("flite"), QString::fromLatin1(qVersion())).isEmpty())
        QTest::newRow("known to fail") << QStringLiteral("flite") << QStringLiteral("The flite speech plugin of Qt");
}

// An engine that cannot speak says why, offers no voice, and still ends each
// announcement (later, never inside the call), so the queue goes on.
void TestWalkTest::engineThatCannotSpeak()
{
    QFETCH(QString, engine);
    QFETCH(QString, problem);
    SpeechVoice voice(engine);
    // Both spies are connected before the event loop runs, so no signal from the engine's start is
    // missed.
    QSignalSpy failed(&voice, &SpeechVoice::failed);
    QSignalSpy finished(&voice, &Voice::finished);
    Announcer announcer;
    announcer.setVoice(&voice);
    // Said before the engine has started: it waits, and ends when the engine cannot say it.
    announcer.announce({QStringLiteral("Zone 1, passed"), true, false});
    // isOpen() tells that the start is over, not that it went well: here it turns true with a
    // problem set.
    QTRY_VERIFY(voice.isOpen());
    // Only the beginning is compared, because a row may give just the first words of the problem.
    QVERIFY2(voice.problem().startsWith(problem), qPrintable(voice.problem()));
    QVERIFY(voice.voices().isEmpty());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(1).toBool(), true); // cut short: the one waiting
    announcer.announce({QStringLiteral("Zone 2, passed"), true, false});
    // One finished for the announcement that waited and one for that made after the failure. The
    // second comes later through the event loop, hence the retry.
    QTRY_COMPARE(finished.count(), 2);
    QVERIFY(!voice.speaking());
    // Both count as said, since they were handed to the voice, even though nothing was heard.
    QCOMPARE(announcer.said().size(), 2);
}

// An application without a GUI is enough: the speech test needs an event loop but no widget.
QTEST_GUILESS_MAIN(TestWalkTest)
#include "tst_walktest.moc"
