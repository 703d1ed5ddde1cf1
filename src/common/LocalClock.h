#pragma once

#include <QDateTime>

#include <limits>

namespace tavik {

// The local date and time of a clock that moves on (the time stamp of each
// line, the session's day at each tick), the system's time zone asked once a
// minute. Asking it for every moment costs a look at the zone's file each time
// (some microseconds, many more when that is not in the cache), where working
// from a known offset costs nothing. A minute in which the offset changes is
// converted moment by moment; moments far apart each cost two lookups more.
class LocalClock
{
public:
    // The same date() and time() as QDateTime::fromMSecsSinceEpoch(ms).
    QDateTime at(qint64 ms);

private:
    static constexpr qint64 NoMinute = std::numeric_limits<qint64>::min();
    qint64 m_minute = NoMinute;
    int m_offset = 0;
    bool m_steady = false; // the offset holds for the whole minute
};

} // namespace tavik
