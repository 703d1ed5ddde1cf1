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

// The warning bits of a status code (flag form; a temperature sensor's
// tamper in its form). Alarm stands for the events a device reports: its
// alarm inputs, or a key fob's buttons. Events are not health problems.
enum Warning : unsigned {
    NoWarning = 0,
    LowBattery = 1,
    Supervision = 2,
    Tamper = 4,
    Alarm = 8,
};
constexpr std::array<Warning, 4> AllWarnings = {LowBattery, Supervision, Tamper, Alarm};
// The warnings that are problems of the device's health.
constexpr unsigned ProblemWarnings = LowBattery | Supervision | Tamper;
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

// Both are moved as plain bytes: a history drops its oldest packet for every new one.
} // namespace tavik
Q_DECLARE_TYPEINFO(tavik::Packet, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tavik::StatusChange, Q_RELOCATABLE_TYPE);
namespace tavik {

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
    qint64 lastEventMs = 0; // the last alarm input or key-fob button, 0 when none
    // By the index of the warning in AllWarnings, until acknowledged.
    std::array<std::optional<StickyWarning>, AllWarnings.size()> warnings;
    struct Levels
    {
        std::optional<int> latest, best, worst;
    } paths[2];
    // Changes with every packet and acknowledgement: what a view compares.
    quint64 revision = 0;

    unsigned warningBits() const;
    // The warnings that are health problems (tamper, low battery, supervision).
    unsigned problemBits() const { return warningBits() & ProblemWarnings; }
    const std::optional<StickyWarning> &warning(Warning w) const;
    // The median time between the transmissions of the history; packets
    // closer than RepeatWindowMs are repeats of one transmission (both
    // receiver paths, the sensor's own repeats). Nothing below three transmissions.
    std::optional<qint64> medianIntervalMs() const;

private:
    friend class DeviceHealth;
    void rebuildGaps() const;
    void takeMedian() const;

    // The gaps between the starts of the history's transmissions, in order of
    // size, kept up to date packet by packet: a pass over a full history for
    // every packet heard was half of what the inspector's refresh cost.
    // Good while m_gapsRevision is the record's revision; made again from the
    // history otherwise (a packet out of order, a record made by hand).
    mutable QList<quint32> m_sortedGaps;
    mutable qint64 m_lastBurstMs = 0; // when the history's newest transmission began
    mutable quint64 m_gapsRevision = ~quint64(0);
    // Read from the gaps when they change: asked of every device at every
    // refresh, it is read from the record, not from the gaps' own memory.
    mutable std::optional<qint64> m_median;
};

// Whether a device's silence can be judged: only over time in which the tool
// was listening (records arriving, or the tool had set sniffer or survey mode
// with the port open). While it is not listening now, nothing is judged.
enum class Silence { NotJudged, OnTime, Overdue };

class DeviceHealth
{
public:
    static constexpr qsizetype HistoryLimit = 500;
    static constexpr qsizetype StatusChangeLimit = 100;
    static constexpr qint64 RepeatWindowMs = 2000;
    static constexpr qint64 DefaultOverdueLimitMs = 65 * 60 * 1000;
    // A record counts as listening for this long after it (the installation's
    // traffic keeps it going while records arrive).
    static constexpr qint64 ListenGraceMs = 60 * 1000;
    // Devices kept at most; beyond, the one heard longest ago without a
    // warning goes (a flood of garbage IDs must not grow without bound).
    static constexpr qsizetype DeviceLimit = 5000;
    static constexpr qsizetype SpanLimit = 4096;

    // A device's history outlives a cleared device table: heard again, it goes on.
    void add(const QByteArray &id, const QByteArray &type, const Packet &packet);
    // Forgets every device and every listening span (a replay starts afresh).
    void clear();
    // Changes with every clear(): what a view compares to start again.
    quint64 generation() const { return m_generation; }

    // Listening: a record arrived at ms; the tool set sniffer or survey mode
    // (assured) or stopped listening (mode off, port closed, device list read).
    void listenedAt(qint64 ms);
    void setListeningAssured(bool on, qint64 ms);
    void stopListening(qint64 ms);
    bool listeningAt(qint64 ms) const;
    bool listeningAssured() const { return m_assured; }
    // The listening time within [fromMs, toMs].
    qint64 listenedMs(qint64 fromMs, qint64 toMs) const;

    const DeviceRecord *device(const QByteArray &id) const;
    const QHash<QByteArray, DeviceRecord> &devices() const { return m_devices; }

    // Overdue at nowMs: silent, counting listening time only, for three times
    // its own median interval (from three transmissions on), or for the fixed
    // limit. Not judged while the tool is not listening.
    Silence silence(const DeviceRecord &device, qint64 nowMs) const;
    bool overdue(const DeviceRecord &device, qint64 nowMs) const { return silence(device, nowMs) == Silence::Overdue; }
    // The listening time since the device was last heard.
    qint64 silentMs(const DeviceRecord &device, qint64 nowMs) const;
    void setOverdueLimitMs(qint64 ms) { m_overdueLimitMs = qMax<qint64>(1, ms); }
    qint64 overdueLimitMs() const { return m_overdueLimitMs; }

    void acknowledge(const QByteArray &id);
    void acknowledgeAll();

private:
    struct Span
    {
        qint64 fromMs;
        qint64 toMs;
    };
    void makeRoom();
    static void followAppended(DeviceRecord &d);
    static void followDroppedOldest(DeviceRecord &d);

    QHash<QByteArray, DeviceRecord> m_devices;
    qint64 m_overdueLimitMs = DefaultOverdueLimitMs;
    QList<Span> m_spans; // in time order, not overlapping
    bool m_assured = false;
    quint64 m_generation = 0;
};

} // namespace tavik
