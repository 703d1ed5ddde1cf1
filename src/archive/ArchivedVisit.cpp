/*
 * Copies a visit out of the running inspector into plain values the archive can store, and works
 * out what differs between two stored visits. SnapshotVisit reads the model row by row, adds the
 * zone table and sorts the devices by ID. CompareVisits takes two such visits and matches their
 * devices by ID, counting only those that were heard. LastVisitOf cuts a stored visit down to what
 * the inspector needs for its own comparison. The functions share no state, so each result depends
 * only on what is passed in.
 */
#include "archive/ArchivedVisit.h"

#include "data/ZoneTable.h"
#include "presentation/InspectorModel.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace tavik {

namespace {

// The upper median, as a sort would place it; the order of the levels is lost.
std::optional<int> median(std::vector<int> &levels)
{
    if (levels.empty())
        return std::nullopt;
    // With an even count this is the higher of the two middle values: -70, -60, -50, -40 gives
    // index 2, so -50. An empty vector has to be turned away first, since there would be no
    // element to read.
    const auto middle = levels.begin() + std::ptrdiff_t(levels.size() / 2);
    std::nth_element(levels.begin(), middle, levels.end());
    return *middle;
}

} // namespace

ArchivedVisit SnapshotVisit(const QUuid &id, const Visit &visit, const InspectorModel &model, const ZoneTable &zones,
                            qint64 listenedMs, qint64 logSize)
{
    ArchivedVisit a;
    a.id = id;
    // A log that shrank since the visit began was cleared or replaced: where
    // its records are is not known.
    if (visit.logFrom >= 0 && logSize >= visit.logFrom) {
        // The default logSize of -1 fails the test above, so both ends stay at -1, unknown. A log
        // that has not grown gives an empty range, such as 500 to 500.
        a.logFrom = visit.logFrom;
        a.logTo = logSize;
    }
    a.details = visit.details;
    a.source = visit.source;
    a.start = visit.start;
    a.end = visit.end;
    a.listenedMs = listenedMs;
    a.walkTest = visit.walkTest;
    a.devices.reserve(model.rowCount());
    // A live visit holds what it heard, and the learned devices; not what an
    // earlier visit of this run heard. A replay's tables are its own.
    const qint64 startMs = visit.source.kind == VisitSource::Live ? visit.start.toMSecsSinceEpoch() : 0;
    // Kept for all the devices: a snapshot of a large site takes no allocation per device.
    std::array<std::vector<int>, 2> levels;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The last visit's devices not heard in this one are not this visit's.
        if (model.isMissing(row))
            continue;
        const DeviceRecord *heard = model.record(row);
        // A device with a zone number stays even when it was never heard; one without needs a
        // record heard at or after the start. For a replay startMs is 0, which turns this filter
        // off.
        if (startMs > 0 && model.zoneNumber(row) == 0 && (!heard || heard->lastHeardMs < startMs))
            continue;
        ArchivedDevice d;
        d.id = model.idAt(row);
        d.zone = model.zoneNumber(row);
        d.zoneLabel = d.zone > 0 ? model.zoneText(row) : QString();
        d.health = model.healthText(row);
        // Without a record the defaults stand: no levels, and a lastHeardMs of 0, which
        // CompareVisits takes as not heard.
        if (const DeviceRecord *r = model.record(row)) {
            d.type = r->type;
            d.packets = r->packets;
            d.averageLevel = model.averageLevel(row);
            // Emptied for each device, or the levels of the one before would count in its medians.
            for (std::vector<int> &l : levels)
                l.clear();
            // Only the medians come from the packet history; latest, best and worst are read from
            // the record's own figures. Any path other than '2' counts as the first.
            for (const Packet &p : r->history)
                levels[p.path == '2' ? 1 : 0].push_back(p.level);
            for (int path = 0; path < 2; ++path) {
                const DeviceRecord::Levels &l = r->paths[path];
                d.paths[size_t(path)] = {l.latest, l.best, l.worst, median(levels[size_t(path)])};
            }
            d.intervalMs = r->medianIntervalMs();
            d.firstHeardMs = r->firstHeardMs;
            d.lastHeardMs = r->lastHeardMs;
            for (size_t w = 0; w < AllWarnings.size(); ++w) {
                if (const std::optional<StickyWarning> &s = r->warnings[w])
                    d.warnings.append({QString::fromLatin1(WarningName(AllWarnings[w])), s->firstMs, s->lastMs});
            }
        }
        a.devices.append(d);
    }
    // The defaulted operator== compares the lists in order, so equal visits need their devices in
    // the same order.
    std::sort(a.devices.begin(), a.devices.end(),
              [](const ArchivedDevice &x, const ArchivedDevice &y) { return x.id < y.id; });
    // Entries are counted from 0 and zones from 1: entry 0 is stored as zone 1.
    for (int k = 0; k < ZoneTable::Entries; ++k) {
        if (!zones.ZoneID[size_t(k)].isEmpty())
            a.zones.append({k + 1, zones.ZoneID[size_t(k)], zones.ZoneLabel[size_t(k)], zones.ZoneCode[size_t(k)]});
    }
    return a;
}

