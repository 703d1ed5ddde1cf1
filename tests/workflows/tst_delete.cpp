// Deleting learned devices.

#include "WorkflowFixture.h"

#include <QListWidget>

using namespace tavik;
using namespace tavik::test;
using Frames = QList<QByteArray>;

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
    w.window->Command12->click();
    QCOMPARE(w.window->List5->count(), 3);
    w.window->Command14->click(); // nothing selected
    QCOMPARE(w.window->List6->count(), 0);
    for (int i : {0, 1, 2})
        w.window->List5->item(i)->setSelected(true);
    w.window->Command14->click();
    w.window->List5->item(1)->setSelected(false);
    w.window->Command14->click(); // AB12C twice, in list order
    QCOMPARE(w.window->List6->count(), 5);
    w.takeFrames();
    w.window->Command15->click();
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), fromHex("C0 11 2A 05 08 AB 12 0C 00 FF FF"),
                                     fromHex("C0 11 2A 05 08 1A 2B 03 00 FF FF"),
                                     fromHex("C0 11 2A 05 08 12 34 56 00 FF FF"),
                                     fromHex("C0 11 2A 05 08 AB 12 0C 00 FF FF"),
                                     fromHex("C0 11 2A 05 08 12 34 56 00 FF FF")}));
    QCOMPARE(w.window->List5->count(), 0);
    QCOMPARE(w.window->List6->count(), 0);
    QVERIFY(w.window->frameDelete->isHidden());
    QCOMPARE(w.state.DeleteActive, qint16(0));
    // The zone table is unchanged: the devices are offered again.
    w.window->Command12->click();
    QCOMPARE(w.window->List5->count(), 3);
}

void TestDelete::okWithEmptyListLeavesDeleteMode()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.window->Command12->click();
    w.takeFrames();
    w.window->Command15->click();
    QCOMPARE(w.takeFrames(), Frames{w.Empty()});
    QCOMPARE(w.window->Command12->text(), QStringLiteral("Delete Mode"));
}

void TestDelete::cancelKeepsTheChoice()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.state.Zones.ZoneID[0] = "AAAAA";
    w.window->Command12->click();
    w.window->List5->item(0)->setSelected(true);
    w.window->Command14->click();
    w.takeFrames();
    w.window->Command16->click();
    QVERIFY(w.takeFrames().isEmpty());
    QVERIFY(w.window->frameDelete->isHidden());
    w.state.Zones.ZoneID[1] = "BBBBB";
    w.window->Command12->click();
    QCOMPARE(w.window->List5->count(), 2);
    QCOMPARE(w.window->List6->count(), 1);
}

QTEST_MAIN(TestDelete)
#include "tst_delete.moc"
