#pragma once

// The walk test's table: one row per zone to test (zone, label, ID, type,
// state, the level of the packet that passed it and its class), for a
// sortable, filterable view.

#include "walktest/WalkTest.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <memory>

namespace tavik {

class WalkTestModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Zone, Label, Id, Type, State, Level, Class, ColumnCount };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int WaitingRole = Qt::UserRole + 1; // true while the zone waits

    explicit WalkTestModel(QObject *parent = nullptr);

    // The zones before a start, or the test going on.
    void setZones(const QList<WalkTestZone> &zones);
    void start(bool tamperToo, qint64 startMs);
    // A packet heard; what the test made of it. Nothing while no test runs.
    WalkTest::Heard heard(const QByteArray &id, QByteArrayView type, QByteArrayView status, int level, qint64 atMs);
    void stop();

    const WalkTest *test() const { return m_test.get(); }
    const QList<WalkTestZone> &zones() const { return m_test ? m_test->zones() : m_zones; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "waiting", "passed at 14:02:11", "passed at 14:02:11, weak", "tamper seen"
    static QString stateText(const WalkTestZone &zone);

private:
    QList<WalkTestZone> m_zones;
    std::unique_ptr<WalkTest> m_test;
};

} // namespace tavik
