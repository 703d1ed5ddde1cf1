/*
 * Turns the device table, the zone table, the health records and an optional last visit into one
 * table row per device, and sorts and filters those rows for a view. Everything hangs on
 * refresh(): it takes over the time, brings zones and rows up to date, re-judges the rows and then
 * announces the cells that changed. Rows cache what was judged (zone, problems, silence, average,
 * status), while the device's record is looked up by id when a cell is asked for. data() hands
 * that pair to display(), sortKey() or exported(), depending on the role. Calls that change the
 * inputs, such as a new last visit or an acknowledgement, end in refresh() so that cache and
 * counts follow.
 */
#include "presentation/InspectorModel.h"

#include "data/SensorTypes.h"
#include "presentation/StatusDecoder.h"

#include <QColor>
#include <QDateTime>
#include <QMetaMethod>

#include <algorithm>
#include <limits>

namespace tavik {

namespace {

// Levels of a path that never carried a packet sort below every real level.
constexpr qlonglong NoLevel = -100000;

// A range test, so the six path columns must stay next to each other in the column enum.
bool isPathColumn(int column)
{
    return column >= InspectorModel::Path1Latest && column <= InspectorModel::Path2Worst;
}

// The latest, best or worst level of a receiver path, as the column asks.
std::optional<int> pathLevel(const DeviceRecord *d, int column)
{
    if (!d)
        return std::nullopt;
    // Three columns per path, in the order latest, best, worst. Path2Best is 4 columns after
    // Path1Latest: 4 / 3 gives path index 1, and 4 % 3 gives 1, the best level. Callers check
    // isPathColumn() first, as another column would index outside the paths.
    const int offset = column - InspectorModel::Path1Latest;
    const DeviceRecord::Levels &l = d->paths[offset / 3];
    switch (offset % 3) {
    case 0: return l.latest;
    case 1: return l.best;
    default: return l.worst;
    }
}

// Each weight is greater than the sum of those below it, so the worst problem decides the order
// and the lesser ones break ties. Overdue alone gives 8 and sorts above a device that is warned,
// weak and not learned, which gives 4 + 2 + 1 = 7.
int severity(unsigned problems)
{
    return (problems & Missing ? 16 : 0) + (problems & Overdue ? 8 : 0) + (problems & Warned ? 4 : 0) +
           (problems & Weak ? 2 : 0) + (problems & NotLearned ? 1 : 0);
}

QString isoTime(qint64 ms)
{
    // Qt::ISODate writes a local time without its offset, so the time is first converted to one
    // with a fixed offset, the one in force at that moment.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // With the offset, so that the time reads the same anywhere.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

QString HealthCountsText(const HealthCounts &c)
{
    // When silence could not be judged the overdue count says so, since a 0 would read as "none
    // overdue".
    return QStringLiteral("Overdue: %1  Warnings: %2  Not learned: %3")
        .arg(c.overdueJudged ? QString::number(c.overdue) : QStringLiteral("not judged"))
        .arg(c.warned)
        .arg(c.notLearned);
}

// The model starts without rows; refresh() or setLastVisit() brings them in.
InspectorModel::InspectorModel(const DeviceTable &devices, const ZoneTable &zones, DeviceHealth &health, QLocale locale,
                               QObject *parent)
    : QAbstractTableModel(parent)
    , m_devices(devices)
    , m_zones(zones)
    , m_health(health)
    , m_locale(std::move(locale))
{
}

int InspectorModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InspectorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InspectorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by column number, so the titles must stand in the order of the column enum. A title
    // too many does not compile, but one too few leaves a null entry at the end, which shows as an
    // empty header.
    static const char *const titles[ColumnCount] = {
        "ID",          "Zone",        "Health",       "Type",     "Status",           "Level",        "History",
        "Path 1",      "Path 1 best", "Path 1 worst", "Path 2",   "Path 2 best",      "Path 2 worst", "Packets",
        "First heard", "Last heard",  "Last alarm",   "Interval", "Since last visit",
    };
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

QByteArray InspectorModel::idAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : QByteArray();
}

int InspectorModel::rowOf(const QByteArray &id) const
{
    return m_rowById.value(id, -1);
}

const DeviceRecord *InspectorModel::record(int row) const
{
    // Looked up by id at each call and not kept in the row. The result is null for a row out of
    // range and for a device without a record, so callers must test it.
    return row >= 0 && row < m_rows.size() ? m_health.device(m_rows.at(row).id) : nullptr;
}

QString InspectorModel::zoneText(int row) const
{
    return row >= 0 && row < m_rows.size() ? zoneText(m_rows.at(row)) : QString();
}

// Counts from 1, with 0 for no zone, while RowData::zone counts from 0 with -1 for none: a cached
// zone of 4 is returned as 5. The last visit's zone already counts from 1 and is passed on as it
// is.
int InspectorModel::zoneNumber(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return 0;
    const RowData &r = m_rows.at(row);
    if (r.zone >= 0)
        return r.zone + 1;
    // A missing device where the last visit had it.
    if (r.missing && m_lastVisit)
        return m_lastVisit->devices.at(m_lastById.value(r.id)).zone;
    return 0;
}

QString InspectorModel::zoneText(const RowData &r) const
{
    const int zone = r.zone;
    if (zone >= 0) {
        const QString &label = m_zones.ZoneLabel[size_t(zone)];
        return label.isEmpty() ? QStringLiteral("Zone %1").arg(zone + 1) : label;
    }
    // Missing rows are made from the last visit's devices and removed when that visit is replaced,
    // so the id is found in m_lastById. Without that rule value() would give 0 and name another
    // device's zone.
    if (r.missing && m_lastVisit) {
        const LastVisitDevice &then = m_lastVisit->devices.at(m_lastById.value(r.id));
        if (then.zone > 0)
            return then.zoneLabel.isEmpty() ? QStringLiteral("Zone %1").arg(then.zone) : then.zoneLabel;
    }
    // While no zone has an ID, "not learned" would stand in every row and say nothing, so the cell
    // stays empty.
    return m_zoneById.isEmpty() ? QString() : QStringLiteral("not learned");
}

// Now minus then, in dB: -78 now against -70 at the last visit gives -8, so a negative change
// means weaker. No value when there is nothing to compare: no last visit, no record, a device gone
// or new, or no average stored for it.
std::optional<int> InspectorModel::levelChange(const RowData &r, const DeviceRecord *d) const
{
    if (!m_lastVisit || !d || goneSinceLast(r, d) || !m_lastById.contains(r.id))
        return std::nullopt;
    const std::optional<int> &then = m_lastVisit->devices.at(m_lastById.value(r.id)).averageLevel;
    return then ? std::optional<int>(r.average - *then) : std::nullopt;
}

// A device the last visit did not know is not gone, however long it has been silent.
bool InspectorModel::goneSinceLast(const RowData &r, const DeviceRecord *d) const
{
    if (!m_lastVisit)
        return false;
    // Heard earlier in the run, not in this visit: missing as much as one never heard.
    return r.missing || (m_lastById.contains(r.id) && (!d || d->lastHeardMs < m_lastVisit->thisVisitFromMs));
}

// An unknown change counts as 0 and so is not worse. A drop of exactly WeakerSinceLastDb already
// counts.
bool InspectorModel::worseSinceLast(const RowData &r, const DeviceRecord *d) const
{
    return goneSinceLast(r, d) || levelChange(r, d).value_or(0) <= -WeakerSinceLastDb;
}

QString InspectorModel::sinceLastText(const RowData &r, const DeviceRecord *d) const
{
    if (!m_lastVisit)
        return QString();
    const bool notThisVisit = !d || d->lastHeardMs < m_lastVisit->thisVisitFromMs;
    // Tested before anything else, because a gone device may still have a record from earlier in
    // the run. Being gone implies an entry in the last visit, which the lookup below relies on.
    if (goneSinceLast(r, d)) {
        const LastVisitDevice &then = m_lastVisit->devices.at(m_lastById.value(r.id));
        // Without a time for the device, the start of the last visit stands in for it.
        const QDateTime when =
            then.lastHeardMs > 0 ? QDateTime::fromMSecsSinceEpoch(then.lastHeardMs) : m_lastVisit->start;
        return QStringLiteral("missing since %1").arg(when.toString(QStringLiteral("yyyy-MM-dd")));
    }
    // Unknown to the last visit: new if it was heard in this visit, otherwise left blank.
    if (!m_lastById.contains(r.id))
        return notThisVisit ? QString() : QStringLiteral("new");
    const std::optional<int> change = levelChange(r, d);
    if (!change)
        return QString();
    // A negative number brings its own sign, so the plus is added by hand for gains; no change
    // reads "0 dB".
    return *change > 0 ? QStringLiteral("+%1 dB").arg(*change) : QStringLiteral("%1 dB").arg(*change);
}

// A full reset, because rows may vanish from the middle of the list. It also makes views read the
// "Since last visit" cells again: refresh() alone could find the kept rows unchanged and announce
// nothing.
void InspectorModel::setLastVisit(const std::optional<LastVisit> &last)
{
    beginResetModel();
    m_lastVisit = last;
    m_lastById.clear();
    if (m_lastVisit) {
        for (qsizetype i = 0; i < m_lastVisit->devices.size(); ++i)
            m_lastById.insert(m_lastVisit->devices.at(i).id, i);
    }
    // The rows of the last visit's devices go with it.
    m_rows.removeIf([](const RowData &r) { return r.missing; });
    // Removing rows shifts those after them, so the map is built anew. This has to come before
    // addMissingRows(), which uses it to skip devices that are already listed.
    m_rowById.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowById.insert(m_rows.at(i).id, i);
    addMissingRows();
    endResetModel();
    // Outside the reset, since it may insert rows and emit dataChanged itself.
    refresh(m_nowMs);
}

// Appends without telling the views, so it must be called between beginResetModel() and
// endResetModel().
void InspectorModel::addMissingRows()
{
    if (!m_lastVisit)
        return;
    for (const LastVisitDevice &then : std::as_const(m_lastVisit->devices)) {
        // Skips devices that already have a row, which also covers an id listed twice, and those
        // with no time of being heard at the last visit.
        if (m_rowById.contains(then.id) || then.lastHeardMs <= 0)
            continue;
        RowData r;
        r.id = then.id;
        r.missing = true;
        // If the health records already know the device, this clears the missing mark at once and
        // the row becomes an ordinary one.
        update(r);
        // The size before the append is the index the row is about to get.
        m_rowById.insert(r.id, int(m_rows.size()));
        m_rows.append(std::move(r));
    }
}

QString InspectorModel::statusText(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).status : QString();
}

int InspectorModel::averageLevel(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).average : 0;
}

