/*
 * Keeps a record per device from the packets handed to add(), and tells from it which warnings
 * stand and whether the device has been silent too long. add() files each packet in time order
 * and, where it can, keeps the sorted gaps between transmissions in step with the history, so the
 * median needs no new sort. Where it can't, it marks the gaps stale and medianIntervalMs()
 * rebuilds them on request. Separately, listenedAt(), setListeningAssured() and stopListening()
 * record when reception was running. silence() joins the two: only listened time counts, and
 * outside the newest listening span it gives no judgement.
 */
#include "data/DeviceHealth.h"

#include "common/Basic.h"
#include "data/StatusFlags.h"

#include <algorithm>
#include <limits>

namespace tavik {

unsigned WarningsOf(QByteArrayView statusCode, QByteArrayView deviceType)
{
    const StatusFlags f = DecodeStatusFlags(statusCode, deviceType);
    unsigned warnings = NoWarning;
    // The temperature form is judged by its state alone: the digit tests below are not reached for
    // it, so it can yield Tamper or nothing.
    if (f.temperatureForm)
        return f.temperatureState == 2 || f.temperatureState == 3 ? unsigned(Tamper) : warnings;
    if (f.digit2 & StatusFlags::LowBatteryBit)
        warnings |= LowBattery;
    if (f.digit2 & StatusFlags::SupervisionBit)
        warnings |= Supervision;
    if (f.digit2 & StatusFlags::TamperBit)
        warnings |= Tamper;
    // Alarm inputs, or a key fob's buttons: events like an alarm.
    if ((f.digit3 & StatusFlags::AlarmBits) || f.keyFobButtons)
        warnings |= Alarm;
    return warnings;
}

const char *WarningName(Warning w)
{
    switch (w) {
    case LowBattery: return "Low battery";
    case Supervision: return "Supervision";
    case Tamper: return "Tamper";
    case Alarm: return "Alarm";
    case NoWarning: break;
    }
    return "";
}

unsigned DeviceRecord::warningBits() const
{
    unsigned bits = NoWarning;
    for (size_t i = 0; i < AllWarnings.size(); ++i) {
        if (warnings[i])
            bits |= AllWarnings[i];
    }
    return bits;
}

const std::optional<StickyWarning> &DeviceRecord::warning(Warning w) const
{
    // Static, because the function returns a reference: a value without a slot in AllWarnings,
    // such as NoWarning, still needs an object that outlives the call.
    static const std::optional<StickyWarning> none;
    const auto it = std::find(AllWarnings.begin(), AllWarnings.end(), w);
    return it == AllWarnings.end() ? none : warnings[size_t(it - AllWarnings.begin())];
}

namespace {
// Gaps are kept in 32 bits: longer than 49 days reads as 49 days.
constexpr quint32 LongestGap = std::numeric_limits<quint32>::max();
quint32 gapBits(qint64 ms)
{
    return ms >= qint64(LongestGap) ? LongestGap : quint32(ms);
}

void insertSorted(QList<quint32> &sorted, qint64 gapMs)
{
    const quint32 value = gapBits(gapMs);
    // Grown a little at a time: a full history keeps about 500 gaps for each device.
    if (sorted.size() == sorted.capacity())
        sorted.reserve(sorted.size() + 16);
    // Equal gaps are all kept, since each one counts towards the median.
    sorted.insert(std::lower_bound(sorted.cbegin(), sorted.cend(), value) - sorted.cbegin(), value);
}

// False when the gap is not there.
bool removeSorted(QList<quint32> &sorted, qint64 gapMs)
{
    const quint32 value = gapBits(gapMs);
    // The search compares capped values, so two gaps beyond the cap are interchangeable here:
    // removing either leaves the same list.
    const auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), value);
    if (it == sorted.cend() || *it != value)
        return false;
    sorted.remove(it - sorted.cbegin());
    return true;
}

