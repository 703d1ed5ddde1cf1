// Deleting learned devices.

#include "WorkflowFixture.h"

#include <QListWidget>

using namespace tavik;
using namespace tavik::test;
using Frames = QList<QByteArray>;

// Walks through the delete panel. Command12 opens it and fills List5 from the zone table,
// Command14 copies the selected entries to List6, Command15 sends a frame for each chosen device
// and closes, and Command16 closes without sending.
class TestDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moveAndDelete();
    void okWithEmptyListLeavesDeleteMode();
    void cancelKeepsTheChoice();
};

void TestDelete::moveAndDelete()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.state.Zones.ZoneID[0] = "AB12C";
    w.state.Zones.ZoneID[1] = "1A2B3";
    w.state.Zones.ZoneID[2] = "123456";
    w.ui<QPushButton>("Command12")->click();
    QCOMPARE(w.ui<QListWidget>("List5")->count(), 3);
    w.ui<QPushButton>("Command14")->click(); // nothing selected
    QCOMPARE(w.ui<QListWidget>("List6")->count(), 0);
    for (int i : {0, 1, 2})
        w.ui<QListWidget>("List5")->item(i)->setSelected(true);
    w.ui<QPushButton>("Command14")->click();
    w.ui<QListWidget>("List5")->item(1)->setSelected(false);
    w.ui<QPushButton>("Command14")->click(); // AB12C twice, in list order
    // Three entries from the first move and two from the second, as 1A2B3 was deselected in
    // between. Moving copies, so List5 keeps its entries and duplicates pile up here.
    QCOMPARE(w.ui<QListWidget>("List6")->count(), 5);
    w.takeFrames();
    // The five digits of an ID travel in three bytes, the last digit alone in its own: AB12C
    // becomes AB 12 0C.
    w.ui<QPushButton>("Command15")->click();
    // Each device once, in list order, however often it was chosen.
    QCOMPARE(w.takeFrames(),
             (Frames{w.Empty(), fromHex("C0 11 2A 05 08 AB 12 0C 00 FF FF"),
                     fromHex("C0 11 2A 05 08 1A 2B 03 00 FF FF"), fromHex("C0 11 2A 05 08 12 34 56 00 FF FF")}));
    QCOMPARE(w.ui<QListWidget>("List5")->count(), 0);
    QCOMPARE(w.ui<QListWidget>("List6")->count(), 0);
    QVERIFY(w.ui<QGroupBox>("frameDelete")->isHidden());
    QCOMPARE(w.state.DeleteActive, qint16(0));
    // The zone table is unchanged: the devices are offered again.
    w.ui<QPushButton>("Command12")->click();
    QCOMPARE(w.ui<QListWidget>("List5")->count(), 3);
}

// With nothing chosen only the empty frame goes out, and the panel button reads "Delete Mode".
void TestDelete::okWithEmptyListLeavesDeleteMode()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command12")->click();
    w.takeFrames();
    w.ui<QPushButton>("Command15")->click();
    QCOMPARE(w.takeFrames(), Frames{w.Empty()});
    QCOMPARE(w.ui<QPushButton>("Command12")->text(), QStringLiteral("Delete Mode"));
}

void TestDelete::cancelKeepsTheChoice()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.state.Zones.ZoneID[0] = "AAAAA";
    w.ui<QPushButton>("Command12")->click();
    w.ui<QListWidget>("List5")->item(0)->setSelected(true);
    w.ui<QPushButton>("Command14")->click();
    w.takeFrames();
    w.ui<QPushButton>("Command16")->click();
    QVERIFY(w.takeFrames().isEmpty());
    QVERIFY(w.ui<QGroupBox>("frameDelete")->isHidden());
    w.state.Zones.ZoneID[1] = "BBBBB";
    w.ui<QPushButton>("Command12")->click();
    // List5 is built anew from the zone table on opening: two entries, not the old one plus two.
    // List6 still holds AAAAA from before the cancel.
    QCOMPARE(w.ui<QListWidget>("List5")->count(), 2);
    QCOMPARE(w.ui<QListWidget>("List6")->count(), 1);
}

QTEST_MAIN(TestDelete)
#include "tst_delete.moc"