unsigned InspectorModel::problems(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).problems : NoProblem;
}

QString InspectorModel::healthText(int row) const
{
    return row >= 0 && row < m_rows.size() ? healthText(m_rows.at(row), record(row)) : QString();
}

QString InspectorModel::healthText(const RowData &r, const DeviceRecord *d) const
{
    if (r.missing)
        return QStringLiteral("Missing");
    QStringList parts;
    if (r.problems & Overdue)
        parts << QStringLiteral("Overdue");
    if (d) {
        // Warnings outside ProblemWarnings are left out here; the tool tip of the Health column
        // lists them too.
        for (const Warning w : AllWarnings) {
            if ((w & ProblemWarnings) && d->warning(w))
                parts << QString::fromLatin1(WarningName(w));
        }
    }
    if (r.problems & NotLearned)
        parts << QStringLiteral("Not learned");
    if (r.problems & Weak)
        parts << QStringLiteral("Weak");
    // "not judged" appears just where no problem is known; a problem found by other means is shown
    // instead.
    if (parts.isEmpty())
        return d && r.silence == Silence::NotJudged ? QStringLiteral("not judged") : QStringLiteral("OK");
    return parts.join(QStringLiteral(", "));
}

QString InspectorModel::timeText(qint64 ms) const
{
    // The day the session's clock is on goes without its date.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    const QString time = t.time().toString(QStringLiteral("HH:mm:ss"));
    // Before a first refresh has given a time, the computer's clock stands in.
    const qint64 today = m_nowMs > 0 ? m_nowMs : QDateTime::currentMSecsSinceEpoch();
    if (t.date() == m_localClock.at(today).date())
        return time;
    return m_locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

qint64 InspectorModel::silentMs(int row) const
{
    const DeviceRecord *d = record(row);
    return d ? m_health.silentMs(*d, m_nowMs) : 0;
}

// With estimated times update() judges no silence, so the refresh drops Overdue from the rows, or
// brings it back when the times count again.
void InspectorModel::setTimesEstimated(bool estimated)
{
    if (m_timesEstimated == estimated)
        return;
    m_timesEstimated = estimated;
    refresh(m_nowMs);
}

QVariant InspectorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    const RowData &r = m_rows.at(index.row());
    const int column = index.column();
    // A view asks for several roles of every cell it draws; the device's record
    // is looked up only for those that read it.
    const auto device = [&] { return m_health.device(r.id); };
    switch (role) {
    // These two answer for the whole row, whatever the column; InspectorFilter asks for the
    // problems at column 0.
    case ProblemsRole: return r.problems;
    case IdRole: return r.id;
    case Qt::TextAlignmentRole:
        if (column == Level || column == Packets || isPathColumn(column))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::DisplayRole: return display(r, device(), column);
    case SortRole: return sortKey(r, device(), column);
    case ExportRole: return exported(r, device(), column);
    // The levels behind the History cell, in the order of the history, whose last entry is the
    // latest packet. Other columns and devices without a record give nothing.
    case LevelsRole: {
        const DeviceRecord *d = column == History ? device() : nullptr;
        if (!d)
            return QVariant();
        QList<int> levels;
        levels.reserve(d->history.size());
        for (const Packet &p : d->history)
            levels << p.level;
        return QVariant::fromValue(levels);
    }
    case Qt::BackgroundRole: {
        const DeviceRecord *d = device();
        if (column == Level && d)
            return classQColor(colourClassOf(r.average));
        if (column == Health && r.problems != NoProblem)
            return QColor(255, 224, 224);
        if (column == SinceLast && worseSinceLast(r, d))
            return QColor(255, 224, 224);
        return QVariant();
    }
    case Qt::ForegroundRole: {
        const DeviceRecord *d = device();
        // Dark text on the class colours, whatever the palette.
        if (column == Level && d)
            return QColor(Qt::black);
        // The same conditions as for the pale red background above. The two must change together,
        // or a dark palette would put its light text on the pale cell.
        if ((column == Health && r.problems != NoProblem) || (column == SinceLast && worseSinceLast(r, d)))
            return QColor(Qt::black);
        return QVariant();
    }
    case Qt::ToolTipRole: {
        const DeviceRecord *d = device();
        if (column == Health && d) {
            QStringList lines;
            // All warnings with their times, including those that do not count as problems and so
            // are missing from the cell's text.
            for (const Warning w : AllWarnings) {
                if (const auto &sticky = d->warning(w))
                    lines << QStringLiteral("%1: first %2, last %3")
                                 .arg(QString::fromLatin1(WarningName(w)), timeText(sticky->firstMs),
                                      timeText(sticky->lastMs));
            }
            if (r.problems & Overdue)
                lines << QStringLiteral("Silent for %1 while the tool was listening")
                             .arg(DurationText(m_health.silentMs(*d, m_nowMs)));
            if (r.silence == Silence::NotJudged)
                lines << (m_timesEstimated ? QStringLiteral("Silence not judged: the times are estimated")
                                           : QStringLiteral("Silence not judged: the tool is not listening (not "
                                                            "connected, or no records arriving and sniffer mode "
                                                            "not set by this tool)"));
            // Nothing to explain, so the tip repeats the cell's text.
            return lines.isEmpty() ? healthText(r, d) : lines.join(QLatin1Char('\n'));
        }
        if (column == Type && !r.missing) {
            // The record's type is preferred, as it is still there after the device table was
            // cleared; the table's cell serves a device without a record.
            const QByteArray code = d ? d->type : m_devices.cell(r.tableRow, DeviceType);
            return SensorTypeLongText(code);
        }
        if (column == LastAlarm && d && d->warning(Alarm))
            return QStringLiteral("Alarm or button: first %1, last %2")
                .arg(timeText(d->warning(Alarm)->firstMs), timeText(d->warning(Alarm)->lastMs));
        return display(r, d, column);
    }
    default: return QVariant();
    }
}