// Calls gap(ms) for the time between each transmission's start and the next's,
// oldest first; returns when the newest began.
template <typename Gap> qint64 forEachGap(const QList<Packet> &history, Gap gap)
{
    qint64 burstStart = history.isEmpty() ? 0 : history.first().timeMs;
    for (const Packet &p : history) {
        // The window is measured from the transmission's first packet, not from the previous
        // packet. Were it 1000 ms, packets at 0, 400, 900 and 5000 would make two transmissions,
        // starting at 0 and 5000, and one gap of 5000.
        if (p.timeMs - burstStart >= DeviceHealth::RepeatWindowMs) {
            gap(p.timeMs - burstStart);
            burstStart = p.timeMs;
        }
    }
    return burstStart;
}
} // namespace

void DeviceRecord::rebuildGaps() const
{
    m_sortedGaps.clear();
    m_lastBurstMs = forEachGap(history, [this](qint64 ms) { m_sortedGaps.append(gapBits(ms)); });
    std::sort(m_sortedGaps.begin(), m_sortedGaps.end());
    m_sortedGaps.squeeze();
    // Equal revisions are what marks the gaps as current; any later change of the record's
    // revision makes them stale again unless add() carries them along.
    m_gapsRevision = revision;
    takeMedian();
}

// Needs m_sortedGaps to match the history. With an even number of gaps the upper of the two middle
// ones is taken: 10, 20, 30, 40 gives index 2, so 30. Fewer than two gaps give no median.
void DeviceRecord::takeMedian() const
{
    m_median.reset();
    if (m_sortedGaps.size() < 2)
        return;
    const qsizetype mid = m_sortedGaps.size() / 2;
    if (m_sortedGaps.at(mid) < LongestGap) {
        m_median = m_sortedGaps.at(mid);
        return;
    }
    // A median of more than 49 days, in full.
    QList<qint64> gaps;
    // The capped list has lost the real length, so the gaps are taken from the history again.
    // Their number is the same, which keeps mid valid.
    forEachGap(history, [&gaps](qint64 ms) { gaps.append(ms); });
    std::nth_element(gaps.begin(), gaps.begin() + mid, gaps.end());
    m_median = gaps.at(mid);
}

std::optional<qint64> DeviceRecord::medianIntervalMs() const
{
    if (m_gapsRevision != revision)
        rebuildGaps();
    return m_median;
}

void DeviceHealth::clear()
{
    m_devices.clear();
    m_spans.clear();
    m_assured = false;
    ++m_generation;
}

// Drops the device heard longest ago among those without a warning. Only when every device has a
// warning does one of them go, the first in the container's order.
void DeviceHealth::makeRoom()
{
    auto oldest = m_devices.end();
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (it->warningBits() == NoWarning && (oldest == m_devices.end() || it->lastHeardMs < oldest->lastHeardMs))
            oldest = it;
    }
    m_devices.erase(oldest == m_devices.end() ? m_devices.begin() : oldest);
}

