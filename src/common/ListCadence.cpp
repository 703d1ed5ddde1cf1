#include "common/ListCadence.h"

#include <algorithm>
#include <utility>

namespace tavik {

void ListCadence::setBase(int ms)
{
    m_base = std::max(ms, 0);
    if (m_base == 0) {
        m_paging = false;
        m_fastSince = Never;
    }
}

void ListCadence::shown(qint64 nowMs, int rows, int page)
{
    const qint64 last = std::exchange(m_last, nowMs);
    if (m_base == 0)
        return;
    // The rows came in since the showing before; more than a page of them a
    // second is fast. The first showing, or one after a clock that went back,
    // tells nothing of a rate.
    const qint64 span = last == Never ? -1 : nowMs - last;
    const bool fast = span >= 0 && qint64(std::max(rows, 0)) * 1000 > qint64(std::max(page, 1)) * span;
    if (!fast) {
        m_fastSince = Never;
        m_paging = false;
        return;
    }
    if (m_fastSince == Never)
        m_fastSince = last;
    m_paging = nowMs - m_fastSince >= 8 * qint64(m_base);
}

} // namespace tavik