QVariant InspectorModel::display(const RowData &r, const DeviceRecord *d, int column) const
{
    // Of a device only the last visit heard, nothing but what it was and where.
    if (r.missing && column != Id && column != Zone && column != Health && column != SinceLast)
        return QString();
    if (isPathColumn(column)) {
        const std::optional<int> level = pathLevel(d, column);
        return level ? QString::number(*level) : QString();
    }
    switch (column) {
    case Id: return QString::fromLatin1(r.id);
    case Type: return SensorTypeShortText(d ? d->type : m_devices.cell(r.tableRow, DeviceType));
    case Zone: return zoneText(r);
    case Status: return r.status;
    case Level:
        return d ? QStringLiteral("%1 dBm (%2)").arg(r.average).arg(className(colourClassOf(r.average))) : QString();
    case History: {
        if (!d || d->history.isEmpty())
            return QString();
        // Lowest and highest level over the kept history. Levels of -70, -75 and -72 read "3
        // packets, -75 to -70 dBm, latest -72 dBm".
        int low = d->history.first().level, high = low;
        for (const Packet &p : d->history) {
            low = qMin<int>(low, p.level);
            high = qMax<int>(high, p.level);
        }
        return QStringLiteral("%1 %2, %3 to %4 dBm, latest %5 dBm")
            .arg(d->history.size())
            .arg(d->history.size() == 1 ? QStringLiteral("packet") : QStringLiteral("packets"))
            .arg(low)
            .arg(high)
            .arg(d->history.last().level);
    }
    case Packets: return d ? m_locale.toString(d->packets) : QString();
    case FirstHeard: return d ? timeText(d->firstHeardMs) : QString();
    case LastHeard:
        // Counted from the time of the last refresh, so the "ago" moves on with refresh() and not
        // between two calls.
        return d ? QStringLiteral("%1, %2 ago").arg(timeText(d->lastHeardMs), DurationText(m_nowMs - d->lastHeardMs))
                 : QString();
    case LastAlarm: return d && d->lastEventMs > 0 ? timeText(d->lastEventMs) : QString();
    case Interval: {
        const std::optional<qint64> median = d ? d->medianIntervalMs() : std::nullopt;
        return median ? DurationText(*median) : QString();
    }
    case Health: return healthText(r, d);
    case SinceLast: return sinceLastText(r, d);
    default: return QVariant();
    }
}

