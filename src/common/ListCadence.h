#pragma once

#include <QtGlobal>

#include <limits>

namespace tavik {

// How long a list holds new lines back before it shows them. Lines that come
// now and then, and short bursts, wait at most the base interval. A stream
// that has brought more than a page of rows a second for eight base intervals
// running slides each line off the screen in under a second, too fast to be
// read; it is shown a page at a time, every four base intervals, until a
// showing brings less than a page a second again. Then the list follows at the
// base interval from its next showing on.
class ListCadence
{
public:
    explicit ListCadence(int baseMs = 0) { setBase(baseMs); }

    // 0 or less: nothing is held back.
    void setBase(int ms);
    int base() const { return m_base; }

    // Rows shown at nowMs (a steady clock's milliseconds), with page rows
    // fitting in the view at once.
    void shown(qint64 nowMs, int rows, int page);

    // How long new lines are held back now.
    int interval() const { return m_paging ? 4 * m_base : m_base; }
    bool paging() const { return m_paging; }
    // Whether lines that came at nowMs are shown at once: the last showing is
    // about an interval ago, so a burst that comes a little early is not held
    // back for a whole interval more.
    bool dueAt(qint64 nowMs) const
    {
        return m_base == 0 || m_last == Never || nowMs - m_last >= interval() - m_base / 4;
    }

private:
    static constexpr qint64 Never = std::numeric_limits<qint64>::min();
    int m_base = 0;
    qint64 m_last = Never;      // the last showing
    qint64 m_fastSince = Never; // since when every showing brought more than a page a second
    bool m_paging = false;
};

} // namespace tavik
