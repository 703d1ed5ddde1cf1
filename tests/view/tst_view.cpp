// Status decoder, refresh cycle and the zone dashboard.

#include "common/Basic.h"
#include "controls/LevelBar.h"
#include "data/DeviceHealth.h"
#include "data/SensorTypes.h"
#include "data/SnifferParser.h"
#include "presentation/RefreshCycle.h"
#include "presentation/StatusDecoder.h"
#include "state/ModSniffer.h"
#include "support/SnifferLine.h"
#include "view/ListBoxes.h"
#include "view/ZoneDashboard.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace tavik;

namespace {
// Packs the two state flags that UpdateZonePanels wants. It reads them at the moment of the call,
// so a test that changes a flag between two updates gets the new mode with the next call.
ZoneDashboard::ZoneMode zoneMode(const ModSniffer &s)
{
    return {IsOn(s.SensorListLoaded), IsOn(s.ZoneClearPending)};
}

// Hands each line to the parser in the order given, with no port or session between, so the table
// is up to date when this returns.
void feed(ModSniffer &s, const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines)
        ParseRepeaterLine(s, line);
}

// A device with the given status code, type and path-1/path-2 lowest levels.
void device(ModSniffer &s, const QByteArray &id, const QByteArray &status, const QByteArray &level,
            const QByteArray &type = "05")
{
    // The message number is fixed at 0000 and the path at 1, so two calls for one device carry the
    // same message. A test that needs a new message each time numbers its own lines, as
    // cycleRemakesWhatChanged does.
    feed(s, {SnifferLine(id, "s", "0000", status, level, "1", type).line()});
}
} // namespace

// Qt Test runs each private slot as a test. Where a slot of the same name ending in _data exists,
// it runs first, and the test then runs once per row of its table. Each test builds its own
// ModSniffer, tables and widgets, so none depends on what another left behind.
class TestView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeStatus_data();
    void decodeStatus();
    void textAndWarningsAgree();
    void averageLevel_data();
    void averageLevel();
    void refreshShowsRowsWithIdAndStatus();
    void discoveryFeed_data();
    void discoveryFeed();
    void cycleRemakesWhatChanged();
    void removeDuplicatesKeepsFirstAndSelection();
    void colourClasses_data();
    void colourClasses();
    void packetCountText_data();
    void packetCountText();
    void sequentialFill();
    void zoneModeFill();
    void hiddenDashboardShowsTheNewestFillWhenOpened();
    void panelsSpeakTheirCaptions();
};

// A flag code is read character by character. In 08A the 8 gives -B and the A gives -A1 and -E:DR.
// The long codes of type 09 are split differently: three characters of head, then two hex digits
// of temperature. The rows fit (v - 72) * 5 / 9: 0x64 is 100, so 28 * 5 / 9 = 15.56, while 0x63
// gives exactly 15 and is written without decimals. An unknown head drops only the head's text,
// and digits that are not hex leave a question mark.
void TestView::decodeStatus_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("battery, alarm 1, dual resistor") << QByteArray("08A") << QByteArray("05") << "-B-A1-E:DR-";
    QTest::newRow("key fob arm") << QByteArray("016") << QByteArray("01") << "B Arm-";
    QTest::newRow("key fob unknown buttons") << QByteArray("010") << QByteArray("01") << " 1 -";
    QTest::newRow("key fob star keeps P1") << QByteArray("10F") << QByteArray("01") << " 1 B Star-";
    QTest::newRow("key fob code in lower case not found") << QByteArray("01a") << QByteArray("01") << " 1 -";
    QTest::newRow("all ok") << QByteArray("000") << QByteArray("05") << " --OK-- ";
    QTest::newRow("one character") << QByteArray("9") << QByteArray("05") << " 8  1 -";
    QTest::newRow("lowest bit of c2 with c1") << QByteArray("11") << QByteArray("05") << " 1  1 -";
    QTest::newRow("letters in c1 and c2 set nothing") << QByteArray("AB0") << QByteArray("05") << " --OK-- ";
    QTest::newRow("F in c3 sets all four inputs") << QByteArray("00F") << QByteArray("05") << "-A1-A2-E:DR-E:S/O-";
    QTest::newRow("supervision and tamper") << QByteArray("060") << QByteArray("05") << "-S-T-";
    QTest::newRow("temperature 15.56") << QByteArray("1006400") << QByteArray("09") << "-OK- T:15.56 C";
    QTest::newRow("temperature exactly 15") << QByteArray("1006300") << QByteArray("09") << "-OK- T:15 C";
    QTest::newRow("temperature 0") << QByteArray("1004800") << QByteArray("09") << "-OK- T:0 C";
    QTest::newRow("temperature with hex letters") << QByteArray("0026C00") << QByteArray("09") << "-OK- T:20 C";
    QTest::newRow("temperature button pressed") << QByteArray("0106400") << QByteArray("09") << "-SB- T:15.56 C";
    QTest::newRow("temperature head unknown") << QByteArray("0906300") << QByteArray("09") << " T:15 C";
    QTest::newRow("temperature not hex") << QByteArray("100ZZ00") << QByteArray("09") << "-OK- T:?";
}

