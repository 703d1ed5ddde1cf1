// Zone table commands: Load Rep.dev., Load / Unload Sensorlist, Save Sensorlist.

#include "WorkflowFixture.h"
#include "data/SensorListFile.h"
#include "data/SnifferParser.h"
#include "support/SnifferLine.h"
#include "view/ZoneDashboard.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>

using namespace tavik;
using namespace tavik::test;
using Frames = QList<QByteArray>;

// Drives the zone table buttons of a connected window and checks what each one sends, shows and
// stores. Each test builds its own ConnectedWindow, clicks a button, then compares the frames
// sent, the shared state, the widgets and the messages told. Input arrives either through the pty
// or straight through ParseRepeaterLine, and timers are fired by hand so that no test waits for a
// tick. Flags in the state are qint16, with -1 for on and 0 for off, and QCOMPARE needs both sides
// to have the same type, hence the casts.
class TestZoneTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadRepeaterDevices_data();
    void loadRepeaterDevices();
    void deviceListArrivesThroughThePort();
    void unloadRestoresSequentialMode();
    void loadSensorList();
    void loadMissingSensorListIsTold();
    void loadShortSensorListIsTold();
    void saveSensorList();
};

// Qt Test runs loadRepeaterDevices once per row, pairing the two by the _data suffix. The first
// column is the button clicked beforehand, empty for none; the second names the frames expected in
// order.
void TestZoneTable::loadRepeaterDevices_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("frames");
    QTest::newRow("no mode on") << "" << QStringList{"Empty", "SnifferOff", "SurveyOff", "ReadDevices"};
    // With a mode running, the usual three frames are followed by Empty and that mode's own off
    // frame again, so six frames go out instead of four, with ReadDevices still last.
    QTest::newRow("survey on") << "Command9"
                               << QStringList{"Empty", "SnifferOff", "SurveyOff", "Empty", "SurveyOff", "ReadDevices"};
    QTest::newRow("sniffer on") << "Command10" << QStringList{"Empty", "SnifferOff", "SurveyOff",
                                                              "Empty", "SnifferOff", "ReadDevices"};
}

void TestZoneTable::loadRepeaterDevices()
{
    QFETCH(QString, before);
    QFETCH(QStringList, frames);
    ConnectedWindow w;
    QVERIFY(w.connected);
    if (!before.isEmpty())
        control<QPushButton>(w.window.get(), qPrintable(before))->click();
    // Leaves an ID from an earlier list, so the panel titles checked below can show that the click
    // keeps it.
    w.state.Zones.ZoneID[2] = "OLD02";
    w.ui<QListWidget>("List5")->addItem(QStringLiteral("OLD02")); // as delete mode leaves it
    w.ui<QGroupBox>("frameZoneOverview")->show();                 // dashboard open
    w.ui<QPushButton>("Command5")->setText(QStringLiteral("Close Dashboard"));
    // Discards the frames from connecting and from the mode button, so the comparison below sees
    // only what Command13 sends.
    w.takeFrames();
    w.ui<QPushButton>("Command13")->click();
    const QHash<QString, QByteArray> byName = {{"Empty", w.Empty()},
                                               {"SnifferOff", w.SnifferOff()},
                                               {"SurveyOff", w.SurveyOff()},
                                               {"ReadDevices", w.ReadDevices()}};
    Frames expected;
    // A name missing from the hash yields an empty frame, so a typo in a row shows up as a
    // mismatch.
    for (const QString &f : frames)
        expected << byName.value(f);
    QCOMPARE(w.takeFrames(), expected);
    QCOMPARE(w.state.SensorListLoaded, qint16(-1));
    QCOMPARE(w.state.Reception.DeviceDisplayMode, qint16(-1));
    QVERIFY(w.ui<QTimer>("Timer5")->isActive());
    QCOMPARE(w.ui<QPushButton>("Command8")->text(), QStringLiteral("Unload Sensorlist"));
    QCOMPARE(w.ui<QListWidget>("List5")->count(), 0);
    // isHidden reads the widget's own hidden state, so the result does not depend on whether the
    // parent window is on screen.
    QVERIFY(w.ui<QGroupBox>("frameZoneOverview")->isHidden());
    QCOMPARE(w.ui<QPushButton>("Command5")->text(), QStringLiteral("Show Dashboard"));
    // A zone with no label shows its ID behind "ID: ", and one with no ID either shows the bare
    // prefix.
    QCOMPARE(w.window->dashboard().panel(2)->title(), QStringLiteral("ID: OLD02"));
    QCOMPARE(w.window->dashboard().panel(3)->title(), QStringLiteral("ID: "));
}

