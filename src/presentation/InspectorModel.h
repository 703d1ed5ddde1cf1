#pragma once

// The device inspector's table: one row per device of the device table, with
// what its history tells (levels per path, packets, first and last heard,
// median interval) and its health (overdue, sticky warnings, not learned,
// weak). Updated once per refresh tick, with dataChanged for the rows that
// changed; what depends on the clock alone ("12 s ago") is worked out when
// read.

#include "common/Basic.h"
#include "common/LocalClock.h"
#include "data/DeviceHealth.h"
#include "data/DeviceTable.h"
#include "data/ZoneTable.h"
#include "presentation/RefreshCycle.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSortFilterProxyModel>

#include <array>
#include <optional>

namespace tavik {

// A device's problems, as bits. Alarms and key-fob buttons are events, not problems.
enum Problem : unsigned {
    NoProblem = 0,
    Overdue = 1,
    Warned = 2,     // tamper, low battery or supervision, not acknowledged yet
    NotLearned = 4, // heard, and a zone table is loaded that does not hold it
    Weak = 8,       // its average level is in the Bad class
    Missing = 16,   // heard at the site's last visit, not in this one
};

// A device this much weaker than at the site's last visit is worth saying (dB).
inline constexpr int WeakerSinceLastDb = 6;

// What the site's last visit heard, for the inspector to compare with.
struct LastVisitDevice
{
    QByteArray id;
    std::optional<int> averageLevel; // none when that visit did not hear it
    int zone = 0;                    // 1 to 49 then; 0 when none
    QString zoneLabel;
    qint64 lastHeardMs = 0;
};
struct LastVisit
{
    QDateTime start;
    QList<LastVisitDevice> devices;
    // This visit's devices are those heard since (a live visit's start); 0: every device.
    qint64 thisVisitFromMs = 0;
};

struct HealthCounts
{
    int devices = 0;
    int ok = 0;
    int overdue = 0;
    int warned = 0;
    int notLearned = 0;
    int weak = 0;
    // Silence is judged only while the tool listens, on times it knows.
    bool overdueJudged = true;
};
// The status line's counts: "Overdue: 2  Warnings: 1  Not learned: 0".
QString HealthCountsText(const HealthCounts &counts);

class InspectorModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // ID, zone and health first: the view keeps them in sight.
    enum Column {
        Id,
        Zone,
        Health,
        Type,
        Status,
        Level,
        History,
        Path1Latest,
        Path1Best,
        Path1Worst,
        Path2Latest,
        Path2Best,
        Path2Worst,
        Packets,
        FirstHeard,
        LastHeard,
        LastAlarm,
        Interval,
        SinceLast, // the level change since the site's last visit, "new", or "missing since ..."
        ColumnCount
    };
    static constexpr int KeptInView = Health + 1; // the columns that stay in view
    enum Role {
        SortRole = Qt::UserRole, // a number for the numeric columns, the text for the others
        ProblemsRole,            // the Problem bits of the row
        LevelsRole,              // History: the levels of the kept packets, oldest first
        ExportRole,              // the plain value: ISO 8601 times, numbers, no "ago"
        IdRole,                  // the device ID
    };