void TestView::decodeStatus()
{
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, type);
    QFETCH(QString, text);
    // The locale is given outright because 15.56 is written with its decimal sign; under a locale
    // with a decimal comma the expected text would not match.
    QCOMPARE(DecodeStatus(code, type, QLocale(QLocale::English)), text);
}

// The status column's text and the inspector's warnings read one decoder:
// for every flag-form code of a sensor and of a key fob, they say the same.
void TestView::textAndWarningsAgree()
{
    // The sixteen hex digits plus two characters that are none, so codes that cannot be read as
    // flags are compared too: 18 * 18 * 18 = 5832 codes for each type.
    const QByteArray digits = "0123456789ABCDEFx ";
    for (const QByteArray &type : {QByteArray("12"), QByteArray("01")}) {
        for (const char a : digits) {
            for (const char b : digits) {
                for (const char c : digits) {
                    // Exactly three characters, so no code here takes the long temperature form.
                    const QByteArray code = QByteArray(1, a) + b + c;
                    const QString text = DecodeStatus(code, type);
                    const unsigned w = WarningsOf(code, type);
                    // A key fob code whose last two characters name a button has its text replaced
                    // by the button's name, as 016 reads "B Arm-". The text then holds no flags to
                    // search for.
                    const bool buttons = type == "01" && KeyFobButtonsText(code.mid(1, 2));
                    // For a recognised button the right side is false, so the flag has to be clear
                    // whatever the code's digits would say on a sensor. The same holds for the
                    // next two checks. The code is printed on failure, as it is the only clue to
                    // which of the thousands failed.
                    QVERIFY2(bool(w & LowBattery) == (!buttons && text.contains(QLatin1String("-B"))),
                             code.constData());
                    // The leading dash matters: "E:S/O" also holds an S, but after a colon, so an
                    // input fault is not taken for supervision.
                    QVERIFY2(bool(w & Supervision) == (!buttons && text.contains(QLatin1String("-S"))),
                             code.constData());
                    QVERIFY2(bool(w & Tamper) == (!buttons && text.contains(QLatin1String("-T"))), code.constData());
                    // Alarm goes the other way from the three flags above: a recognised button has
                    // to raise it, although the text shows no "-A". Either input, A1 or A2,
                    // counts.
                    QVERIFY2(bool(w & Alarm) == (text.contains(QLatin1String("-A")) || buttons), code.constData());
                }
            }
        }
    }
}

// Highs of 0 or empty are left out, so the first row is the mean of -65 and -70, -67.5, which
// rounds to the even -68; -64.5 rounds to -64 by the same rule. With highs present, path 1 gives
// (40 + 44) / 2 = 42 and path 2 (50 + 51) / 2 = 50.5, whose mean 46.25 rounds to 46. Text that is
// no number still takes part as 0: (0 - 20) / 2 = -10.
void TestView::averageLevel_data()
{
    QTest::addColumn<QByteArrayList>("cells"); // low1, low2, high1, high2
    QTest::addColumn<int>("average");
    QTest::newRow("mean of lows, half to even down") << QByteArrayList{"-65", "-70", "0", ""} << -68;
    QTest::newRow("mean of lows, half to even up") << QByteArrayList{"-64", "-65", "", ""} << -64;
    QTest::newRow("mean of path means") << QByteArrayList{"40", "50", "44", "51"} << 46;
    QTest::newRow("garbage reads as 0") << QByteArrayList{"abc", "-20", "", ""} << -10;
}

