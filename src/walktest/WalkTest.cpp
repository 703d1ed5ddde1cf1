/*
 * Scores a walk test packet by packet. WalkZonesOf builds the list of zones, the constructor wipes
 * any earlier score from it and indexes it by ID, and heard() takes a packet through TripOf and
 * the zone's stored state to an outcome. Alarm and tamper may come in separate packets and in
 * either order, so both are remembered until the zone passes. From then on its time, level and
 * weak mark stay fixed.
 */
#include "walktest/WalkTest.h"

#include "data/SensorTypes.h"
#include "data/StatusFlags.h"
#include "presentation/ColourRule.h"

#include <algorithm>

namespace tavik {

Trip TripOf(QByteArrayView status, QByteArrayView deviceType)
{
    const StatusFlags f = DecodeStatusFlags(status, deviceType);
    Trip trip;
    if (f.temperatureForm) {
        // A sensor's own button (1), off its base (2), both (3).
        trip.alarm = f.temperatureState == 1 || f.temperatureState == 3;
        trip.tamper = f.temperatureState == 2 || f.temperatureState == 3;
        return trip;
    }
    trip.alarm = (f.digit3 & StatusFlags::AlarmBits) || f.keyFobButtons;
    trip.tamper = f.digit2 & StatusFlags::TamperBit;
    return trip;
}

QList<WalkTestZone> WalkZonesOf(const ZoneTable &zones, const DeviceTable &devices)
{
    QHash<QByteArray, QByteArray> typeOf;
    const int last = qMin(devices.NextRow(), DeviceTable::LastRow);
    QList<QByteArray> heard;
    for (int row = DeviceTable::FirstRow; row <= last; ++row) {
        const QByteArray &id = devices.cell(row, DeviceId);
        // The first row of an ID decides its type; later rows with the same ID are skipped.
        if (id.isEmpty() || typeOf.contains(id))
            continue;
        typeOf.insert(id, devices.cell(row, DeviceType));
        heard << id;
    }
    QList<WalkTestZone> list;
    for (int k = 0; k < ZoneTable::Entries; ++k) {
        const QByteArray &id = zones.ZoneID[size_t(k)];
        // An ID held by two entries is tested once, under the lower zone number: found in zones 3
        // and 7, it is listed as 3.
        if (id.isEmpty() || std::any_of(list.cbegin(), list.cend(), [&](const WalkTestZone &z) { return z.id == id; }))
            continue;
        WalkTestZone z;
        z.zone = k + 1;
        z.label = zones.ZoneLabel[size_t(k)];
        z.id = id;
        z.type = SensorTypeName(typeOf.value(id));
        list << z;
    }
    if (!list.isEmpty())
        return list;
    std::sort(heard.begin(), heard.end());
    for (const QByteArray &id : std::as_const(heard)) {
        WalkTestZone z;
        z.id = id;
        z.type = SensorTypeName(typeOf.value(id));
        list << z;
    }
    return list;
}

// m_alarmLevel is sized from m_zones because the parameter has been moved from by then, so m_zones
// must stay declared ahead of it.
WalkTest::WalkTest(QList<WalkTestZone> zones, bool tamperToo, qint64 startMs)
    : m_zones(std::move(zones))
    , m_alarmLevel(m_zones.size())
    , m_tamperToo(tamperToo)
    , m_startMs(startMs)
{
    for (int i = 0; i < m_zones.size(); ++i) {
        WalkTestZone &z = m_zones[i];
        z.passed = false;
        z.passedMs = 0;
        z.level.reset();
        z.weak = false;
        z.tamperSeen = false;
        m_byId.insert(z.id, i);
    }
}

WalkTest::Heard WalkTest::heard(const QByteArray &id, QByteArrayView type, QByteArrayView status, int level,
                                qint64 atMs)
{
    Heard h;
    h.id = id;
    const Trip trip = TripOf(status, type);
    if (!trip.alarm && !trip.tamper)
        return h;
    const int i = m_byId.value(id, -1);
    if (i < 0) {
        // A tamper alone from a device not in the list stays Nothing.
        if (trip.alarm)
            h.outcome = Outcome::Unknown;
        return h;
    }
    h.index = i;
    WalkTestZone &z = m_zones[i];
    // Worked out before the flag is set, or a first tamper would look like a repeat.
    const bool tamperNews = trip.tamper && !z.tamperSeen;
    z.tamperSeen = z.tamperSeen || trip.tamper;
    if (z.passed) {
        h.outcome = trip.alarm ? Outcome::Again : Outcome::Nothing;
        return h;
    }
    // The first alarm's level is kept even when the pass comes later: with tamper wanted, an alarm
    // at -95 and then a tamper at -60 pass the zone at -95, timed by the second packet.
    if (trip.alarm && !m_alarmLevel[i])
        m_alarmLevel[i] = level;
    if (m_alarmLevel[i] && (!m_tamperToo || z.tamperSeen)) {
        z.passed = true;
        z.passedMs = atMs;
        z.level = m_alarmLevel[i];
        z.weak = colourClassOf(*z.level) == ColourClass::Bad;
        h.outcome = Outcome::Passed;
    } else if (trip.alarm) {
        h.outcome = Outcome::TamperWanted;
    } else if (tamperNews) {
        h.outcome = Outcome::TamperSeen;
    }
    return h;
}

int WalkTest::passed() const
{
    return PassedZones(m_zones);
}

int WalkTest::weak() const
{
    return WeakZones(m_zones);
}

QString WalkTest::progressText() const
{
    return QStringLiteral("%1 of %2 zones passed, %3 weak").arg(passed()).arg(m_zones.size()).arg(weak());
}

WalkTestResult WalkTest::result(qint64 endMs) const
{
    return {m_startMs, endMs, m_tamperToo, m_zones};
}

} // namespace tavik