// Columns of numbers and times give a qlonglong even when there is no value, so that the filter
// compares numbers and not their texts: as text, "9" would sort after "10". The remaining columns
// sort by what they show.
QVariant InspectorModel::sortKey(const RowData &r, const DeviceRecord *d, int column) const
{
    if (isPathColumn(column)) {
        const std::optional<int> level = pathLevel(d, column);
        return level ? qlonglong(*level) : NoLevel;
    }
    switch (column) {
    case Level: return d ? qlonglong(r.average) : NoLevel;
    case History: return d && !d->history.isEmpty() ? qlonglong(d->history.last().level) : NoLevel;
    case Packets: return d ? qlonglong(d->packets) : qlonglong(0);
    case FirstHeard: return d ? qlonglong(d->firstHeardMs) : qlonglong(0);
    case LastHeard: return d ? qlonglong(d->lastHeardMs) : qlonglong(0);
    case LastAlarm: return d ? qlonglong(d->lastEventMs) : qlonglong(0);
    case Interval: {
        const std::optional<qint64> median = d ? d->medianIntervalMs() : std::nullopt;
        // Without a median interval the device sorts after all that have one, in ascending order.
        return median ? qlonglong(*median) : std::numeric_limits<qlonglong>::max();
    }
    case Health: return qlonglong(severity(r.problems));
    case SinceLast: {
        // Missing first, then the weakest change; new ones and unknown changes last.
        if (goneSinceLast(r, d))
            return std::numeric_limits<qlonglong>::min();
        const std::optional<int> change = levelChange(r, d);
        return change ? qlonglong(*change) : std::numeric_limits<qlonglong>::max();
    }
    default: return display(r, d, column);
    }
}

