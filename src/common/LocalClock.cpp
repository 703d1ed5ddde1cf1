/*
 * Converts epoch milliseconds to local time through one cached minute: calls within it reuse its
 * stored UTC offset, and a minute whose two ends differ in offset is left to the system.
 */
#include "common/LocalClock.h"

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QTimeZone>
#endif

namespace tavik {

QDateTime LocalClock::at(qint64 ms)
{
    constexpr qint64 MinuteMs = 60 * 1000;
    // Far outside any clock (a damaged capture): as the system converts it.
    constexpr qint64 Far = qint64(1) << 60;
    if (ms < -Far || ms > Far)
        return QDateTime::fromMSecsSinceEpoch(ms);
    // Rounds down before the epoch too: -1 ms divides to 0, and the correction makes it minute -1,
    // which runs from -60000 to -1.
    const qint64 minute = ms / MinuteMs - (ms % MinuteMs < 0 ? 1 : 0);
    if (minute != m_minute) {
        m_minute = minute;
        const int first = QDateTime::fromMSecsSinceEpoch(minute * MinuteMs).offsetFromUtc();
        const int last = QDateTime::fromMSecsSinceEpoch(minute * MinuteMs + MinuteMs - 1).offsetFromUtc();
        m_offset = first;
        m_steady = first == last;
    }
    if (!m_steady)
        return QDateTime::fromMSecsSinceEpoch(ms);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::fromSecondsAheadOfUtc(m_offset));
#else
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, m_offset);
#endif
}

} // namespace tavik
