// Changing the repeater's memory safely: asked first, the zone table backed
// up, each device sent once, entries taken out of the lists, the repeater's
// replies shown, and the status line's record of the modes.

#include "WorkflowFixture.h"
#include "data/SensorListFile.h"
#include "support/SnifferLine.h"
#include "view/ZoneDashboard.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>

using namespace tavik;
using namespace tavik::test;

using Frames = QList<QByteArray>;

namespace {

const QDateTime Moment(QDate(2026, 12, 13), QTime(9, 30, 5));
const QString BackupName = QStringLiteral("Sensorlist-backup-20261213-093005.app");

// Connected, with a learned list of three in zones 1 to 3, two of them chosen
// for deletion (one chosen twice).
struct DeleteReady : ConnectedWindow
{
    DeleteReady()
    {
        clock = Moment;
        state.Zones.ZoneID[0] = "AB12C";
        state.Zones.ZoneLabel[0] = QStringLiteral("Front door");
        state.Zones.ZoneID[1] = "1A2B3";
        state.Zones.ZoneID[2] = "12345";
        ui<QPushButton>("Command12")->click();
        auto *learned = ui<QListWidget>("List5");
        learned->item(0)->setSelected(true);
        learned->item(2)->setSelected(true);
        ui<QPushButton>("Command14")->click();
        learned->item(2)->setSelected(false);
        ui<QPushButton>("Command14")->click(); // AB12C again
        takeFrames();
    }
    QString backupPath() const { return QDir(dir.path()).filePath(BackupName); }
};

QStringList texts(const QListWidget *list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

} // namespace

class TestSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deleteAskedFirst_data();
    void deleteAskedFirst();
    void failingBackupAsks_data();
    void failingBackupAsks();
    void backupsKept();
    void learnAskedFirst();
    void repeaterIdAsked();
    void entriesTakenOut_data();
    void entriesTakenOut();
    void repliesShown();
    void modesAfterDisconnect();
    void readTheListAgain();
};

void TestSafety::deleteAskedFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestSafety::deleteAskedFirst()
{
    QFETCH(bool, yes);
    DeleteReady w;
    QVERIFY(w.connected);
    const ZoneTable before = w.state.Zones;
    w.messenger.answers = {yes ? QMessageBox::Yes : QMessageBox::No};
    w.ui<QPushButton>("Command15")->click();
    // One question, No by default, each device once with its zone, and where the backup will go.
    QCOMPARE(w.messenger.asked.size(), 1);
    QCOMPARE(w.messenger.askedDefaults.at(0), QMessageBox::No);
    const QString question = w.messenger.asked.at(0);
    QVERIFY2(question.startsWith(QStringLiteral("Delete 2 devices from the repeater?")), qPrintable(question));
    QVERIFY(question.contains(QStringLiteral("  AB12C (zone 1, Front door)\n  12345 (zone 3)")));
    QVERIFY2(question.endsWith(QStringLiteral("Before anything is sent, the zone table will be saved to \"%1\".")
                                   .arg(QDir::toNativeSeparators(w.backupPath()))),
             qPrintable(question));
    QFile backup(w.backupPath());
    if (!yes) {
        // No writes nothing: repeated No answers push no real backup out.
        QVERIFY(!backup.exists());
        QVERIFY(w.takeFrames().isEmpty());
        QCOMPARE(texts(w.ui<QListWidget>("List6")), (QStringList{"AB12C", "12345", "AB12C"}));
        QVERIFY(!w.ui<QGroupBox>("frameDelete")->isHidden());
        QVERIFY(w.ui<QPushButton>("readListAgain")->isHidden());
        return;
    }
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), fromHex("C0 11 2A 05 08 AB 12 0C 00 FF FF"),
                                     fromHex("C0 11 2A 05 08 12 34 05 00 FF FF")}));
    QVERIFY(!w.ui<QPushButton>("readListAgain")->isHidden());
    // After Yes the backup is there, and reads back as the zone table was before the delete.
    QVERIFY(backup.open(QIODevice::ReadOnly));
    ZoneTable reread;
    QVERIFY(ParseSensorList(backup.readAll(), reread).ok);
    QCOMPARE(reread.ZoneID, before.ZoneID);
    QCOMPARE(reread.ZoneLabel[0], QStringLiteral("Front door"));
}