// Values for other programs: numbers without unit or locale, times in ISO form, and an empty
// string where there is no value, so that a device without a record does not appear to have a
// level of 0. InspectorCsv() names the units in its header.
QVariant InspectorModel::exported(const RowData &r, const DeviceRecord *d, int column) const
{
    switch (column) {
    case Level: return d ? QVariant(r.average) : QVariant(QString());
    case History: return d ? qlonglong(d->history.size()) : qlonglong(0);
    case Packets: return d ? qlonglong(d->packets) : qlonglong(0);
    case FirstHeard: return d ? isoTime(d->firstHeardMs) : QString();
    case LastHeard: return d ? isoTime(d->lastHeardMs) : QString();
    case LastAlarm: return d && d->lastEventMs > 0 ? isoTime(d->lastEventMs) : QString();
    case Type: {
        const QByteArray code = d ? d->type : m_devices.cell(r.tableRow, DeviceType);
        const QString name = SensorTypeName(code);
        // A code without a name is exported as the code itself, so that the type is not lost.
        return name.isEmpty() ? QString::fromLatin1(code) : name;
    }
    case Interval: {
        const std::optional<qint64> median = d ? d->medianIntervalMs() : std::nullopt;
        // Whole seconds, rounded down: 61900 ms gives 61.
        return median ? QVariant(qlonglong(*median / 1000)) : QVariant(QString());
    }
    default: return display(r, d, column);
    }
}

