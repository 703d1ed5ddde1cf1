// Discovery and learn-in.

#include "WorkflowFixture.h"
#include "data/SnifferParser.h"
#include "support/SnifferLine.h"
#include "workflows/Workflows.h"

#include <QComboBox>
#include <QListWidget>

using namespace tavik;
using namespace tavik::test;
using Frames = QList<QByteArray>;

// Walks through discovery and learn-in. Command6 opens the panel and switches the sniffer on,
// List2 holds the IDs found, and Command17 joins the selected ones with the type in Combo1 into
// entries of List7. Command18 sends a learn frame for each entry; Command19 cancels, and Command7
// clears.
class TestDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discoverSwitchesSnifferOn();
    void typeCodes_data();
    void typeCodes();
    void moveNeedsTypeAndSelection();
    void learnSensors();
    void learnWithEmptyList();
    void cancelAndClear();
    void refreshFeedsDiscoveredList();
};

void TestDiscovery::discoverSwitchesSnifferOn()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command6")->click();
    QVERIFY(!w.ui<QGroupBox>("frameDiscover")->isHidden());
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), w.SnifferOn(), w.SurveyOff()}));
    // Closing the panel leaves the sniffer running, so opening it again has nothing to send.
    w.ui<QPushButton>("Command19")->click();
    w.ui<QPushButton>("Command6")->click();
    QVERIFY(w.takeFrames().isEmpty());
}

// An entry is the ID, a dash and the type code in two digits. The type is matched without regard
// to case or blanks around it, and SHOCK and SMOKE share code 18. An empty entry stands for a
// refusal.
void TestDiscovery::typeCodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("entry");
    QTest::newRow("PIR") << "PIR"
                         << "1A2B3-12";
    QTest::newRow("DWS") << "DWS"
                         << "1A2B3-10";
    QTest::newRow("SHOCK") << "SHOCK"
                           << "1A2B3-18";
    QTest::newRow("SMOKE typed") << "SMOKE"
                                 << "1A2B3-18";
    QTest::newRow("REPEATER") << "REPEATER"
                              << "1A2B3-0A";
    QTest::newRow("lower case pir completed") << "pir"
                                              << "1A2B3-12";
    QTest::newRow("smoke in any case") << "Smoke "
                                       << "1A2B3-18";
    QTest::newRow("unknown type refused") << "GLASS"
                                          << "";
    QTest::newRow("empty type refused") << ""
                                        << "";
}

void TestDiscovery::typeCodes()
{
    QFETCH(QString, type);
    QFETCH(QString, entry);
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QListWidget>("List2")->addItem("1A2B3");
    w.ui<QListWidget>("List2")->item(0)->setSelected(true);
    w.ui<QComboBox>("Combo1")->setEditText(type);
    w.ui<QPushButton>("Command17")->click();
    if (entry.isEmpty()) {
        // Nothing that would be learned as type 0: the technician is told the types.
        QCOMPARE(w.ui<QListWidget>("List7")->count(), 0);
        QCOMPARE(w.messenger.told.size(), 1);
        QVERIFY(
            w.messenger.told[0].contains(QStringLiteral("PIR, DUAL, DWS, SHOCK, PANIC, UNIVERSAL, REPEATER, SMOKE")));
        // The checks below read the first item of List7, which does not exist after a refusal.
        return;
    }
    QCOMPARE(w.ui<QListWidget>("List7")->count(), 1);
    QCOMPARE(w.ui<QListWidget>("List7")->item(0)->text(), entry);
    QVERIFY(w.messenger.told.isEmpty());
}

void TestDiscovery::moveNeedsTypeAndSelection()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QListWidget>("List2")->addItems({"AAAAA", "BBBBB"});
    // Nothing is selected and no type is chosen yet. The second click has a selection but still no
    // type, so neither adds an entry.
    w.ui<QPushButton>("Command17")->click(); // type "-"
    w.ui<QListWidget>("List2")->item(1)->setSelected(true);
    w.ui<QPushButton>("Command17")->click(); // still "-"
    QCOMPARE(w.ui<QListWidget>("List7")->count(), 0);
    // The first type in the box has code 12, as the entry BBBBB-12 shows.
    w.ui<QComboBox>("Combo1")->setCurrentIndex(0);
    w.ui<QPushButton>("Command17")->click();
    w.ui<QPushButton>("Command17")->click(); // the entry stays selected: added again
    QCOMPARE(w.ui<QListWidget>("List7")->count(), 2);
    QCOMPARE(w.ui<QListWidget>("List7")->item(1)->text(), QStringLiteral("BBBBB-12"));
    w.ui<QListWidget>("List2")->clearSelection();
    w.ui<QPushButton>("Command17")->click();
    // A type without a selection adds nothing either; the two entries are those from before.
    QCOMPARE(w.ui<QListWidget>("List7")->count(), 2);
}

