#pragma once

#include "controls/RowPlaces.h"

#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QRect>
#include <QRgb>
#include <QVarLengthArray>

#include <array>
#include <vector>

class QImage;
class QPainter;

namespace tavik {

// Draws runs of one font's glyphs straight into the pixels of the image a
// painter paints on, from coverage masks that the painter itself rendered once
// for each glyph and place within a pixel. The painter's own text drawing
// blends every glyph through several layers of calls; a list that draws a
// hundred new glyphs per line at line rate spends most of its drawing there.
//
// What is drawn is what the painter draws, pixel for pixel: the first run of
// each colour drawn on a kind of device is drawn by the painter and compared
// with what the sprites give over the same pixels, and where they differ (a
// font drawn with gamma or subpixel colour, say) the painter draws from then on.
class GlyphSprites
{
public:
    // Forgets the sprites of the font before.
    void setFont(const QRawFont &font);

    // Draws the run at origin (in the painter's coordinates) in the colour of
    // the painter's pen, over pixels most of which are the background colour.
    // False when this painter cannot be drawn on so (another device or format,
    // a clip, a transform beyond whole pixels, a glyph that does not fit): the
    // caller draws the run with the painter.
    bool draw(QPainter *painter, QPointF origin, const QGlyphRun &run, QRgb background);

    // A glyph of one line of text: its index in the font and its place along
    // the line from the line's origin, in 64ths of a pixel.
    struct LineGlyph
    {
        quint32 index;
        qint32 x64;
        qint32 cell = 0; // the character's place in the line
    };
    // The character cells of a row of text whose characters all have one
    // advance, in the painter's coordinates: cell i from left + floor(i *
    // advance) to where the next begins, cell -1 (the margin) from start to
    // left; the row from top to bottom.
    struct Cells
    {
        int start = 0, left = 0;
        qreal advance = 0;
        int top = 0, bottom = -1;
        int edge(int cell) const { return cell < 0 ? start : left + int(cell * advance); }
    };

    // The same for a line's glyphs, without a glyph run: origin on whole
    // pixels, as a list's rows put it. asPainter, when given, tells whether the
    // run was drawn from sprites that draw as the painter does.
    bool draw(QPainter *painter, QPointF origin, const LineGlyph *glyphs, qsizetype count, QRgb background,
              bool *asPainter = nullptr);
    // Whether the ink of a line's glyphs, drawn from its cells' left and the
    // baseline, stays within the row and each glyph's within a cell of its own
    // on either side.
    bool inCells(const LineGlyph *glyphs, qsizetype count, int baseline, const Cells &cells);
    // Draws a row's runs of cells only, each over the ground, for a line whose
    // glyphs are in their cells (inCells): the pixels there become what
    // drawing the whole row gives, the rest stay as they were. False, drawing
    // nothing, where the sprites cannot draw so (as for draw, or before the
    // painter has shown that they draw as it does): the caller draws the
    // whole row.
    bool drawCells(QPainter *painter, QPointF origin, const LineGlyph *glyphs, qsizetype count, QRgb background,
                   const Cells &cells, const CellRun *runs, qsizetype runCount);
    // Those glyphs as a run the painter draws.
    static QGlyphRun runOf(const QRawFont &font, const LineGlyph *glyphs, qsizetype count);

    // Whether runs of the colour on a kind of device (QInternal::DeviceType)
    // are drawn from sprites: known after the first run, which the painter draws.
    enum class Check { Unknown, Same, Differs };
    Check checked(int deviceType, QRgb colour) const;

private:
    struct Span
    {
        qint16 y, x, length; // from the glyph's origin
        qint32 at;           // its coverage in m_cover
    };
    struct Sprite
    {
        QRect box; // the inked pixels, from the glyph's origin
        qint32 firstSpan = 0;
        qint32 spans = 0;
        bool fits = true; // false: the ink reached the edge of the canvas it was rendered on
    };
    struct Placed
    {
        qint32 sprite; // in m_sprites
        int x, y;      // the glyph's origin in device pixels
    };
    struct Blend
    {
        QRgb colour = 0, background = 0;
        bool valid = false;
        std::array<quint32, 256> over{}; // the colour at each coverage over the background
    };

    // What both kinds of run need of the painter: the image it draws into,
    // its translation in whole pixels and the check of the pen's colour.
    struct Target
    {
        QImage *image = nullptr;
        QPoint offset;
        QRgb colour = 0;
        quint64 key = 0;
        Check check = Check::Unknown;
    };
    bool targetOf(QPainter *painter, Target *target);
    // Draws placed glyphs whose ink covers inked; drawByPainter draws the run
    // with the painter, for the check of a colour's first run.
    template <typename DrawByPainter>
    bool drawPlaced(QPainter *painter, const Target &target, const Placed *placed, qsizetype count, const QRect &inked,
                    QRgb background, DrawByPainter drawByPainter);
    int spriteIndex(quint32 glyph, int fx, int fy);
    int render(quint32 glyph, int fx, int fy);
    const Blend &blendFor(QRgb colour, QRgb background);
    void blit(uchar *bits, qsizetype bytesPerLine, const QRect &area, const QRegion &clip, const Placed *placed,
              qsizetype count, const Blend &blend) const;
    void blitWithin(uchar *bits, qsizetype bytesPerLine, const QRect &area, const QRect &within, const Placed *placed,
                    qsizetype count, const Blend &blend) const;
    // Places the glyphs from origin (device pixels, x in 64ths); false when a sprite does not fit.
    bool place(const LineGlyph *glyphs, qsizetype count, qint64 x0, int y, QVarLengthArray<Placed, 256> *placed,
               QRect *inked);
    // A line's glyphs placed for this painter, from origin on whole pixels; false where the sprites cannot draw.
    bool placeLine(QPainter *painter, QPointF origin, const LineGlyph *glyphs, qsizetype count, Target *target,
                   QVarLengthArray<Placed, 256> *placed, QRect *inked);

    QRawFont m_font;
    std::vector<Sprite> m_sprites;
    std::vector<Span> m_spans;
    std::vector<uchar> m_cover;
    // Glyphs of small index at whole and quarter pixels: most lines' glyphs.
    static constexpr int Direct = 1024;
    std::vector<qint32> m_direct;
    QHash<quint64, qint32> m_other;
    std::array<Blend, 4> m_blends;
    int m_nextBlend = 0;
    QHash<quint64, Check> m_checks; // by device type and colour
    QSize m_canvas;
    QPoint m_canvasOrigin;
};

} // namespace tavik