// Matches rows to the device table by id and returns true when rows were added. Row indexes stay
// the same between resets, which m_rowById depends on.
bool InspectorModel::syncRows()
{
    // Devices keep their rows, also when the device table is cleared (their
    // history and warnings outlive it); new ones are added after the last.
    // Only a cleared history (a replay starting afresh) starts again.
    if (m_generation != m_health.generation()) {
        m_generation = m_health.generation();
        beginResetModel();
        m_rows.clear();
        m_rowById.clear();
        addMissingRows();
        endResetModel();
    }
    QList<std::pair<QByteArray, int>> fresh;
    // 0 means the device is not in the table, which update() tells apart by testing for a row
    // above 0.
    QList<int> tableRows(m_rows.size(), 0);
    const int last = qMin(m_devices.NextRow(), DeviceTable::LastRow);
    for (int row = DeviceTable::FirstRow; row <= last; ++row) {
        const QByteArray &id = m_devices.cell(row, DeviceId);
        if (id.isEmpty())
            continue;
        // Listed devices just note where they stand now. New ones are gathered first, each id
        // once, because beginInsertRows() needs their number before the first is added.
        const int at = m_rowById.value(id, -1);
        if (at >= 0)
            tableRows[at] = row;
        else if (!std::any_of(fresh.cbegin(), fresh.cend(), [&](const auto &f) { return f.first == id; }))
            fresh.append({id, row});
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // The device moved to another table row, or left the table and now gets 0. Its health
        // record may be unchanged, so update() would not notice; the revision set here differs
        // from the record's and makes it look again.
        if (m_rows.at(i).tableRow != tableRows.at(i)) {
            m_rows[i].tableRow = tableRows.at(i);
            m_rows[i].revision = ~quint64(0); // read the row again
        }
    }
    if (fresh.isEmpty())
        return false;
    // Both ends are inclusive: 3 new devices after 10 rows take rows 10 to 12.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + fresh.size() - 1));
    for (const auto &[id, row] : std::as_const(fresh)) {
        RowData r;
        r.id = id;
        r.tableRow = row;
        // Filled in before the insertion is complete, so that a view reading the new row finds it
        // judged.
        update(r);
        m_rowById.insert(r.id, int(m_rows.size()));
        m_rows.append(std::move(r));
    }
    endInsertRows();
    return true;
}

void InspectorModel::syncZones()
{
    // Labels are compared as well as IDs, since a renamed zone changes texts while its index stays
    // the same. Copies are kept because there is no other sign here of a change in the zone table.
    if (m_zoneIds == m_zones.ZoneID && m_zoneLabels == m_zones.ZoneLabel && !m_zonesChanged)
        return;
    m_zoneIds = m_zones.ZoneID;
    m_zoneLabels = m_zones.ZoneLabel;
    m_zoneById.clear();
    for (int k = 0; k < ZoneTable::Entries; ++k) {
        // If two zones hold the same ID, the one with the lower index wins.
        if (!m_zoneIds[size_t(k)].isEmpty() && !m_zoneById.contains(m_zoneIds[size_t(k)]))
            m_zoneById.insert(m_zoneIds[size_t(k)], k);
    }
    // Makes update() re-read every row, as a label or the first learned zone can alter rows whose
    // own zone did not change. refresh() clears it after its loop.
    m_zonesChanged = true;
}

// Judges a row anew and caches the result. True means that something it depends on changed, not
// that a cell looks different; shownChanges() finds that out. It needs m_zoneById and the row's
// tableRow to be up to date, so syncZones() and syncRows() come first in refresh().
bool InspectorModel::update(RowData &r)
{
    const DeviceRecord *d = m_health.device(r.id);
    // A missing device heard again is a device of this visit.
    const bool wasMissing = r.missing;
    if (r.missing && (d || r.tableRow > 0))
        r.missing = false;
    if (r.missing) {
        // Nothing but the zone can change while a device is missing. Its index is today's; where
        // it has none, zoneText() falls back on the last visit's.
        const int zone = m_zoneById.value(r.id, -1);
        if (zone == r.zone && r.problems == Missing && !m_zonesChanged)
            return false;
        r.zone = zone;
        r.problems = Missing;
        r.revision = 0;
        return true;
    }
    // A missing row has revision 0, and so has a device without a record. Without this the
    // comparison below could find nothing new and leave Missing set on a device that is back.
    if (wasMissing)
        r.revision = ~quint64(0);
    // Depends on the time as well as on the record, so it is judged at every call: a device
    // becomes overdue without any new packet.
    const Silence silence = d && !m_timesEstimated ? m_health.silence(*d, m_nowMs) : Silence::NotJudged;
    const quint64 revision = d ? d->revision : 0;
    const int zone = m_zoneById.value(r.id, -1);
    if (revision == r.revision && silence == r.silence && zone == r.zone && !m_zonesChanged)
        return false;
    r.revision = revision;
    r.silence = silence;
    r.zone = zone;
    // Out of a cleared table the device keeps what its row last said.
    if (r.tableRow > 0) {
        // The row's cached status and average are replaced together, from the same table row. With
        // tableRow 0 both stay as they were, and the level and the Weak test below go on using
        // them.
        const QByteArray &code = m_devices.cell(r.tableRow, StatusCode);
        r.status = code.isEmpty() ? QString() : DecodeStatus(code, m_devices.cell(r.tableRow, DeviceType), m_locale);
        r.average = AverageLevel(m_devices, r.tableRow);
    }
    r.problems = NoProblem;
    if (silence == Silence::Overdue)
        r.problems |= Overdue;
    if (d && d->problemBits() != NoWarning)
        r.problems |= Warned;
    // While no zone has an ID yet, every device would get this problem, so it is held back until
    // at least one has.
    if (zone < 0 && !m_zoneById.isEmpty())
        r.problems |= NotLearned;
    // Without a record the average says nothing about a heard device, so it is not judged.
    if (d && colourClassOf(r.average) == ColourClass::Bad)
        r.problems |= Weak;
    return true;
}

