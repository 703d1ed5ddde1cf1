#pragma once

// A visit as the archive keeps it: the visit itself, every device the
// inspector knew with its levels and warnings, and the zone table; and what
// changed between two visits of a site.

#include "presentation/InspectorModel.h"
#include "visits/Visit.h"

#include <QList>
#include <QUuid>

#include <array>
#include <optional>

namespace tavik {

class InspectorModel;
struct ZoneTable;

struct ArchivedPath
{
    std::optional<int> latest, best, worst, median;
    bool operator==(const ArchivedPath &) const = default;
};

struct ArchivedWarning
{
    QString name; // "Low battery", "Supervision", "Tamper", "Alarm"
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    bool operator==(const ArchivedWarning &) const = default;
};

struct ArchivedDevice
{
    QByteArray id;
    QByteArray type;
    int zone = 0; // 1 to 49; 0 when none
    QString zoneLabel;
    qint64 packets = 0;
    std::optional<int> averageLevel; // none when never heard
    std::array<ArchivedPath, 2> paths;
    std::optional<qint64> intervalMs;
    QString health;
    qint64 firstHeardMs = 0; // 0 when never heard
    qint64 lastHeardMs = 0;
    QList<ArchivedWarning> warnings;
    bool operator==(const ArchivedDevice &) const = default;
};

struct ArchivedZone
{
    int zone = 0; // 1 to 49
    QByteArray id;
    QString label;
    QByteArray code;
    bool operator==(const ArchivedZone &) const = default;
};

struct ArchivedVisit
{
    QUuid id;
    VisitDetails details;
    VisitSource source;
    QDateTime start;
    QDateTime end;          // invalid while it goes on
    qint64 listenedMs = -1; // unknown when negative
    // Where its records are in RepeaterLog.txt: [from, to) in bytes; unknown when negative.
    qint64 logFrom = -1;
    qint64 logTo = -1;
    QList<ArchivedDevice> devices; // by ID
    QList<ArchivedZone> zones;     // the entries of the zone table that hold a device
    std::optional<WalkTestResult> walkTest = {};
    bool operator==(const ArchivedVisit &) const = default;
};

// What the inspector and the zone table hold now, as the archive keeps it:
// for a live visit, the devices heard since it began and the learned ones.
// logSize: the traffic log's size now, where the visit's records end so far
// (negative: unknown).
ArchivedVisit SnapshotVisit(const QUuid &id, const Visit &visit, const InspectorModel &model, const ZoneTable &zones,
                            qint64 listenedMs, qint64 logSize = -1);

// What changed since the last visit of the site.
struct DeviceChange
{
    QByteArray id;
    enum Kind { Both, New, Missing }; // in both visits; only in this one; only in the last
    Kind kind = Both;
    // The change of the average level in dB (negative: weaker); none when
    // either visit did not hear the device.
    std::optional<int> levelChange;
    QStringList newWarnings;   // warnings this visit raised that the last did not
    QStringList stillWarnings; // warnings raised in both
    qint64 lastHeardMs = 0;    // Missing: when the last visit heard it
    int zone = 0;              // its zone number now, else then; 0 when none
    QString zoneLabel;
};
struct VisitComparison
{
    QDateTime lastStart;         // the last visit's start
    QList<DeviceChange> devices; // by ID, every device of either visit
    // Weaker by this much or more is worth saying.
    static constexpr int WeakerDb = WeakerSinceLastDb;
    QList<DeviceChange> weaker() const;
    QList<DeviceChange> ofKind(DeviceChange::Kind kind) const;
};
VisitComparison CompareVisits(const ArchivedVisit &last, const ArchivedVisit &now);

// The last visit as the inspector compares with it.
LastVisit LastVisitOf(const ArchivedVisit &visit);

} // namespace tavik
