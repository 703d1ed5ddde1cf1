/*
 * Shows the zones from one of two places: the running test's own list, or m_zones when no test
 * runs. start() hands a copy of m_zones to a new WalkTest, heard() passes packets on and announces
 * the row they changed, and stop() copies the scored list back so that the results stay on view.
 * Each switch between the two is wrapped in a model reset, as zones() then answers from another
 * list.
 */
#include "walktest/WalkTestModel.h"

#include "presentation/ColourRule.h"

#include <QDateTime>

namespace tavik {

WalkTestModel::WalkTestModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Drops a running test together with its score.
void WalkTestModel::setZones(const QList<WalkTestZone> &zones)
{
    beginResetModel();
    m_test.reset();
    m_zones = zones;
    endResetModel();
}

void WalkTestModel::start(bool tamperToo, qint64 startMs)
{
    beginResetModel();
    // A score that stop() left in m_zones does not carry over: the WalkTest constructor clears it.
    m_test = std::make_unique<WalkTest>(m_zones, tamperToo, startMs);
    endResetModel();
}

WalkTest::Heard WalkTestModel::heard(const QByteArray &id, QByteArrayView type, QByteArrayView status, int level,
                                     qint64 atMs)
{
    if (!m_test)
        return {};
    const WalkTest::Heard h = m_test->heard(id, type, status, level, atMs);
    // Nothing needs no repaint: a tamper on a passed zone may set its flag, but the state still
    // reads as passed.
    if (h.index >= 0 && h.outcome != WalkTest::Outcome::Nothing)
        Q_EMIT dataChanged(index(h.index, 0), index(h.index, ColumnCount - 1));
    return h;
}

void WalkTestModel::stop()
{
    if (!m_test)
        return;
    beginResetModel();
    // Copied before the reset, which destroys the list that zones() refers to.
    m_zones = m_test->zones();
    m_test.reset();
    endResetModel();
}

int WalkTestModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(zones().size());
}

int WalkTestModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString WalkTestModel::stateText(const WalkTestZone &z)
{
    if (z.passed) {
        const QString at = QDateTime::fromMSecsSinceEpoch(z.passedMs).toString(QStringLiteral("HH:mm:ss"));
        return z.weak ? QStringLiteral("passed at %1, weak").arg(at) : QStringLiteral("passed at %1").arg(at);
    }
    return z.tamperSeen ? QStringLiteral("tamper seen") : QStringLiteral("waiting");
}

QVariant WalkTestModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WalkTestZone &z = zones().at(index.row());
    if (role == WaitingRole)
        return !z.passed;
    if (role == SortRole) {
        // Without a zone number the row sorts as 1000, after the numbered ones; without a level as
        // -1000, below the dBm readings. The other columns go on to the display text further down
        // and sort by that.
        switch (index.column()) {
        case Zone: return z.zone > 0 ? z.zone : 1000;
        case State: return z.passed ? (z.weak ? 1 : 2) : 0; // waiting first
        case Level: return z.level ? *z.level : -1000;
        default: break;
        }
    }
    if (role == Qt::BackgroundRole) {
        if (index.column() == State && z.passed)
            return z.weak ? QColor(255, 236, 200) : QColor(214, 245, 214);
        if (index.column() == Class && z.level)
            return classQColor(colourClassOf(*z.level));
        return {};
    }
    // The fills are fixed colours, so the text on them is fixed too instead of following the
    // theme.
    if (role == Qt::ForegroundRole && ((index.column() == State && z.passed) || (index.column() == Class && z.level)))
        return QColor(Qt::black);
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Zone: return z.zone > 0 ? QString::number(z.zone) : QStringLiteral("-");
    case Label: return z.label;
    case Id: return QString::fromLatin1(z.id);
    case Type: return z.type;
    case State: return stateText(z);
    case Level: return z.level ? QStringLiteral("%1 dBm").arg(*z.level) : QString();
    case Class: return z.level ? className(colourClassOf(*z.level)) : QString();
    default: return {};
    }
}

QVariant WalkTestModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of Column: a column added there needs its title at the same place here.
    static const char *const titles[ColumnCount] = {"Zone", "Label", "ID", "Type", "State", "Level", "Class"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace tavik
