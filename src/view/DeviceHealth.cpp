/*
 * Keeps a record of each device's recent packets, level extremes and warnings, and judges from it
 * whether the device has fallen silent. add() feeds the record and has WarningsOf decode the
 * status code; a warning then stays until an acknowledge call clears it. overdue() relies on the
 * gaps between neighbouring packets, so they should be added in time order.
 */
#include "DeviceHealth.h"

#include "Basic.h"

#include <algorithm>

namespace tavik {

unsigned WarningsOf(QByteArrayView statusCode, QByteArrayView deviceType)
{
    unsigned warnings = NoWarning;
    if (statusCode.size() > 3) {
        // Temperature form: the second character 2 or 3 is the sensor off its base.
        if (statusCode.size() >= 2 && (statusCode[1] == '2' || statusCode[1] == '3'))
            warnings |= Tamper;
        return warnings;
    }
    // Only the digits 0 to 9 are read as bits: '6' is 4 + 2, so Supervision and Tamper. A to F or
    // a missing character set nothing here.
    const int c2 = statusCode.size() >= 2 ? HexDigitValue(char16_t(static_cast<unsigned char>(statusCode[1]))) : -1;
    if (c2 >= 0 && c2 <= 9) {
        if (c2 & 8)
            warnings |= LowBattery;
        if (c2 & 4)
            warnings |= Supervision;
        if (c2 & 2)
            warnings |= Tamper;
    }
    if (deviceType != QByteArrayView("01") && statusCode.size() >= 3) {
        const int c3 = HexDigitValue(char16_t(static_cast<unsigned char>(statusCode[2])));
        if (c3 >= 0 && (c3 & 0xC))
            warnings |= Alarm;
    }
    return warnings;
}

std::optional<qint64> DeviceRecord::medianIntervalMs() const
{
    if (history.size() < 3)
        return std::nullopt;
    QList<qint64> gaps;
    gaps.reserve(history.size() - 1);
    for (qsizetype i = 1; i < history.size(); ++i)
        gaps << history.at(i - 1).time.msecsTo(history.at(i).time);
    // Gaps of 15, 15 and 60 s give 15 s, so one long silence hardly shifts the result. An even
    // number of gaps gives the upper of the middle two.
    const qsizetype mid = gaps.size() / 2;
    std::nth_element(gaps.begin(), gaps.begin() + mid, gaps.end());
    return gaps.at(mid);
}

void DeviceHealth::add(const QByteArray &id, const QByteArray &type, const Packet &packet)
{
    DeviceRecord &d = m_devices[id];
    if (d.id.isEmpty()) {
        d.id = id;
        d.firstHeard = packet.time;
    }
    d.type = type;
    d.lastHeard = packet.time;
    ++d.packets;
    d.history.append(packet);
    if (d.history.size() > HistoryLimit)
        d.history.remove(0, d.history.size() - HistoryLimit);
    if (packet.path == '1' || packet.path == '2') {
        DeviceRecord::Levels &l = d.paths[packet.path - '1'];
        l.latest = packet.level;
        l.best = l.best ? std::max(*l.best, packet.level) : packet.level;
        l.worst = l.worst ? std::min(*l.worst, packet.level) : packet.level;
    }
    const unsigned warnings = WarningsOf(packet.status, type);
    for (const unsigned bit : {unsigned(LowBattery), unsigned(Supervision), unsigned(Tamper), unsigned(Alarm)}) {
        if (!(warnings & bit))
            continue;
        // The first time stays and the last moves on with each repeat; after an acknowledgement
        // both start afresh.
        StickyWarning &w = d.warnings[bit];
        if (!w.first.isValid())
            w.first = packet.time;
        w.last = packet.time;
    }
}

const DeviceRecord *DeviceHealth::device(const QByteArray &id) const
{
    const auto it = m_devices.constFind(id);
    return it == m_devices.constEnd() ? nullptr : &it.value();
}

bool DeviceHealth::overdue(const DeviceRecord &device, const QDateTime &now) const
{
    if (!device.lastHeard.isValid())
        return false;
    const qint64 silent = device.lastHeard.msecsTo(now);
    if (silent >= m_overdueLimitMs)
        return true;
    const std::optional<qint64> median = device.medianIntervalMs();
    // A median of 15 s makes the device overdue after 45 s of silence. A median of 0, from packets
    // with equal times, would make it overdue at once, so it is left out.
    return median && *median > 0 && silent >= 3 * *median;
}

void DeviceHealth::acknowledge(const QByteArray &id)
{
    // find() rather than [], which would create a record for an unknown ID.
    const auto it = m_devices.find(id);
    if (it != m_devices.end())
        it->warnings.clear();
}

void DeviceHealth::acknowledgeAll()
{
    for (DeviceRecord &d : m_devices)
        d.warnings.clear();
}

} // namespace tavik
