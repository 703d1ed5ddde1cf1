#pragma once

// The walk test: the technician walks the building and trips each detector;
// a zone passes at its first alarm input after the start (alarm 1 or 2, a key
// fob's button, a sensor's own button, as the status decoder reads them),
// with "Tamper too" only once its tamper has been seen as well. A trip below
// the Good class passes, weak. The score is kept here; the window shows it
// and says it aloud.

#include "data/DeviceTable.h"
#include "data/ZoneTable.h"
#include "visits/Visit.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

namespace tavik {

// What a packet's status says to a walk test.
struct Trip
{
    bool alarm = false;  // an alarm input, a key fob's button, a sensor's button
    bool tamper = false; // its tamper
};
Trip TripOf(QByteArrayView status, QByteArrayView deviceType);

// The zones to test: the learned devices (the zone table read from the
// repeater or a sensor list), in zone order; without one, the devices heard
// so far, by ID.
QList<WalkTestZone> WalkZonesOf(const ZoneTable &zones, const DeviceTable &devices);

class WalkTest
{
public:
    WalkTest(QList<WalkTestZone> zones, bool tamperToo, qint64 startMs);

    enum class Outcome {
        Nothing,      // no trip, or a tamper again
        Passed,       // the zone's first pass
        Again,        // a zone that had passed tripped again
        TamperWanted, // its alarm seen; with "Tamper too" its tamper is still wanted
        TamperSeen,   // its tamper seen, its alarm not yet
        Unknown,      // an alarm from a device not in the list
    };
    struct Heard
    {
        Outcome outcome = Outcome::Nothing;
        int index = -1; // the zone's row; -1 for none
        QByteArray id;
    };
    // A packet heard (its device's ID and type, its status and level).
    Heard heard(const QByteArray &id, QByteArrayView type, QByteArrayView status, int level, qint64 atMs);

    const QList<WalkTestZone> &zones() const { return m_zones; }
    bool tamperToo() const { return m_tamperToo; }
    qint64 startMs() const { return m_startMs; }
    int passed() const;
    int weak() const;
    // "17 of 31 zones passed, 2 weak"
    QString progressText() const;
    WalkTestResult result(qint64 endMs) const;

private:
    QList<WalkTestZone> m_zones;
    QHash<QByteArray, int> m_byId;
    QList<std::optional<int>> m_alarmLevel; // the level of the alarm seen, per zone, while tamper is wanted
    bool m_tamperToo;
    qint64 m_startMs;
};

} // namespace tavik