QList<DeviceChange> VisitComparison::weaker() const
{
    QList<DeviceChange> found;
    for (const DeviceChange &c : devices) {
        // A drop of exactly WeakerDb counts; a device without a level in both visits has no change
        // and is passed over.
        if (c.levelChange && *c.levelChange <= -WeakerDb)
            found << c;
    }
    return found;
}

QList<DeviceChange> VisitComparison::ofKind(DeviceChange::Kind kind) const
{
    QList<DeviceChange> found;
    for (const DeviceChange &c : devices) {
        if (c.kind == kind)
            found << c;
    }
    return found;
}

VisitComparison CompareVisits(const ArchivedVisit &last, const ArchivedVisit &now)
{
    VisitComparison result;
    result.lastStart = last.start;
    // A device counts as in a visit when that visit heard it.
    QHash<QByteArray, const ArchivedDevice *> before;
    for (const ArchivedDevice &d : last.devices) {
        if (d.lastHeardMs > 0)
            before.insert(d.id, &d);
    }
    auto names = [](const ArchivedDevice &d) {
        QStringList list;
        // Alarms and buttons are events, not warnings worth following.
        for (const ArchivedWarning &w : d.warnings) {
            if (w.name != QLatin1String(WarningName(Alarm)))
                list << w.name;
        }
        return list;
    };
    for (const ArchivedDevice &d : now.devices) {
        // A device known but not heard now stays in the hash, so it comes out as Missing if the
        // last visit heard it, and is left out if neither did.
        if (d.lastHeardMs <= 0)
            continue;
        DeviceChange c;
        c.id = d.id;
        // Taking the entry out leaves in the hash only the devices this visit did not hear, which
        // the loop further down reports.
        const ArchivedDevice *old = before.take(d.id);
        if (!old) {
            c.kind = DeviceChange::New;
            c.newWarnings = names(d);
        } else {
            c.kind = DeviceChange::Both;
            // From -60 to -72 gives -12: weaker.
            if (d.averageLevel && old->averageLevel)
                c.levelChange = *d.averageLevel - *old->averageLevel;
            const QStringList oldNames = names(*old);
            // A warning only the last visit raised ends up in neither list.
            for (const QString &w : names(d))
                (oldNames.contains(w) ? c.stillWarnings : c.newWarnings) << w;
        }
        c.lastHeardMs = d.lastHeardMs;
        // Number and label are taken from the same visit, so they belong together: no zone now and
        // zone 7 then gives 7 with the old label.
        c.zone = d.zone > 0 ? d.zone : old ? old->zone : 0;
        c.zoneLabel = d.zone > 0 ? d.zoneLabel : old ? old->zoneLabel : QString();
        result.devices << c;
    }
    for (const ArchivedDevice *old : std::as_const(before)) {
        DeviceChange c;
        c.id = old->id;
        c.kind = DeviceChange::Missing;
        c.lastHeardMs = old->lastHeardMs;
        c.zone = old->zone;
        c.zoneLabel = old->zoneLabel;
        result.devices << c;
    }
    // The hash yields the missing devices in no fixed order, and they were added after the others.
    std::sort(result.devices.begin(), result.devices.end(),
              [](const DeviceChange &x, const DeviceChange &y) { return x.id < y.id; });
    return result;
}

LastVisit LastVisitOf(const ArchivedVisit &visit)
{
    LastVisit last{visit.start, {}};
    last.devices.reserve(visit.devices.size());
    for (const ArchivedDevice &d : visit.devices)
        last.devices.append({d.id, d.averageLevel, d.zone, d.zoneLabel, d.lastHeardMs});
    return last;
}

} // namespace tavik
