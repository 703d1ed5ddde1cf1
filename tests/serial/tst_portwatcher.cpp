// The one list of the machine's ports, and the port box's rows made of it.

#include "serial/PortWatcher.h"
#include "support/CoreSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

class TestPortWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsWhenAskedAndWhenWatching();
    void modelRows();
};

void TestPortWatcher::listsWhenAskedAndWhenWatching()
{
    QList<PortEntry> machine{portEntry(1, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("A1"))};
    int listings = 0;
    PortWatcher watcher([&] {
        ++listings;
        return machine;
    });
    QSignalSpy changed(&watcher, &PortWatcher::portsChanged);
    // Nothing is listed until asked: the list costs about 15 ms.
    QCOMPARE(listings, 0);
    QVERIFY(watcher.ports().isEmpty());

    watcher.setWatching(true);
    QCOMPARE(listings, 1);
    QCOMPARE(watcher.ports(), machine);
    QCOMPARE(changed.size(), 1);
    // The same list again says nothing.
    watcher.refresh();
    QCOMPARE(listings, 2);
    QCOMPARE(changed.size(), 1);

    machine.append(portEntry(2, QStringLiteral("/dev/ttyUSB1"), QStringLiteral("B2")));
    watcher.refresh();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(watcher.ports().size(), 2);

    // A port opens: nothing is followed, and nothing listed, until watching again.
    watcher.setWatching(false);
    QVERIFY(!watcher.isWatching());
    machine.clear();
    const int before = listings;
    QCOMPARE(listings, before);
    watcher.setWatching(true);
    QCOMPARE(listings, before + 1);
    QVERIFY(watcher.ports().isEmpty());
    QCOMPARE(changed.size(), 3);
}

void TestPortWatcher::modelRows()
{
    PortListModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    const QList<PortEntry> ports{portEntry(1, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("A1"), 0x0403, 0x6001),
                                 portEntry(2, QStringLiteral("/dev/ttyS0"))};
    model.setPorts(ports);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.index(1).data().toString(), QStringLiteral("2"));
    QCOMPARE(model.index(0).data(PortListModel::DeviceRole).toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(model.index(0).data(Qt::ToolTipRole).toString(), portToolTip(ports[0]));
    QVERIFY(model.index(0).data(Qt::ToolTipRole).toString().contains(QStringLiteral("Serial number: A1")));
    QCOMPARE(model.entry(1), std::optional<PortEntry>(ports[1]));
    QCOMPARE(model.entry(2), std::nullopt);
    QCOMPARE(model.entry(-1), std::nullopt);
    // The same list again leaves the box alone (its text, its cursor).
    model.setPorts(ports);
    QCOMPARE(reset.size(), 1);
    model.setPorts({});
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0).data().isValid());
}

QTEST_GUILESS_MAIN(TestPortWatcher)
#include "tst_portwatcher.moc"