void TestSafety::failingBackupAsks_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("stop") << false;
    QTest::newRow("go on without") << true;
}

void TestSafety::failingBackupAsks()
{
    QFETCH(bool, goOn);
    DeleteReady w;
    QVERIFY(w.connected);
    // A label the file format cannot store: the backup cannot be written.
    w.state.Zones.ZoneLabel[5] = QStringLiteral("Say \"hi\"");
    // Yes to the delete, then the backup fails: asked whether to go on without one.
    w.messenger.answers = {QMessageBox::Yes, goOn ? QMessageBox::Yes : QMessageBox::No};
    w.ui<QPushButton>("Command15")->click();
    QCOMPARE(w.messenger.asked.size(), 2);
    QVERIFY(w.messenger.asked.at(1).contains(QStringLiteral("could not be backed up")));
    QVERIFY(w.messenger.asked.at(1).endsWith(QStringLiteral("Go on without a backup?")));
    QCOMPARE(w.messenger.askedDefaults.at(1), QMessageBox::No);
    QCOMPARE(w.takeFrames().size(), goOn ? 3 : 0);
}

void TestSafety::backupsKept()
{
    QTemporaryDir dir;
    ZoneTable zones;
    zones.ZoneID[0] = "AAAAA";
    QDateTime t = Moment;
    for (int i = 0; i < BackupsKept + 5; ++i)
        QVERIFY(BackupSensorList(dir.path(), zones, t.addSecs(i)).ok);
    QFile other(QDir(dir.path()).filePath(QStringLiteral("Sensorlist.app")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QVERIFY(BackupSensorList(dir.path(), zones, t.addSecs(100)).ok);
    const QStringList left =
        QDir(dir.path()).entryList({QStringLiteral("Sensorlist-backup-*.app")}, QDir::Files, QDir::Name);
    QCOMPARE(left.size(), BackupsKept);
    QCOMPARE(left.first(), QStringLiteral("Sensorlist-backup-20261213-093011.app")); // the oldest six went
    QCOMPARE(left.last(), QStringLiteral("Sensorlist-backup-20261213-093145.app"));
    QVERIFY(other.exists()); // the sensor list itself is no backup
}

void TestSafety::learnAskedFirst()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.clock = Moment;
    w.ui<QListWidget>("List7")->addItems({"9A001-12", "9A002-10", "9A001-12"});
    w.messenger.answers = {QMessageBox::No};
    w.ui<QPushButton>("Command18")->click();
    QCOMPARE(w.messenger.asked.size(), 1);
    // The type is named, not only its code.
    QVERIFY2(w.messenger.asked.at(0).startsWith(
                 QStringLiteral("Learn 2 sensors into the repeater?\n\n  9A001, PIR/DUAL, type code 12\n  "
                                "9A002, DWS/PANIC/UNIVERSAL, type code 10\n\nBefore anything is sent, the zone table "
                                "will be saved to")),
             qPrintable(w.messenger.asked.at(0)));
    QVERIFY(w.takeFrames().isEmpty());
    QCOMPARE(w.ui<QListWidget>("List7")->count(), 3);
    w.messenger.answers = {QMessageBox::Yes};
    w.ui<QPushButton>("Command18")->click();
    const Frames sent = w.takeFrames();
    // The empty frame, each sensor once, then discovery goes on.
    QCOMPARE(sent.mid(0, 3), (Frames{w.Empty(), LearnFrameOf("9A001-12"), LearnFrameOf("9A002-10")}));
    QCOMPARE(sent.count(LearnFrameOf("9A001-12")), 1);
}

void TestSafety::repeaterIdAsked()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("btnExtendedMode")->click();
    w.ui<QComboBox>("Combo3")->setEditText(QStringLiteral("1a"));
    w.messenger.answers = {QMessageBox::No};
    w.ui<QPushButton>("Command22")->click();
    QCOMPARE(w.messenger.asked.size(), 1);
    const QString frame = hex(CmdSetRepeaterId(0x1A));
    QCOMPARE(w.messenger.asked.at(0),
             QStringLiteral("Set the repeater ID to 1A (the byte 0x1A)?\n\nFrame to send: %1").arg(frame));
    QVERIFY(w.takeFrames().isEmpty());
    w.ui<QPushButton>("Command22")->click(); // unscripted: Yes
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), CmdSetRepeaterId(0x1A)}));
    // A wrong ID is refused as before, without a question.
    w.ui<QComboBox>("Combo3")->setEditText(QStringLiteral("1G"));
    w.ui<QPushButton>("Command22")->click();
    QCOMPARE(w.messenger.asked.size(), 2);
    QVERIFY(w.takeFrames().isEmpty());
}

