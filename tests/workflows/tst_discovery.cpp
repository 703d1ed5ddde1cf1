// Discovery and learn-in.

#include "WorkflowFixture.h"
#include "Workflows.h"
#include "../data/SnifferLine.h"
#include "SnifferParser.h"

#include <QComboBox>
#include <QListWidget>

using namespace tavik;
using namespace tavik::test;
using Frames = QList<QByteArray>;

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
    w.window->Command6->click();
    QVERIFY(!w.window->frameDiscover->isHidden());
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), w.SnifferOn(), w.SurveyOff()}));
    w.window->Command19->click();
    w.window->Command6->click();
    QVERIFY(w.takeFrames().isEmpty());
}

void TestDiscovery::typeCodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("entry");
    QTest::newRow("PIR") << "PIR" << "1A2B3-12";
    QTest::newRow("DWS") << "DWS" << "1A2B3-10";
    QTest::newRow("SHOCK") << "SHOCK" << "1A2B3-18";
    QTest::newRow("SMOKE typed") << "SMOKE" << "1A2B3-18";
    QTest::newRow("REPEATER") << "REPEATER" << "1A2B3-0A";
    QTest::newRow("lower case pir completed") << "pir" << "1A2B3-12";
    QTest::newRow("smoke in any case") << "Smoke " << "1A2B3-18";
    QTest::newRow("unknown type refused") << "GLASS" << "";
    QTest::newRow("empty type refused") << "" << "";
}

void TestDiscovery::typeCodes()
{
    QFETCH(QString, type);
    QFETCH(QString, entry);
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.window->List2->addItem("1A2B3");
    w.window->List2->item(0)->setSelected(true);
    w.window->Combo1->setEditText(type);
    w.window->Command17->click();
    if (entry.isEmpty()) {
        // Nothing that would be learned as type 0: the technician is told the types.
        QCOMPARE(w.window->List7->count(), 0);
        QCOMPARE(w.messenger.told.size(), 1);
        QVERIFY(w.messenger.told[0].contains(QStringLiteral("PIR, DUAL, DWS, SHOCK, PANIC, UNIVERSAL, REPEATER, SMOKE")));
        return;
    }
    QCOMPARE(w.window->List7->count(), 1);
    QCOMPARE(w.window->List7->item(0)->text(), entry);
    QVERIFY(w.messenger.told.isEmpty());
}

void TestDiscovery::moveNeedsTypeAndSelection()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.window->List2->addItems({"AAAAA", "BBBBB"});
    w.window->Command17->click(); // type "-"
    w.window->List2->item(1)->setSelected(true);
    w.window->Command17->click(); // still "-"
    QCOMPARE(w.window->List7->count(), 0);
    w.window->Combo1->setCurrentIndex(0);
    w.window->Command17->click();
    w.window->Command17->click(); // the entry stays selected: added again
    QCOMPARE(w.window->List7->count(), 2);
    QCOMPARE(w.window->List7->item(1)->text(), QStringLiteral("BBBBB-12"));
    w.window->List2->clearSelection();
    w.window->Command17->click();
    QCOMPARE(w.window->List7->count(), 2);
}

void TestDiscovery::learnSensors()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.window->Command10->click(); // sniffer already on
    w.window->Command6->click();
    w.window->List2->addItem("9");
    w.window->List7->addItems({"1A2B3-10", "AB12C-18", "12-0A", "G1234-"});
    w.takeFrames();
    w.window->Command18->click();
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), fromHex("C0 11 2A 06 07 1A 2B 03 10 00 FF FF"),
                                     fromHex("C0 11 2A 06 07 AB 12 0C 18 00 FF FF"),
                                     // Fixed positions: a short ID is read as it stands.
                                     fromHex("C0 11 2A 06 07 12 00 0A 00 00 FF FF"),
                                     fromHex("C0 11 2A 06 07 00 23 04 00 00 FF FF")}));
    QCOMPARE(w.window->List2->count(), 0);
    QCOMPARE(w.window->List7->count(), 0);
    QVERIFY(w.window->frameDiscover->isHidden());
}

void TestDiscovery::learnWithEmptyList()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.window->Command18->click();
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), w.Empty(), w.SnifferOn(), w.SurveyOff()}));
    QVERIFY(w.window->frameDiscover->isHidden());
}

void TestDiscovery::cancelAndClear()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.window->Command6->click();
    w.window->List2->addItem("AAAAA");
    w.window->List7->addItem("AAAAA-12");
    w.window->Command19->click();
    QVERIFY(w.window->frameDiscover->isHidden());
    QCOMPARE(w.window->List2->count(), 1);
    QCOMPARE(w.window->List7->count(), 0);

    ParseRepeaterLine(w.state, SnifferLine("BBBBB").line());
    w.window->List7->addItem("x");
    w.window->Command7->click();
    QCOMPARE(w.state.Devices.FindDeviceRow("BBBBB"), 0);
    QCOMPARE(w.window->List2->count(), 0);
    QCOMPARE(w.window->List7->count(), 0);
}

void TestDiscovery::refreshFeedsDiscoveredList()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.window->chkEnableDiscovery->setChecked(true);
    w.window->chkEnableShortRange->setChecked(false);
    QVERIFY(w.pty.write(SnifferLine("AAAAA", "s", "0000", "000", "-30").line() +
                        SnifferLine("BBBBB", "s", "0000", "000", "-90").line()));
    QTRY_COMPARE(w.window->List4->ListCount(), 2);
    w.window->Timer4_Timer();
    w.window->Timer4_Timer();
    QCOMPARE(w.window->List2->count(), 2);
    QCOMPARE(w.window->List3->ListCount(), 2);
    QCOMPARE(w.window->List3->List(0), QStringLiteral("AAAAA-000- --OK-- "));
}

QTEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"
