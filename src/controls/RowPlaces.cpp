#include "controls/RowPlaces.h"

#include <algorithm>

namespace tavik {

void RowPlaces::Place::add(const Content &content)
{
    if (!known)
        return;
    for (int i = 0; i < n; ++i)
        if (may[size_t(i)] == content)
            return;
    if (n == Kept) {
        known = false;
        n = 0;
        return;
    }
    may[size_t(n++)] = content;
}

void RowPlaces::reset(int count)
{
    m_places.assign(size_t(std::max(0, count)), Place());
}

void RowPlaces::forget()
{
    for (Place &place : m_places)
        place = Place();
}

void RowPlaces::forget(int place)
{
    if (place >= 0 && place < count())
        m_places[size_t(place)] = Place();
}

void RowPlaces::scrolled(int rows)
{
    if (rows == 0)
        return;
    const int n = count();
    // A place keeps what it showed and gains what came onto it; a place that
    // nothing came onto (the part a scroll exposes) shows what it showed.
    std::vector<Place> before = m_places;
    for (int p = 0; p < n; ++p) {
        const int from = p - rows;
        if (from < 0 || from >= n)
            continue;
        Place &place = m_places[size_t(p)];
        const Place &source = before[size_t(from)];
        if (!source.known) {
            place = Place();
            continue;
        }
        for (int i = 0; i < source.n; ++i)
            place.add(source.may[size_t(i)]);
    }
}

void RowPlaces::drawn(int place, const Content &content, bool whole)
{
    if (place < 0 || place >= count())
        return;
    Place &at = m_places[size_t(place)];
    if (whole) {
        at = Place();
        at.known = true;
        at.n = 1;
        at.may[0] = content;
        return;
    }
    at.add(content);
}

const RowPlaces::Content *RowPlaces::shows(int place, int *n) const
{
    *n = 0;
    if (place < 0 || place >= count() || !m_places[size_t(place)].known)
        return nullptr;
    const Place &at = m_places[size_t(place)];
    *n = at.n;
    return at.may.data();
}

bool RowPlaces::changedCells(int place, const Content &content, std::vector<CellRun> *runs) const
{
    runs->clear();
    int n = 0;
    const Content *may = shows(place, &n);
    if (!may || n == 0)
        return false;
    qsizetype longest = content.text.size();
    for (int i = 0; i < n; ++i) {
        if (may[i].selected != content.selected)
            return false;
        longest = std::max(longest, may[i].text.size());
    }
    // Whether cell c holds the same character in every line (a space past a line's end).
    const auto charAt = [](const QString &text, qsizetype c) {
        return c >= 0 && c < text.size() ? text.at(c).unicode() : char16_t(u' ');
    };
    const auto same = [&](qsizetype c) {
        const char16_t mine = charAt(content.text, c);
        for (int i = 0; i < n; ++i)
            if (charAt(may[i].text, c) != mine)
                return false;
        return true;
    };
    // Cells from the margin to one past the longest line: beyond it every
    // line shows ground with ground beside it.
    int runStart = -2;
    bool before = true, here = same(-1);
    for (qsizetype c = -1; c <= longest; ++c) {
        const bool after = same(c + 1);
        const bool changed = !(before && here && after);
        if (changed && runStart < -1)
            runStart = int(c);
        if (!changed && runStart >= -1) {
            runs->push_back({runStart, int(c)});
            runStart = -2;
        }
        before = here;
        here = after;
    }
    if (runStart >= -1)
        runs->push_back({runStart, int(longest) + 1});
    return true;
}

} // namespace tavik