void DeviceHealth::add(const QByteArray &id, const QByteArray &type, const Packet &packet)
{
    if (m_devices.size() >= DeviceLimit && !m_devices.contains(id))
        makeRoom();
    DeviceRecord &d = m_devices[id];
    if (d.id.isEmpty()) {
        d.id = id;
        d.firstHeardMs = packet.timeMs;
    }
    // The gaps follow packets that come in order and a history that drops its oldest.
    const bool gapsFollow = d.m_gapsRevision == d.revision || d.history.isEmpty();
    // Must come after gapsFollow is worked out, which compares the gaps with the revision before
    // this packet.
    ++d.revision;
    d.type = type;
    ++d.packets;
    // A replay after live reception (or a log with a step back of the clock)
    // brings packets older than the newest: they take their place in time.
    const bool inOrder = d.history.isEmpty() || packet.timeMs >= d.history.last().timeMs;
    d.firstHeardMs = qMin(d.firstHeardMs, packet.timeMs);
    d.lastHeardMs = qMax(d.lastHeardMs, packet.timeMs);
    qsizetype at = d.history.size();
    if (!inOrder) {
        at = std::upper_bound(d.history.cbegin(), d.history.cend(), packet.timeMs,
                              [](qint64 t, const Packet &p) { return t < p.timeMs; }) -
             d.history.cbegin();
    }
    // A packet with the same time as others goes after them, so packets of equal time keep their
    // order of arrival.
    d.history.insert(at, packet);
    if (at > 0 && d.history.at(at).status == d.history.at(at - 1).status) {
        // A status is mostly the one before: share its bytes rather than keep a copy per packet.
        d.history[at].status = d.history.at(at - 1).status;
    }
    if (gapsFollow && inOrder)
        followAppended(d);
    else
        d.m_gapsRevision = ~quint64(0);
    if (d.history.size() > HistoryLimit) {
        // Has to run before the removal below, because it reads the packet about to leave. The
        // median is taken after the removal, as its fallback walks the history.
        if (d.m_gapsRevision == d.revision && d.history.size() == HistoryLimit + 1)
            followDroppedOldest(d);
        else
            d.m_gapsRevision = ~quint64(0);
        d.history.remove(0, d.history.size() - HistoryLimit);
    }
    if (d.m_gapsRevision == d.revision)
        d.takeMedian();
    // Late packets are left out, so the list of changes stays in time order.
    if (inOrder && (d.statusChanges.isEmpty() || d.statusChanges.last().status != packet.status)) {
        d.statusChanges.append({packet.timeMs, d.history.last().status});
        if (d.statusChanges.size() > StatusChangeLimit)
            d.statusChanges.remove(0, d.statusChanges.size() - StatusChangeLimit);
    }
    if (packet.path == '1' || packet.path == '2') {
        DeviceRecord::Levels &l = d.paths[packet.path - '1'];
        // A late packet does not replace the newest level, but it still counts for best and worst.
        if (inOrder || !l.latest)
            l.latest = packet.level;
        l.best = l.best ? std::max<int>(*l.best, packet.level) : packet.level;
        l.worst = l.worst ? std::min<int>(*l.worst, packet.level) : packet.level;
    }
    const unsigned bits = WarningsOf(packet.status, type);
    if (bits & Alarm)
        d.lastEventMs = qMax(d.lastEventMs, packet.timeMs);
    // A packet without a warning's bit leaves that warning standing; a late packet can move its
    // first time back.
    for (size_t i = 0; i < AllWarnings.size(); ++i) {
        if (!(bits & AllWarnings[i]))
            continue;
        std::optional<StickyWarning> &w = d.warnings[i];
        if (!w)
            w = StickyWarning{packet.timeMs, packet.timeMs};
        w->firstMs = qMin(w->firstMs, packet.timeMs);
        w->lastMs = qMax(w->lastMs, packet.timeMs);
    }
}

// Expects gaps that were current before this packet, and the packet at the end of the history. A
// packet inside the window is a repeat and adds no gap.
void DeviceHealth::followAppended(DeviceRecord &d)
{
    const qint64 t = d.history.last().timeMs;
    if (d.history.size() == 1) {
        d.m_sortedGaps.clear();
        d.m_lastBurstMs = t;
    } else if (t - d.m_lastBurstMs >= RepeatWindowMs) {
        insertSorted(d.m_sortedGaps, t - d.m_lastBurstMs);
        d.m_lastBurstMs = t;
    }
    d.m_gapsRevision = d.revision;
}

// Before the oldest packet leaves the history: the next packet starts the
// first transmission, and the packets after it fall as they did unless the
// second transmission's start comes too soon after it.
void DeviceHealth::followDroppedOldest(DeviceRecord &d)
{
    const qint64 oldest = d.history.at(0).timeMs;
    const qint64 next = d.history.at(1).timeMs;
    qsizetype second = 1;
    while (second < d.history.size() && d.history.at(second).timeMs - oldest < RepeatWindowMs)
        ++second;
    if (second == d.history.size()) {
        // One transmission: it now begins with the next packet.
        d.m_lastBurstMs = next;
        return;
    }
    const qint64 secondStart = d.history.at(second).timeMs;
    if (!removeSorted(d.m_sortedGaps, secondStart - oldest) || (second > 1 && secondStart - next < RepeatWindowMs)) {
        d.m_gapsRevision = ~quint64(0);
        return;
    }
    // With second at 1 the oldest packet was a transmission by itself: its gap is gone and the
    // next start stays as it was.
    if (second > 1)
        insertSorted(d.m_sortedGaps, secondStart - next);
}