void TestZoneTable::deviceListArrivesThroughThePort()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command13")->click();
    QByteArray record(80, ' ');
    record.replace(0, 2, "id").replace(4, 5, "AB12C").replace(14, 2, "07").replace(24, 5, "1A2B3");
    QVERIFY(w.pty.write(record + "\r\n" + "none\r\n" + SnifferLine("AB12C", "s", "0000", "000", "-60").line()));
    QTRY_COMPARE(w.ui<TextListView>("List4")->ListCount(), 3);
    QCOMPARE(w.state.Zones.ZoneID[0], QByteArray("AB12C"));
    QCOMPARE(w.state.Zones.ZoneID[1], QByteArray("1A2B3"));
    QCOMPARE(w.state.Reception.DeviceDisplayMode, qint16(0));
    QVERIFY(w.state.Devices.FindDeviceRow("AB12C") > 0); // after "none" lines are sniffer lines again
    fire(w.window.get(), "Timer4");
    QCOMPARE(w.window->dashboard().panel(0)->title(), QStringLiteral("AB12C"));
    w.ui<QGroupBox>("frameZoneOverview")->show(); // what the tick filled shows once the dashboard opens
    QCOMPARE(w.window->dashboard().panel(0)->txtRSSI->text(), QStringLiteral("-60"));
    fire(w.window.get(), "Timer5");
    QVERIFY(!w.ui<QTimer>("Timer5")->isActive());
    QCOMPARE(w.state.Reception.ZoneLineCount, qint16(0));
}

void TestZoneTable::unloadRestoresSequentialMode()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command13")->click();
    w.state.Zones.ZoneID[0] = "KEEP0";
    // Ends the device list, so the next line is parsed as a sniffer line and fills a device row
    // for the unload to clear.
    ParseRepeaterLine(w.state, "none\r\n");
    ParseRepeaterLine(w.state, SnifferLine("AAAAA").line());
    // Command13 has already set SensorListLoaded, so this same button now unloads.
    w.ui<QPushButton>("Command8")->click(); // unload
    QCOMPARE(w.state.SensorListLoaded, qint16(0));
    QCOMPARE(w.ui<QPushButton>("Command8")->text(), QStringLiteral("Load Sensorlist"));
    QCOMPARE(w.window->dashboard().panel(0)->title(), QStringLiteral("Sensor 1"));
    // Titles count from one while panels count from zero, so panel 47 is "Sensor 48".
    QCOMPARE(w.window->dashboard().panel(47)->title(), QStringLiteral("Sensor 48"));
    QCOMPARE(w.state.Devices.NextRow(), 0);
    // Row 0 means not found.
    QCOMPARE(w.state.Devices.FindDeviceRow("AAAAA"), 0);
    // Unloading resets the titles and device rows but keeps the zone IDs.
    QCOMPARE(w.state.Zones.ZoneID[0], QByteArray("KEEP0"));
    QVERIFY(w.messenger.told.isEmpty());
}