static_assert(InspectorModel::ColumnCount <= 32, "a row's changed columns are bits of 32");

// Compares a hash of each cell with the one last stored in the row, stores the new one and returns
// the changed columns as bits. Column Id is left out, since a row keeps its device. The missing
// state goes into each hash as its seed, so a device that goes from missing to heard has its cells
// announced even where a value is the same. A new column that shows more than its display text
// needs a case of its own here.
quint32 InspectorModel::shownChanges(RowData &r, qint64 today) const
{
    const DeviceRecord *d = m_health.device(r.id);
    quint32 changed = 0;
    // A missing device's row leaves most of its cells empty.
    const size_t seed = r.missing ? 1 : 0;
    for (int column = Id + 1; column < ColumnCount; ++column) {
        size_t h = seed;
        switch (column) {
        // Worked out from the history, which changes with the record: its
        // revision stands for them (a median or a sparkline costs more to make).
        case History:
        case Interval: h = qHashMulti(seed, r.revision); break;
        // Times shown as text: the time and the clock's day (the "ago" of the
        // last time follows the clock and is drawn by the window).
        case FirstHeard: h = qHashMulti(seed, d ? d->firstHeardMs : -1, today); break;
        case LastHeard: h = qHashMulti(seed, d ? d->lastHeardMs : -1, today); break;
        case LastAlarm: h = qHashMulti(seed, d ? d->lastEventMs : -1, today); break;
        // Texts made from one value each, compared by that value: making the
        // texts of every heard row at every tick cost more than the rest.
        case Type: h = qHashMulti(seed, d ? d->type : m_devices.cell(r.tableRow, DeviceType)); break;
        // Whether there is a record is hashed too: the cell is empty without one, even if the
        // cached average is the same.
        case Level: h = qHashMulti(seed, d != nullptr, r.average); break;
        case Packets: h = qHashMulti(seed, d ? d->packets : -1); break;
        case Path1Latest:
        case Path1Best:
        case Path1Worst:
        case Path2Latest:
        case Path2Best:
        case Path2Worst: {
            const std::optional<int> level = pathLevel(d, column);
            // The flag keeps "no level" apart from a level of 0.
            h = qHashMulti(seed, level.has_value(), level.value_or(0));
            break;
        }
        default:
            // Zone, Status, Health and SinceLast end here and are compared by their finished text.
            h = qHashMulti(seed, display(r, d, column).toString());
            // Sorted by a number the text may not show in full.
            if (column == Health || column == SinceLast)
                h = qHashMulti(h, sortKey(r, d, column).toLongLong());
        }
        if (h != r.shown[size_t(column)]) {
            r.shown[size_t(column)] = h;
            changed |= 1u << column;
        }
    }
    return changed;
}