void TestView::averageLevel()
{
    QFETCH(QByteArrayList, cells);
    QFETCH(int, average);
    DeviceTable table;
    // The cells are written straight into the row, which allows contents such as "abc" or an empty
    // high without finding a line that would produce them.
    const int row = table.allocateRow("ABCDE");
    table.row(row)[Rssi1Low] = cells[0];
    table.row(row)[Rssi2Low] = cells[1];
    table.row(row)[Rssi1High] = cells[2];
    table.row(row)[Rssi2High] = cells[3];
    QCOMPARE(int(AverageLevel(table, row)), average);
}

void TestView::refreshShowsRowsWithIdAndStatus()
{
    ModSniffer s;
    // An empty table has to give an empty list, not one blank entry.
    QCOMPARE(RefreshTick(s.Devices, {}).summary, QStringList());
    device(s, "1A2B3", "08A", "-60");
    feed(s, {SnifferLine("LEARN", "l").line()}); // no status code: not shown
    device(s, "00001", "000", "-40");
    const RefreshResult r = RefreshTick(s.Devices, {}, QLocale(QLocale::English));
    QCOMPARE(r.summary, QStringList({"1A2B3-08A--B-A1-E:DR-", "00001-000- --OK-- "}));
    // The places in shown count the displayed rows only. The table row is carried in each entry's
    // own field, and that is the one to use for looking up cells.
    QCOMPARE(r.shown.size(), 2);
    // Heard on path 1 only, the device averages to that level itself; the silent path does not
    // pull it towards 0.
    QCOMPARE(r.shown[1].average, qint16(-40));
    QVERIFY(r.discovered.isEmpty());
}

void TestView::discoveryFeed_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("shortRange");
    QTest::addColumn<QByteArrayList>("discovered");
    // The limit is strict: EDGE1 at exactly -18 stays out and STRNG at -17 gets in. The last row
    // leaves short range on, to show that it does not start the feed by itself.
    QTest::newRow("short range: above -18 only") << true << true << QByteArrayList{"STRNG"};
    QTest::newRow("any range") << true << false << QByteArrayList{"EDGE1", "STRNG", "WEAK1"};
    QTest::newRow("disabled") << false << true << QByteArrayList{};
}

void TestView::discoveryFeed()
{
    QFETCH(bool, enable);
    QFETCH(bool, shortRange);
    QFETCH(QByteArrayList, discovered);
    ModSniffer s;
    device(s, "EDGE1", "000", "-18");
    device(s, "STRNG", "000", "-17");
    device(s, "WEAK1", "000", "-90");
    QCOMPARE(RefreshTick(s.Devices, {enable, shortRange}).discovered, discovered);
}

