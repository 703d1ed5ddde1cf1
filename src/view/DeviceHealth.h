#pragma once

// What the inspector knows of each device beyond the device table: its last
// packets (time, receiver path, level, status), when it was first and last
// heard, how often it sends, whether it is overdue, and the warnings it ever
// raised (tamper, low battery, supervision, alarm) until they are
// acknowledged. Fed with every sniffer packet; times are the recorded ones
// during a replay.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>

namespace tavik {

// The warning bits of a status code (flag form; a temperature sensor's
// tamper in its form). Key fobs carry buttons, not alarms, in their third digit.
enum Warning : unsigned {
    NoWarning = 0,
    LowBattery = 1,
    Supervision = 2,
    Tamper = 4,
    Alarm = 8,
};
unsigned WarningsOf(QByteArrayView statusCode, QByteArrayView deviceType);

struct Packet
{
    QDateTime time;
    char path = '1'; // receiver path, '1' or '2'
    int level = 0;   // dBm
    QByteArray status;
};

struct StickyWarning
{
    QDateTime first;
    QDateTime last;
};

struct DeviceRecord
{
    QByteArray id;
    QByteArray type;
    QList<Packet> history; // the newest last, at most HistoryLimit
    qint64 packets = 0;    // all packets ever, not only those kept
    QDateTime firstHeard;
    QDateTime lastHeard;
    QHash<unsigned, StickyWarning> warnings; // by Warning bit, until acknowledged
    struct Levels
    {
        std::optional<int> latest, best, worst;
    } paths[2];

    // The median time between packets of the history; nothing below three packets.
    std::optional<qint64> medianIntervalMs() const;
};

class DeviceHealth
{
public:
    static constexpr qsizetype HistoryLimit = 500;
    static constexpr qint64 DefaultOverdueLimitMs = 65 * 60 * 1000;

    void add(const QByteArray &id, const QByteArray &type, const Packet &packet);
    void clear() { m_devices.clear(); }

    const DeviceRecord *device(const QByteArray &id) const;
    const QHash<QByteArray, DeviceRecord> &devices() const { return m_devices; }

    // Overdue at now: silent for three times its own median interval (from
    // three packets on), or for the fixed limit.
    bool overdue(const DeviceRecord &device, const QDateTime &now) const;
    void setOverdueLimitMs(qint64 ms) { m_overdueLimitMs = ms; }
    qint64 overdueLimitMs() const { return m_overdueLimitMs; }

    void acknowledge(const QByteArray &id);
    void acknowledgeAll();

private:
    QHash<QByteArray, DeviceRecord> m_devices;
    qint64 m_overdueLimitMs = DefaultOverdueLimitMs;
};

} // namespace tavik
