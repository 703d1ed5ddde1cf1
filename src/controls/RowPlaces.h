#pragma once

#include <QString>

#include <array>
#include <vector>

namespace tavik {

// A run of a line's character cells, [first, end); cell -1 is the margin
// before the first character.
struct CellRun
{
    int first, end;
};

// What the pixels at each row place of a list's viewport may show, so that a
// row drawn where much the same line was drawn before need only draw the
// character cells that differ.
//
// A scroll leaves a place showing either what it showed before or what was
// moved onto it: one backing store moves its pixels, another moves them on the
// screen and leaves its own copy as it was, and one that cannot scroll has
// everything drawn again. So a place keeps every line it may show, up to a
// few; beyond them, or after anything this cannot follow, it is unknown and
// its row is drawn whole.
class RowPlaces
{
public:
    struct Content
    {
        QString text;
        bool selected = false;
        bool operator==(const Content &other) const { return selected == other.selected && text == other.text; }
    };
    // Lines a place may show before it counts as unknown.
    static constexpr int Kept = 3;

    // count places, all unknown.
    void reset(int count);
    // Every place unknown.
    void forget();
    int count() const { return int(m_places.size()); }

    // The contents moved by rows places, down when positive.
    void scrolled(int rows);
    // What was drawn at a place: over all of it, or over part of it (the rest
    // shows what it showed).
    void drawn(int place, const Content &content, bool whole);
    // The place's pixels are not what any line drew there.
    void forget(int place);

    // What the place may show: none when it is unknown.
    const Content *shows(int place, int *n) const;

    // The cells where drawing content differs from what the place may show:
    // a cell is the same only when it and its neighbours hold the same
    // characters in every one, since a glyph's ink may reach into the next
    // cell. False when the whole row must be drawn (unknown, or a selection
    // that differs, whose ground differs everywhere).
    bool changedCells(int place, const Content &content, std::vector<CellRun> *runs) const;

private:
    struct Place
    {
        bool known = false;
        int n = 0;
        std::array<Content, Kept> may;
        void add(const Content &content);
    };
    std::vector<Place> m_places;
};

} // namespace tavik