// A cycle that keeps the texts of unchanged rows shows, after every kind of
// change, what a tick made afresh shows.
void TestView::cycleRemakesWhatChanged()
{
    // The steps below build on one table and one cycle, so their order matters: each changes one
    // thing against what the cycle kept from the tick before.
    ModSniffer s;
    RefreshCycle cycle;
    QLocale locale(QLocale::English);
    // Declared outside the lambda so that the checks after each differs() can look at the result
    // of that very tick.
    RefreshResult kept;
    // What the cycle's tick shows and a fresh tick does not; empty when they agree.
    auto differs = [&] {
        // Both ticks get the same options, with discovery on and no range limit, so that the
        // discovered lists have entries to compare. The call also moves the cycle on: leaving one
        // out would merge two changes into one tick.
        kept = cycle.tick(s.Devices, {true, false}, locale);
        const RefreshResult fresh = RefreshTick(s.Devices, {true, false}, locale);
        if (kept.summary != fresh.summary)
            return kept.summary.join(u'|') + QStringLiteral(" against ") + fresh.summary.join(u'|');
        // The sizes are compared before the loop, which uses one index for both lists.
        if (kept.discovered != fresh.discovered || kept.shown.size() != fresh.shown.size())
            return QStringLiteral("the discovered or shown rows");
        for (qsizetype i = 0; i < kept.shown.size(); ++i) {
            const ShownRow &a = kept.shown[i], &b = fresh.shown[i];
            if (a.row != b.row || a.statusText != b.statusText || a.average != b.average)
                return QStringLiteral("shown row %1").arg(i);
        }
        return QString();
    };
    // Each packet a new message of its device, so that it is written in full.
    int message = 0;
    auto packet = [&](const QByteArray &id, const QByteArray &status, const QByteArray &level,
                      const QByteArray &type = "05") {
        // The number rises with every call and is padded to four digits, so the first packet is
        // 0001. With a fixed number, later packets would count as repeats of the same message.
        const QByteArray number = QByteArray::number(++message).rightJustified(4, '0');
        feed(s, {SnifferLine(id, "s", number, status, level, "1", type).line()});
    };
    packet("1A2B3", "08A", "-60");
    packet("00001", "000", "-40");
    QCOMPARE(differs(), QString());
    QCOMPARE(kept.summary, QStringList({"1A2B3-08A--B-A1-E:DR-", "00001-000- --OK-- "}));
    // A second tick on an untouched table is answered from the kept texts, which have to survive
    // being used once.
    QCOMPARE(differs(), QString()); // nothing changed
    packet("1A2B3", "000", "-60");
    QCOMPARE(differs(), QString());
    QCOMPARE(kept.summary.first(), QStringLiteral("1A2B3-000- --OK-- "));
    packet("00001", "000", "-80");
    QCOMPARE(differs(), QString());
    QCOMPARE(kept.shown[1].average, qint16(-80));
    // A repeat of the same message on the other path: its levels written over in place.
    feed(s, {SnifferLine("00001", "s", QByteArray::number(message).rightJustified(4, '0'), "000", "-90", "2", "05")
                 .line()});
    // The line above reuses the current number instead of raising it, which makes it a repeat of
    // the last packet. Path 1 holds -80 and path 2 now -90, so the average checked next is -85.
    QCOMPARE(differs(), QString());
    QCOMPARE(kept.shown[1].average, qint16(-85));
    // Written into the cell directly, not by a parsed line: the cycle has to notice this kind of
    // change too.
    s.Devices.row(2)[Rssi2High] = "-20"; // the other path's latest level
    QCOMPARE(differs(), QString());
    // Text depends on code and type together, so a kept text may not be reused just because the
    // code is the same.
    packet("1A2B3", "000", "-60", "0A"); // the same code read as another type
    QCOMPARE(differs(), QString());
    // The lambda holds the locale by reference, so from here on both the cycle and the fresh tick
    // use the German one.
    locale = QLocale(QLocale::German);
    packet("00001", "0FF", "-80", "0A");
    QCOMPARE(differs(), QString());
    // A text kept by row number alone would now show the old device's status under the new ID.
    s.Devices.ClearDeviceTable();
    packet("FFFFF", "000", "-30"); // another device in the same row
    QCOMPARE(differs(), QString());
    QCOMPARE(kept.summary, QStringList({"FFFFF-000- --OK-- "}));
    // The device keeps its row and ID but loses its status code, which takes it out of the
    // display; the cycle has to drop the entry it kept.
    s.Devices.row(s.Devices.FindDeviceRow("FFFFF"))[StatusCode].clear();
    QCOMPARE(differs(), QString());
    QVERIFY(kept.summary.isEmpty());
}

void TestView::removeDuplicatesKeepsFirstAndSelection()
{
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.addItems({"A", "B"});
    list.item(1)->setSelected(true);
    // The batch repeats both entries of the list and one of its own. Only C is new and it is added
    // once, while B stays selected, which emptying and refilling the list would have undone.
    AddDiscovered(&list, {"B", "C", "A", "C"});
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list.item(i)->text();
    QCOMPARE(entries, QStringList({"A", "B", "C"}));
    QVERIFY(list.item(1)->isSelected());

    // These are added past AddDiscovered to get real duplicates into the list. The first of each
    // stays in its place, so only D joins A, B and C.
    list.addItems({"A", "C", "D", "A"});
    RemoveListBoxDuplicates(&list);
    entries.clear();
    for (int i = 0; i < list.count(); ++i)
        entries << list.item(i)->text();
    QCOMPARE(entries, QStringList({"A", "B", "C", "D"}));
}