void TestSafety::entriesTakenOut_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("how");
    for (const char *list : {"List6", "List7"}) {
        QTest::addRow("%s, Delete key", list) << QString::fromLatin1(list) << QStringLiteral("key");
        QTest::addRow("%s, double click", list) << QString::fromLatin1(list) << QStringLiteral("double click");
    }
}

void TestSafety::entriesTakenOut()
{
    QFETCH(QString, list);
    QFETCH(QString, how);
    DeleteReady w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    auto *box = w.ui<QListWidget>(list.toLatin1().constData());
    box->clear();
    box->addItems({"AAAAA", "BBBBB", "CCCCC"});
    box->parentWidget()->show();
    QVERIFY(box->isVisible());
    if (how == QLatin1String("key")) {
        box->setFocus();
        box->setCurrentRow(1);
        QTest::keyClick(box, Qt::Key_Delete);
    } else {
        const QRect item = box->visualItemRect(box->item(1));
        QSignalSpy doubleClicked(box, &QListWidget::itemDoubleClicked);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, item.center());
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, item.center());
        QVERIFY2(doubleClicked.count() == 1, qPrintable(QStringLiteral("%1 %2").arg(item.x()).arg(item.y())));
    }
    QCOMPARE(texts(box), (QStringList{"AAAAA", "CCCCC"}));
    QVERIFY(!box->toolTip().isEmpty());
}

void TestSafety::repliesShown()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command12")->click(); // the delete frame is open
    QVERIFY(w.pty.write("OK\r\n"));
    QTRY_VERIFY(w.window->lastReplyText().endsWith(QStringLiteral(": OK")));
    QVERIFY(w.window->lastReplyText().startsWith(QStringLiteral("Last reply ")));
    auto *inFrame = w.ui<QLabel>("replyDelete");
    QVERIFY(!inFrame->isHidden() && !w.ui<QGroupBox>("frameDelete")->isHidden());
    QCOMPARE(inFrame->text(), w.window->lastReplyText());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w.ui<QLabel>("lastReply"));
    QCOMPARE(iface->text(QAccessible::Name), w.window->lastReplyText());
    // Sniffer records are traffic, not answers.
    QVERIFY(w.pty.write(SnifferLine("AAAAA").line()));
    QTRY_COMPARE(w.state.Devices.deviceCount(), 1);
    QVERIFY(w.window->lastReplyText().endsWith(QStringLiteral(": OK")));
}