    InspectorModel(const DeviceTable &devices, const ZoneTable &zones, DeviceHealth &health, QLocale locale = QLocale(),
                   QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Once per refresh tick: rows for new devices, dataChanged for the rows
    // whose device was heard, acknowledged, turned overdue or changed zone.
    // A device stays when the device table is cleared; heard again, it goes on.
    void refresh(qint64 nowMs);
    // The times are worked out (a capture without times): nothing is judged overdue.
    void setTimesEstimated(bool estimated);
    bool timesEstimated() const { return m_timesEstimated; }
    qint64 nowMs() const { return m_nowMs; }
    HealthCounts counts() const { return m_counts; }

    QByteArray idAt(int row) const;
    int rowOf(const QByteArray &id) const;
    const DeviceRecord *record(int row) const;
    // The zone label of a device, "not learned" or empty when no zone table is loaded.
    QString zoneText(int row) const;
    // The device's zone number, 1 to 49; 0 when it has none.
    int zoneNumber(int row) const;
    // A zone table is loaded (read from the repeater or a sensor list): only
    // then is "not learned" known.
    bool zoneTableLoaded() const { return !m_zoneById.isEmpty(); }
    QString statusText(int row) const;
    int averageLevel(int row) const;
    unsigned problems(int row) const;
    // Warnings, "Overdue", "Not learned", "Weak", or "OK".
    QString healthText(int row) const;

    void acknowledge(int row);
    void acknowledgeAll();
    void setOverdueLimitMs(qint64 ms);
    qint64 overdueLimitMs() const { return m_health.overdueLimitMs(); }

    // The site's last visit: a column of what changed since, and a row for
    // each device it heard that this visit has not (until it is heard).
    // None: no earlier visit, no such column text and no such rows.
    void setLastVisit(const std::optional<LastVisit> &last);
    const std::optional<LastVisit> &lastVisit() const { return m_lastVisit; }
    // A row of a device of the last visit not heard in this one.
    bool isMissing(int row) const { return row >= 0 && row < m_rows.size() && m_rows.at(row).missing; }

    QString timeText(qint64 ms) const;
    // The listening time since the device of a row was last heard.
    qint64 silentMs(int row) const;

Q_SIGNALS:
    // After every refresh, when the rows are up to date.
    void refreshed();

private:
    struct RowData
    {
        QByteArray id;
        int tableRow = 0;
        quint64 revision = ~quint64(0);
        int zone = -1;
        Silence silence = Silence::NotJudged;
        QString status;
        int average = 0;
        unsigned problems = NoProblem;
        bool missing = false; // only the last visit heard it
        // What each column showed (its text and sort key, hashed) when the row
        // was last announced: a refresh names only the columns that changed.
        std::array<size_t, ColumnCount> shown{};
    };
    bool syncRows();
    void addMissingRows();
    QString sinceLastText(const RowData &r, const DeviceRecord *d) const;
    bool goneSinceLast(const RowData &r, const DeviceRecord *d) const;
    std::optional<int> levelChange(const RowData &r, const DeviceRecord *d) const;
    // Gone, or weaker by the warning's margin: the "since last visit" cell is marked.
    bool worseSinceLast(const RowData &r, const DeviceRecord *d) const;
    void syncZones();
    bool update(RowData &r);
    // The columns of a row whose text or order changed since it was last
    // announced, as bits; the ID never changes. today: the session clock's
    // day (Julian), which the times' texts follow.
    quint32 shownChanges(RowData &r, qint64 today) const;
    QVariant display(const RowData &r, const DeviceRecord *d, int column) const;
    QVariant sortKey(const RowData &r, const DeviceRecord *d, int column) const;
    QVariant exported(const RowData &r, const DeviceRecord *d, int column) const;
    QString healthText(const RowData &r, const DeviceRecord *d) const;
    QString zoneText(const RowData &r) const;

    const DeviceTable &m_devices;
    const ZoneTable &m_zones;
    DeviceHealth &m_health;
    // The session clock's day, asked for with every time shown.
    mutable LocalClock m_localClock;
    QLocale m_locale;
    QList<RowData> m_rows;
    QHash<QByteArray, int> m_rowById;
    std::array<QByteArray, ZoneTable::Entries> m_zoneIds;
    std::array<QString, ZoneTable::Entries> m_zoneLabels;
    QHash<QByteArray, int> m_zoneById;
    bool m_zonesChanged = true;
    // Whether anything heard of changed cells at the last refresh: with nothing
    // attached (the inspector closed) the cells' texts are not compared.
    bool m_watched = false;
    quint64 m_generation = 0;
    bool m_timesEstimated = false;
    qint64 m_nowMs = 0;
    HealthCounts m_counts;
    std::optional<LastVisit> m_lastVisit;
    QHash<QByteArray, qsizetype> m_lastById; // index into m_lastVisit's devices
};

// The inspector's sorting and filtering: a text found in the ID, the zone or
// the status, and "Problems only".
class InspectorFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit InspectorFilter(QObject *parent = nullptr);

    void setText(const QString &text);
    void setProblemsOnly(bool on);
    bool problemsOnly() const { return m_problemsOnly; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    bool m_problemsOnly = false;
};

} // namespace tavik