void DeviceHealth::listenedAt(qint64 ms)
{
    const qint64 until = ms + ListenGraceMs;
    if (!m_spans.isEmpty()) {
        Span &last = m_spans.last();
        if (ms < last.fromMs)
            return; // older than what is known: judged already
        // A sign of reception within the grace time extends the span; a later one leaves a hole
        // that does not count as listened. qMax keeps an assured span open-ended.
        if (ms <= last.toMs) {
            last.toMs = qMax(last.toMs, until);
            return;
        }
    }
    m_spans.append({ms, until});
    if (m_spans.size() > SpanLimit)
        m_spans.remove(0, m_spans.size() - SpanLimit);
}

void DeviceHealth::setListeningAssured(bool on, qint64 ms)
{
    if (on == m_assured)
        return;
    m_assured = on;
    if (on) {
        // The largest time stands for an open end, until stopListening() cuts it back.
        if (!m_spans.isEmpty() && ms <= m_spans.last().toMs)
            m_spans.last().toMs = std::numeric_limits<qint64>::max();
        else
            m_spans.append({ms, std::numeric_limits<qint64>::max()});
    } else {
        stopListening(ms);
    }
}

void DeviceHealth::stopListening(qint64 ms)
{
    m_assured = false;
    if (!m_spans.isEmpty() && m_spans.last().toMs > ms)
        m_spans.last().toMs = qMax(m_spans.last().fromMs, ms);
}

bool DeviceHealth::listeningAt(qint64 ms) const
{
    // Looks at the newest span alone, so it suits the present moment: a time in an earlier span
    // gives false. The end itself is no longer in the span.
    return !m_spans.isEmpty() && m_spans.last().fromMs <= ms && ms < m_spans.last().toMs;
}

qint64 DeviceHealth::listenedMs(qint64 fromMs, qint64 toMs) const
{
    qint64 total = 0;
    // Goes from the newest span back and stops at the first that ended by fromMs, which relies on
    // spans being in time order. Spans 0–100 and 200–300 asked from 50 to 250 give 50 + 50 = 100.
    for (auto it = m_spans.crbegin(); it != m_spans.crend() && it->toMs > fromMs; ++it) {
        const qint64 a = qMax(fromMs, it->fromMs), b = qMin(toMs, it->toMs);
        if (b > a)
            total += b - a;
    }
    return total;
}

// The pointer leads into the container: don't keep it across add(), which may drop a device, or
// clear().
const DeviceRecord *DeviceHealth::device(const QByteArray &id) const
{
    const auto it = m_devices.constFind(id);
    return it == m_devices.constEnd() ? nullptr : &it.value();
}

qint64 DeviceHealth::silentMs(const DeviceRecord &device, qint64 nowMs) const
{
    return listenedMs(device.lastHeardMs, nowMs);
}

Silence DeviceHealth::silence(const DeviceRecord &device, qint64 nowMs) const
{
    if (device.packets == 0 || !listeningAt(nowMs))
        return Silence::NotJudged;
    const qint64 silent = silentMs(device, nowMs);
    if (silent >= m_overdueLimitMs)
        return Silence::Overdue;
    const std::optional<qint64> median = device.medianIntervalMs();
    // With a median of 60 minutes a device is overdue after 180 minutes of listened silence, or
    // sooner if the fixed limit above is shorter. Without a median only that limit applies.
    return median && *median > 0 && silent >= 3 * *median ? Silence::Overdue : Silence::OnTime;
}

void DeviceHealth::acknowledge(const QByteArray &id)
{
    const auto it = m_devices.find(id);
    if (it != m_devices.end() && it->warningBits() != NoWarning) {
        it->warnings = {};
        // The new revision also makes the gaps stale, so the next request for the median rebuilds
        // them. Devices without a warning are left untouched and keep theirs.
        ++it->revision;
    }
}

void DeviceHealth::acknowledgeAll()
{
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (it->warningBits() != NoWarning) {
            it->warnings = {};
            ++it->revision;
        }
    }
}

} // namespace tavik