void TestDiscovery::learnSensors()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command10")->click(); // sniffer already on
    w.ui<QPushButton>("Command6")->click();
    // A leftover ID, there to show that learning also empties the list of found devices.
    w.ui<QListWidget>("List2")->addItem("9");
    // Two proper entries, one with a short ID and one with a letter that is no hexadecimal digit
    // and no type.
    w.ui<QListWidget>("List7")->addItems({"1A2B3-10", "AB12C-18", "12-0A", "G1234-"});
    w.takeFrames();
    // Each entry is cut at fixed places: two digits, two digits, one digit, then the type after
    // the dash. "12-0A" gives 12, "-0" read as 00, and 0A, with no type left, so 00. "G1234-"
    // gives "G1" read as 00, then 23 and 04.
    w.ui<QPushButton>("Command18")->click();
    QCOMPARE(w.takeFrames(),
             (Frames{w.Empty(), fromHex("C0 11 2A 06 07 1A 2B 03 10 00 FF FF"),
                     fromHex("C0 11 2A 06 07 AB 12 0C 18 00 FF FF"),
                     // Fixed positions: a short ID is read as it stands.
                     fromHex("C0 11 2A 06 07 12 00 0A 00 00 FF FF"), fromHex("C0 11 2A 06 07 00 23 04 00 00 FF FF")}));
    QCOMPARE(w.ui<QListWidget>("List2")->count(), 0);
    QCOMPARE(w.ui<QListWidget>("List7")->count(), 0);
    QVERIFY(w.ui<QGroupBox>("frameDiscover")->isHidden());
}

// The panel was not opened here, so the sniffer is still off. After the empty frame for learning
// come the same three frames that opening discovery sends; in learnSensors they are absent because
// the sniffer is already on.
void TestDiscovery::learnWithEmptyList()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command18")->click();
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), w.Empty(), w.SnifferOn(), w.SurveyOff()}));
    QVERIFY(w.ui<QGroupBox>("frameDiscover")->isHidden());
}

// Cancel drops the chosen entries but keeps the devices found. Clear empties both lists and
// forgets the devices heard.
void TestDiscovery::cancelAndClear()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command6")->click();
    w.ui<QListWidget>("List2")->addItem("AAAAA");
    w.ui<QListWidget>("List7")->addItem("AAAAA-12");
    w.ui<QPushButton>("Command19")->click();
    QVERIFY(w.ui<QGroupBox>("frameDiscover")->isHidden());
    QCOMPARE(w.ui<QListWidget>("List2")->count(), 1);
    QCOMPARE(w.ui<QListWidget>("List7")->count(), 0);

    // Puts a device straight into the table, without the port, so that Clear has something to
    // forget.
    ParseRepeaterLine(w.state, SnifferLine("BBBBB").line());
    w.ui<QListWidget>("List7")->addItem("x");
    w.ui<QPushButton>("Command7")->click();
    // The lookup gives 0 once BBBBB is gone from the table.
    QCOMPARE(w.state.Devices.FindDeviceRow("BBBBB"), 0);
    QCOMPARE(w.ui<QListWidget>("List2")->count(), 0);
    QCOMPARE(w.ui<QListWidget>("List7")->count(), 0);
}

void TestDiscovery::refreshFeedsDiscoveredList()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QCheckBox>("chkEnableDiscovery")->setChecked(true);
    // With short range off, the device at -90 is listed just like the one at -30.
    w.ui<QCheckBox>("chkEnableShortRange")->setChecked(false);
    QVERIFY(w.pty.write(SnifferLine("AAAAA", "s", "0000", "000", "-30").line() +
                        SnifferLine("BBBBB", "s", "0000", "000", "-90").line()));
    // The lines arrive through the event loop, so the test waits until both are shown before it
    // fires the timer.
    QTRY_COMPARE(w.ui<TextListView>("List4")->ListCount(), 2);
    // The timer is fired by hand instead of waited for, and twice, to show that a second refresh
    // does not list a device again.
    fire(w.window.get(), "Timer4");
    fire(w.window.get(), "Timer4");
    QCOMPARE(w.ui<QListWidget>("List2")->count(), 2);
    QCOMPARE(w.ui<TextListView>("List3")->ListCount(), 2);
    QCOMPARE(w.ui<TextListView>("List3")->List(0), QStringLiteral("AAAAA-000- --OK-- "));
}

QTEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"