// The classes go by the size of the level without its sign: up to 70 is ideal, 71 to 80 good,
// above that bad. The rows sit on both sides of each limit, where a wrong comparison would show.
void TestView::colourClasses_data()
{
    QTest::addColumn<int>("average");
    QTest::addColumn<int>("cls");
    QTest::newRow("70 ideal") << -70 << int(ColourClass::Ideal);
    QTest::newRow("71 good") << -71 << int(ColourClass::Good);
    QTest::newRow("80 good") << -80 << int(ColourClass::Good);
    QTest::newRow("81 bad") << -81 << int(ColourClass::Bad);
    QTest::newRow("positive 75 like -75") << 75 << int(ColourClass::Good);
}

void TestView::colourClasses()
{
    QFETCH(int, average);
    QFETCH(int, cls);
    QCOMPARE(int(colourClassOf(average)), cls);
}

// The expected texts are half the count, with halves rounded to the even number: 3 gives 1.5 and
// reads 2, 5 gives 2.5 and also reads 2, and 7 gives 3.5 and reads 4. A single packet therefore
// shows as 0.
void TestView::packetCountText_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QString>("text");
    for (auto [c, t] : {std::pair{"1", "0"}, {"2", "1"}, {"3", "2"}, {"5", "2"}, {"7", "4"}})
        QTest::newRow(c) << QByteArray(c) << QString::fromLatin1(t);
}

void TestView::packetCountText()
{
    QFETCH(QByteArray, count);
    QFETCH(QString, text);
    QCOMPARE(PacketCountText(count), text);
}

void TestView::sequentialFill()
{
    QWidget frame;
    ZoneDashboard d(&frame);
    d.InitZonePanels();
    ModSniffer s;
    device(s, "AAAAA", "000", "-65");
    device(s, "BBBBB", "000", "-85");
    // One refresh as the dashboard sees it. startTick has to come before the rows: it sends the
    // filling back to the first panel, and without it each tick would go on where the last one
    // ended.
    auto tick = [&] {
        const RefreshResult r = RefreshTick(s.Devices, {}, QLocale(QLocale::English));
        d.startTick();
        for (const ShownRow &row : r.shown)
            d.UpdateZonePanels(s.Devices, s.Zones, zoneMode(s), row.row, row.statusText, row.average);
    };
    tick();
    ZonePanel *p0 = d.panel(0), *p1 = d.panel(1);
    QCOMPARE(p0->txtID->text(), QStringLiteral("AAAAA"));
    QCOMPARE(p0->txtRSSI->text(), QStringLiteral("-65"));
    // The bar's level is the average counted up from -100: 100 - 65 = 35. Its caption keeps the
    // average itself.
    QCOMPARE(p0->lumoProgressBar1->level(), 35);
    QCOMPARE(p0->lumoProgressBar1->caption(), QStringLiteral("-65"));
    QCOMPARE(p0->lumoProgressBar1->barColour(), Colour::Green);
    QCOMPARE(p0->lumoProgressBar1->secondColour(), Colour::White);
    QCOMPARE(p1->lumoProgressBar1->secondColour(), Colour::Red);
    QCOMPARE(p1->rssiBackground(), Colour::Red);
    QCOMPARE(p0->title(), QStringLiteral("Sensor 1"));
    QCOMPARE(p0->txtPktCnt->text(), QStringLiteral("0"));

    // Heard again with the same status and level: only the count moved, and it shows.
    device(s, "AAAAA", "000", "-65");
    device(s, "AAAAA", "000", "-65");
    tick();
    // The expected text comes from the table's own count, and the next check makes sure that it
    // has really moved on from the first tick's 0.
    QCOMPARE(p0->txtPktCnt->text(), PacketCountText(s.Devices.cell(s.Devices.FindDeviceRow("AAAAA"), PacketCount)));
    QVERIFY(p0->txtPktCnt->text() != QStringLiteral("0"));

    // Fewer rows in a later tick: the panels beyond keep what they showed.
    s.Devices.ClearDeviceTable();
    device(s, "CCCCC", "000", "-50");
    tick();
    QCOMPARE(p0->txtID->text(), QStringLiteral("CCCCC"));
    QCOMPARE(p1->txtID->text(), QStringLiteral("BBBBB"));
    // This counts from 1 while panel() counts from 0: one row has filled panel(0), and the next is
    // number 2.
    QCOMPARE(d.NextPanel(), 2);
}