void TestSafety::modesAfterDisconnect()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    QCOMPARE(w.window->modeLineText(), QStringLiteral("Sniffer off, survey off, learn off, delete off"));
    w.ui<QPushButton>("Command9")->click();
    QCOMPARE(w.window->modeLineText(), QStringLiteral("Sniffer off, survey on, learn off, delete off"));
    w.ui<QPushButton>("Command2")->click();
    // The captions reset, the flags did not: the line says whose record it is.
    QCOMPARE(w.ui<QPushButton>("Command9")->text(), QStringLiteral("Survey Mode"));
    QCOMPARE(w.window->modeLineText(),
             QStringLiteral("Sniffer off, survey on, learn off, delete off (as last set by this tool)"));
    QVERIFY(w.connectTo(w.pty));
    QVERIFY(w.window->modeLineText().endsWith(QStringLiteral("(as last set by this tool)")));
    // A frame that sets no mode leaves the record as it was.
    w.ui<QPushButton>("btnExtendedMode")->click();
    w.ui<QPushButton>("Command24")->click(); // request the repeater's ID
    QVERIFY(!w.takeFrames().isEmpty());
    QVERIFY(w.window->modeLineText().endsWith(QStringLiteral("(as last set by this tool)")));
    w.ui<QPushButton>("Command9")->click(); // survey off, sent now
    QCOMPARE(w.window->modeLineText(), QStringLiteral("Sniffer off, survey off, learn off, delete off"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w.ui<QLabel>("modeLine"));
    QCOMPARE(iface->text(QAccessible::Name), w.window->modeLineText());
}

void TestSafety::readTheListAgain()
{
    DeleteReady w;
    QVERIFY(w.connected);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // A fourth learned device, shown on its panel.
    w.state.Zones.ZoneID[3] = "77777";
    w.window->dashboard().ClearZonePanels(w.state.Zones);
    w.window->dashboard().panel(3)->txtID->setText(QStringLiteral("77777"));
    w.ui<QPushButton>("Command15")->click(); // unscripted: Yes
    QVERIFY(w.ui<QPushButton>("readListAgain")->isVisible());
    w.takeFrames();
    QTest::mouseClick(w.ui<QPushButton>("readListAgain"), Qt::LeftButton);
    QVERIFY(!w.ui<QPushButton>("readListAgain")->isVisible());
    // As a click on "Load Rep.dev.": the list is asked for.
    QVERIFY(w.takeFrames().contains(w.ReadDevices()));
    // The repeater answers with its list: AB12C is gone, 12345 is still there, 9A001 is new.
    QByteArray record(80, ' ');
    record.replace(0, 2, "id").replace(4, 5, "1A2B3").replace(24, 5, "12345").replace(44, 5, "9A001");
    QVERIFY(w.pty.write(record + "\r\nnone\r\n"));
    QTRY_COMPARE(w.state.Zones.ZoneID[2], QByteArray("9A001"));
    QTRY_COMPARE(w.state.Reception.DeviceDisplayMode, qint16(0));
    fire(w.window.get(), "Timer5");
    QCOMPARE(w.messenger.told.size(), 1);
    // The repeater renumbered the devices after the gap: the moves are said, and the new total.
    QCOMPARE(w.messenger.told.at(0),
             QStringLiteral("The repeater's list, read again:\n\nRemoved: 77777, AB12C\nAdded: 9A001 (zone 3)\n"
                            "Still there: 2 devices\nZones moved: 1A2B3: zone 2 to 1; 12345: zone 3 to 2\n"
                            "In the list now: 3 devices\nNot deleted, still in the list: 12345"));
    QVERIFY(w.window->statusText().startsWith(QStringLiteral("Removed: 77777, AB12C; Added: 9A001 (zone 3)")));
    // The zone the reading emptied is cleared, its panel too.
    QVERIFY(w.state.Zones.ZoneID[3].trimmed().isEmpty());
    QVERIFY(w.window->dashboard().panel(3)->txtID->text().isEmpty());
    QCOMPARE(w.window->dashboard().panel(3)->title().trimmed(), QStringLiteral("ID:"));
}

QTEST_MAIN(TestSafety)
#include "tst_safety.moc"
