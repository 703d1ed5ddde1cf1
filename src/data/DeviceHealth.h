#pragma once

// What the inspector knows of each device beyond the device table: its last
// packets (time, receiver path, level, status), its status changes, when it
// was first and last heard, how often it sends, whether it is overdue, and
// the warnings it ever raised (tamper, low battery, supervision, alarm) until
// they are acknowledged. Fed with every stored sniffer packet; times are
// milliseconds since the epoch (UTC), the recorded ones during a replay.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <array>
#include <optional>

namespace tavik {

class DeviceTable;

// The warning bits of a status code (flag form; a temperature sensor's
// tamper in its form). Key fobs carry buttons, not alarms, in their third digit.
enum Warning : unsigned {
    NoWarning = 0,
    LowBattery = 1,
    Supervision = 2,
    Tamper = 4,
    Alarm = 8,
};
constexpr std::array<Warning, 4> AllWarnings = {LowBattery, Supervision, Tamper, Alarm};
unsigned WarningsOf(QByteArrayView statusCode, QByteArrayView deviceType);
// "Low battery", "Supervision", "Tamper", "Alarm".
const char *WarningName(Warning w);

struct Packet
{
    qint64 timeMs = 0;
    qint16 level = 0; // dBm
    char path = '1';  // receiver path, '1' or '2'
    QByteArray status;
};

struct StatusChange
{
    qint64 timeMs = 0;
    QByteArray status;
};

struct StickyWarning
{
    qint64 firstMs = 0;
    qint64 lastMs = 0;
};

struct DeviceRecord
{
    QByteArray id;
    QByteArray type;
    QList<Packet> history;             // the newest last, at most HistoryLimit
    QList<StatusChange> statusChanges; // the newest last, at most StatusChangeLimit
    qint64 packets = 0;                // all packets ever, not only those kept
    qint64 firstHeardMs = 0;
    qint64 lastHeardMs = 0;
    // By the index of the warning in AllWarnings, until acknowledged.
    std::array<std::optional<StickyWarning>, AllWarnings.size()> warnings;
    struct Levels
    {
        std::optional<int> latest, best, worst;
    } paths[2];
    // Changes with every packet and acknowledgement: what a view compares.
    quint64 revision = 0;

    unsigned warningBits() const;
    const std::optional<StickyWarning> &warning(Warning w) const;
    // The median time between the transmissions of the history; packets
    // closer than RepeatWindowMs are repeats of one transmission (both
    // receiver paths, the sensor's own repeats). Nothing below three transmissions.
    std::optional<qint64> medianIntervalMs() const;

private:
    friend class DeviceHealth;
    mutable quint64 m_medianRevision = ~quint64(0);
    mutable std::optional<qint64> m_median;
};

class DeviceHealth
{
public:
    static constexpr qsizetype HistoryLimit = 500;
    static constexpr qsizetype StatusChangeLimit = 100;
    static constexpr qint64 RepeatWindowMs = 2000;
    static constexpr qint64 DefaultOverdueLimitMs = 65 * 60 * 1000;

    // fresh: the device has just been given a row in the device table; what
    // was known of it before the table was cleared starts again.
    void add(const QByteArray &id, const QByteArray &type, const Packet &packet, bool fresh = false);
    void clear() { m_devices.clear(); }
    // Drops the devices that are no longer in the table.
    void retain(const DeviceTable &table);

    const DeviceRecord *device(const QByteArray &id) const;
    const QHash<QByteArray, DeviceRecord> &devices() const { return m_devices; }

    // Overdue at nowMs: silent for three times its own median interval (from
    // three transmissions on), or for the fixed limit.
    bool overdue(const DeviceRecord &device, qint64 nowMs) const;
    void setOverdueLimitMs(qint64 ms) { m_overdueLimitMs = qMax<qint64>(1, ms); }
    qint64 overdueLimitMs() const { return m_overdueLimitMs; }

    void acknowledge(const QByteArray &id);
    void acknowledgeAll();

private:
    QHash<QByteArray, DeviceRecord> m_devices;
    qint64 m_overdueLimitMs = DefaultOverdueLimitMs;
};

} // namespace tavik