// Zones come first, because the judging of new rows in syncRows() already looks devices up in
// them. Rows come next, so that the loop sees the whole list and current table rows.
void InspectorModel::refresh(qint64 nowMs)
{
    m_nowMs = nowMs;
    syncZones();
    syncRows();
    HealthCounts counts;
    counts.overdueJudged = !m_timesEstimated && m_health.listeningAt(nowMs);
    // A time of another day than the session clock's shows its date.
    const qint64 today = m_localClock.at(nowMs > 0 ? nowMs : QDateTime::currentMSecsSinceEpoch()).date().toJulianDay();
    // Rows that changed one after another are announced together, over the
    // columns any of them changed, one range per run of such columns.
    int first = -1;
    quint32 columns = 0;
    // Announces the rows from first up to, but not including, end, then starts over; with no run
    // open it emits nothing. If rows 4 to 6 changed in columns 5, 13 and 14, flush(7) emits two
    // ranges over those rows, column 5 alone and columns 13 to 14. The columns are the union over
    // the run, so a range may cover a cell that did not change.
    auto flush = [&](int end) {
        for (int left = Id + 1; first >= 0 && left < ColumnCount; ++left) {
            if (!(columns & (1u << left)))
                continue;
            int right = left;
            while (right + 1 < ColumnCount && (columns & (1u << (right + 1))))
                ++right;
            Q_EMIT dataChanged(index(first, left), index(end - 1, right));
            left = right;
        }
        first = -1;
        columns = 0;
    };
    // Changed cells matter only to those who listen for them. Once someone
    // does again, every row's cells are compared with what was last announced.
    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged);
    const bool watched = isSignalConnected(changedSignal);
    // While nobody listened the stored hashes were not kept up, so rows that changed then and are
    // quiet now must be compared once as well.
    const bool compareAll = watched && !m_watched;
    m_watched = watched;
    for (int i = 0; i < m_rows.size(); ++i) {
        RowData &r = m_rows[i];
        // Called whether or not anyone listens, because the counts below and the row's cached
        // problems depend on it.
        const bool revised = update(r);
        const quint32 changed = watched && (revised || compareAll) ? shownChanges(r, today) : 0;
        if (changed) {
            if (first < 0)
                first = i;
            columns |= changed;
        } else {
            flush(i);
        }
        // Devices known just from the last visit count neither as devices nor as problems of this
        // one.
        if (r.missing)
            continue;
        ++counts.devices;
        // A device with several problems adds to several counts: one that is overdue and weak
        // raises both, so the counts may add up to more than the devices.
        counts.ok += r.problems == NoProblem;
        counts.overdue += bool(r.problems & Overdue);
        counts.warned += bool(r.problems & Warned);
        counts.notLearned += bool(r.problems & NotLearned);
        counts.weak += bool(r.problems & Weak);
    }
    // Closes a run that reaches the last row, which no unchanged row has ended.
    flush(int(m_rows.size()));
    // Not earlier, as update() reads it for every row in the loop.
    m_zonesChanged = false;
    m_counts = counts;
    // Sent at every refresh, even when no cell changed, and after the counts are stored, so that a
    // receiver reads the new ones.
    Q_EMIT refreshed();
}

void InspectorModel::acknowledge(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The records are changed first and the rows judged after, so the cleared warnings show at
    // once.
    m_health.acknowledge(m_rows.at(row).id);
    refresh(m_nowMs);
}

void InspectorModel::acknowledgeAll()
{
    m_health.acknowledgeAll();
    refresh(m_nowMs);
}

void InspectorModel::setOverdueLimitMs(qint64 ms)
{
    // The limit is kept with the health records; the refresh judges every row's silence against
    // it.
    m_health.setOverdueLimitMs(ms);
    refresh(m_nowMs);
}

InspectorFilter::InspectorFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Sorting reads sortKey() and not the shown text. The dynamic sorting set below acts on
    // dataChanged, which is why shownChanges() also watches the sort keys of Health and SinceLast.
    setSortRole(InspectorModel::SortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setDynamicSortFilter(true);
}

void InspectorFilter::setText(const QString &text)
{
    // A text of spaces alone becomes empty and filters nothing.
    m_text = text.trimmed();
    invalidateRowsFilter();
}

void InspectorFilter::setProblemsOnly(bool on)
{
    m_problemsOnly = on;
    invalidateRowsFilter();
}

// Both filters must let the row through. Rows of missing devices carry the Missing problem and so
// pass the problems filter.
bool InspectorFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *m = sourceModel();
    if (m_problemsOnly &&
        m->data(m->index(sourceRow, 0, sourceParent), InspectorModel::ProblemsRole).toUInt() == NoProblem)
        return false;
    if (m_text.isEmpty())
        return true;
    // Searches the texts as shown, so a zone is found by its label or by "Zone 5" where it has
    // none. A match in one of the three columns is enough.
    for (const int column : {InspectorModel::Id, InspectorModel::Zone, InspectorModel::Status}) {
        if (m->data(m->index(sourceRow, column, sourceParent)).toString().contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace tavik