void TestZoneTable::loadSensorList()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    ZoneTable zones;
    zones.ZoneID[4] = "AAAAA";
    zones.ZoneLabel[4] = QStringLiteral("Back door");
    QVERIFY(SaveSensorList(w.dir.path(), zones));
    w.ui<QPushButton>("Command8")->click();
    QCOMPARE(w.messenger.told, QStringList{"Successfull Loaded"});
    QCOMPARE(w.state.Zones.ZoneLabel[4], QStringLiteral("Back door"));
    QCOMPARE(w.state.SensorListLoaded, qint16(-1));
    QCOMPARE(w.state.ZoneClearPending, qint16(-1));
    QCOMPARE(w.ui<QPushButton>("Command8")->text(), QStringLiteral("Unload Sensorlist"));
    ParseRepeaterLine(w.state, SnifferLine("AAAAA", "s", "0000", "000", "-72").line());
    fire(w.window.get(), "Timer4");
    QCOMPARE(w.window->dashboard().panel(4)->title(), QStringLiteral("Back door"));
    // Filled while the dashboard was closed: opened by a click, it shows the tick's fill at once.
    QTest::mouseClick(w.ui<QPushButton>("Command5"), Qt::LeftButton);
    QCOMPARE(w.ui<QPushButton>("Command5")->text(), QStringLiteral("Close Dashboard"));
    QCOMPARE(w.window->dashboard().panel(4)->txtRSSI->text(), QStringLiteral("-72"));
    QCOMPARE(w.window->dashboard().panel(0)->title(), QString());
    QCOMPARE(w.state.ZoneClearPending, qint16(0)); // done once, by the tick
}

void TestZoneTable::loadMissingSensorListIsTold()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command8")->click();
    QCOMPARE(w.messenger.told.size(), 1);
    QVERIFY(w.messenger.told[0].contains(QStringLiteral("was not loaded")));
    QVERIFY(w.messenger.told[0].contains(QStringLiteral("does not exist")));
    // Nothing could be read, so nothing changed.
    QCOMPARE(w.ui<QPushButton>("Command8")->text(), QStringLiteral("Load Sensorlist"));
    QCOMPARE(w.state.SensorListLoaded, qint16(0));
    QCOMPARE(w.window->dashboard().panel(0)->title(), QStringLiteral("Sensor 1"));
}

void TestZoneTable::loadShortSensorListIsTold()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    QFile file(QDir(w.dir.path()).filePath(QStringLiteral("Sensorlist.app")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Two well-formed values, where a complete list holds 98.
    file.write("\"AAAAA\"\r\n\"Porch\"\r\n");
    file.close();
    w.ui<QPushButton>("Command8")->click();
    QCOMPARE(w.messenger.told.size(), 1);
    // A damaged file is refused whole, naming the file and what is wrong with it.
    QVERIFY(w.messenger.told[0].contains(QDir::toNativeSeparators(file.fileName())));
    QVERIFY(w.messenger.told[0].contains(QStringLiteral("holds 2 of 98 values")));
    // "Porch" was readable, yet it must not reach the table: a short file changes nothing.
    QVERIFY(w.state.Zones.ZoneLabel[0].isEmpty());
    QCOMPARE(w.state.SensorListLoaded, qint16(0));
    QCOMPARE(w.ui<QPushButton>("Command8")->text(), QStringLiteral("Load Sensorlist"));
}

void TestZoneTable::saveSensorList()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command20")->click();
    QCOMPARE(w.messenger.told, QStringList{"Successfull saved"});
    QFile file(QDir(w.dir.path()).filePath(QStringLiteral("Sensorlist.app")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // fill with size 0 gives an empty array, so the expected content is just the lambda's result:
    // 98 empty quoted values of four bytes each, 392 bytes in all.
    QCOMPARE(
        file.readAll(), QByteArray().fill(' ', 0) + [] {
            QByteArray empty;
            for (int i = 0; i < 98; ++i)
                empty += "\"\"\r\n";
            return empty;
        }());

    // A folder in the way: the failure is told, not reported as success.
    file.close();
    // The file has to go first, because mkdir fails while the name is taken.
    QVERIFY(QFile::remove(file.fileName()));
    QVERIFY(QDir(w.dir.path()).mkdir(QStringLiteral("Sensorlist.app")));
    w.ui<QPushButton>("Command20")->click();
    // Messages accumulate, so the earlier success is still at index 0 and the failure is at index
    // 1.
    QCOMPARE(w.messenger.told.size(), 2);
    QVERIFY(w.messenger.told[1].contains(QStringLiteral("was not saved")));
}

// Supplies main; the moc file is included after it because the Q_OBJECT class is declared in this
// source file, not in a header.
QTEST_MAIN(TestZoneTable)
#include "tst_zonetable.moc"