void TestView::zoneModeFill()
{
    QWidget frame;
    ZoneDashboard d(&frame);
    d.InitZonePanels();
    ModSniffer s;
    // The same ID is given to two zones, so that one row of the device table has to fill both
    // panels. With a sensor list loaded, the panels are found by ID, not in turn, which is why no
    // startTick is called here.
    s.Zones.ZoneID[3] = "AAAAA";
    s.Zones.ZoneLabel[3] = QStringLiteral("Kitchen");
    s.Zones.ZoneID[7] = "AAAAA";
    s.Zones.ZoneLabel[7] = QStringLiteral("Hall");
    s.SensorListLoaded = True;
    s.ZoneClearPending = True;
    // Clearing captions a panel by its zone's ID and sets the bar to the window's background; the
    // zone's label comes back only when its device is heard.
    d.ClearZonePanels(s.Zones);
    QCOMPARE(d.panel(3)->title(), QStringLiteral("ID: AAAAA"));
    QCOMPARE(d.panel(3)->lumoProgressBar1->barColour(), Colour::WindowBackground);
    device(s, "AAAAA", "000", "-85");
    const RefreshResult r = RefreshTick(s.Devices, {});
    d.UpdateZonePanels(s.Devices, s.Zones, zoneMode(s), r.shown[0].row, r.shown[0].statusText, r.shown[0].average);
    s.ZoneClearPending = False; // the caller's part, after the tick
    QCOMPARE(d.panel(3)->title(), QStringLiteral("Kitchen"));
    QCOMPARE(d.panel(7)->title(), QStringLiteral("Hall"));
    QCOMPARE(d.panel(0)->title(), QString()); // blanked by the pending clear, device never heard
    QCOMPARE(d.panel(3)->lumoProgressBar1->secondColour(), Colour::Red);

    // Once "Bad", the second colour stays red in zone mode.
    s.Devices.ResetDeviceTable();
    device(s, "AAAAA", "000", "-40");
    const RefreshResult better = RefreshTick(s.Devices, {});
    d.UpdateZonePanels(s.Devices, s.Zones, zoneMode(s), better.shown[0].row, better.shown[0].statusText,
                       better.shown[0].average);
    // The bar's own colour follows the newest average, so the two colours of one bar disagree here
    // on purpose.
    QCOMPARE(d.panel(3)->lumoProgressBar1->barColour(), Colour::Green);
    QCOMPARE(d.panel(3)->lumoProgressBar1->secondColour(), Colour::Red);

    // Captioned by ID in between: the same row, unchanged, puts its label back.
    d.captionZoneIds(s.Zones);
    QCOMPARE(d.panel(3)->title(), QStringLiteral("ID: AAAAA"));
    d.UpdateZonePanels(s.Devices, s.Zones, zoneMode(s), better.shown[0].row, better.shown[0].statusText,
                       better.shown[0].average);
    QCOMPARE(d.panel(3)->title(), QStringLiteral("Kitchen"));
    // Blanked in between: filled again.
    d.ClearZonePanels(s.Zones);
    d.UpdateZonePanels(s.Devices, s.Zones, zoneMode(s), better.shown[0].row, better.shown[0].statusText,
                       better.shown[0].average);
    QCOMPARE(d.panel(3)->txtID->text(), QStringLiteral("AAAAA"));
}

// A hidden dashboard shows, once opened, what it would show had it been open
// all along; what else was written to a panel in between keeps its order.
void TestView::hiddenDashboardShowsTheNewestFillWhenOpened()
{
    QWidget frame;
    ZoneDashboard d(&frame);
    d.InitZonePanels();
    // Shown once and then hidden, so the panels are in the state of a window that was open and got
    // closed.
    frame.show();
    frame.hide();
    ModSniffer s;
    s.Zones.ZoneID[2] = "AAAAA";
    s.Zones.ZoneLabel[2] = QStringLiteral("Porch");
    s.SensorListLoaded = True;
    // Refreshes and fills in one step. Taking shown[0] is right because AAAAA is the only device
    // in the table.
    auto fill = [&](const QByteArray &level) {
        device(s, "AAAAA", "000", level);
        const RefreshResult r = RefreshTick(s.Devices, {});
        d.UpdateZonePanels(s.Devices, s.Zones, zoneMode(s), r.shown[0].row, r.shown[0].statusText, r.shown[0].average);
    };
    ZonePanel *p = d.panel(2);
    // This fill is never seen, as a newer one replaces it before the frame opens, yet its red has
    // to last. Keeping only the newest fill for later would lose it.
    fill("-85"); // bad: the second colour turns red, and stays so in zone mode
    s.Devices.ResetDeviceTable();
    fill("-40");
    // Read while the frame is still hidden: captions may not wait for the opening as the panel's
    // other contents may.
    QCOMPARE(p->title(), QStringLiteral("Porch")); // captions at once
    frame.show();
    QCOMPARE(p->txtID->text(), QStringLiteral("AAAAA"));
    QCOMPARE(p->txtRSSI->text(), QString::number(RefreshTick(s.Devices, {}).shown[0].average));
    QCOMPARE(p->txtPktCnt->text(), PacketCountText(s.Devices.cell(s.Devices.FindDeviceRow("AAAAA"), PacketCount)));
    QCOMPARE(p->lumoProgressBar1->barColour(), Colour::Green);
    QCOMPARE(p->lumoProgressBar1->secondColour(), Colour::Red);

    // Filled while hidden, then blanked: blank it stays, opened or not.
    frame.hide();
    // The order is the point: a fill put off until the frame opens must be dropped by the later
    // clearing, or it would come back over the blank panel.
    fill("-50");
    d.ClearZonePanels(s.Zones);
    frame.show();
    QVERIFY(p->txtID->text().isEmpty());
    QVERIFY(p->lumoProgressBar1->caption().isEmpty());
    QCOMPARE(p->lumoProgressBar1->barColour(), Colour::WindowBackground);
}

// Screen readers and UI automation name each panel by its own caption, in
// step with every change of it.
void TestView::panelsSpeakTheirCaptions()
{
    QWidget frame;
    // The parent gets a name of its own, so a panel that merely passed on its parent's name would
    // fail the checks below.
    frame.setAccessibleName(QStringLiteral("ZoneOverview"));
    ZoneDashboard d(&frame);
    auto name = [&](int k) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(d.panel(k));
        // A panel without an accessible interface yields a text that matches no caption, so the
        // check fails with a readable message instead of a crash.
        return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    d.InitZonePanels();
    QCOMPARE(name(0), QStringLiteral("Sensor 1"));
    QCOMPARE(name(47), QStringLiteral("Sensor 48"));
    ModSniffer s;
    s.Zones.ZoneID[6] = "2B001";
    s.Zones.ZoneLabel[6] = QStringLiteral("Garage");
    d.captionZoneIds(s.Zones);
    QCOMPARE(name(6), QStringLiteral("ID: 2B001"));
    s.SensorListLoaded = True;
    // The pending clear makes the update blank the panels whose device was not heard. Panel 5 thus
    // gets the empty caption that the later checks need.
    s.ZoneClearPending = True;
    device(s, "2B001", "000", "-60");
    const RefreshResult r = RefreshTick(s.Devices, {});
    d.UpdateZonePanels(s.Devices, s.Zones, zoneMode(s), r.shown[0].row, r.shown[0].statusText, r.shown[0].average);
    QCOMPARE(name(6), QStringLiteral("Garage"));
    QCOMPARE(d.panel(5)->title(), QString());
    QCOMPARE(name(5), QStringLiteral("Zone panel 6")); // a blank caption still names its place
    d.captionSensors();
    QCOMPARE(name(6), QStringLiteral("Sensor 7"));
}

// Supplies the main function and the application object without which no widget can be made, then
// runs the slots of TestView. The include that follows is needed because a class with Q_OBJECT is
// defined in this source file, not in a header.
QTEST_MAIN(TestView)
#include "tst_view.moc"
