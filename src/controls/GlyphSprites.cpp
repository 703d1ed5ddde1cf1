/*
 * Draws glyph runs by blending stored coverage straight into the pixels of a raster image, in
 * place of the painter. Each glyph is rendered once per sub-pixel place into spans of coverage,
 * and later draws place and blend those spans. The first run drawn in a colour on a kind of device
 * goes through the painter and is compared with what the sprites give; the verdict decides whether
 * sprites are used for that pair from then on. The drawing methods return false with no pixel
 * touched when they cannot do the job, so the caller has to draw the text some other way.
 */
#include "controls/GlyphSprites.h"

#include "controls/PixelBlend.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavik {

namespace {

// The image a painter draws into, when it is one whose pixels can be written here.
QImage *imageOf(QPainter *painter)
{
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    // Both formats hold one 32-bit value per pixel, which is how the blending code below reads and
    // writes them.
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // Shared pixels would be copied on writing, away from the painter's.
    return image->isDetached() ? image : nullptr;
}

// The device type fills the upper 32 bits and the colour, alpha included, the lower 32, so each
// pair has a verdict of its own.
quint64 checkKey(int deviceType, QRgb colour)
{
    return (quint64(deviceType) << 32) | colour;
}

// Asks the painter's device, not the engine's: while a widget is painted this is the widget,
// though the pixels belong to an image.
int deviceTypeOf(QPainter *painter)
{
    return painter->device() ? painter->device()->devType() : 0;
}

// Sprites kept before they are all made again: every Latin-1 glyph at four
// places within a pixel is about a thousand.
constexpr size_t SpriteLimit = 8192;

} // namespace

// Drops everything derived from the font, the verdicts included, so each colour is checked against
// the painter again. Sprite indexes handed out earlier are no longer valid. The blend tables stay,
// as they depend on colours alone.
void GlyphSprites::setFont(const QRawFont &font)
{
    m_font = font;
    m_sprites.clear();
    m_spans.clear();
    m_cover.clear();
    m_direct.assign(Direct * 4, -1);
    m_other.clear();
    m_checks.clear();
    // A canvas with room around a glyph on every side; ink that reaches its
    // edge marks a glyph too large to be drawn here.
    const int width = int(std::ceil(font.maxCharWidth())) + 1;
    const int height = int(std::ceil(font.ascent() + font.descent())) + 1;
    // With a widest character of 10, an ascent of 12 and a descent of 3, width is 11 and height
    // 16: the canvas is 41 by 56 and the glyph's origin lies at (15, 32).
    m_canvas = QSize(3 * width + 8, 3 * height + 8);
    m_canvasOrigin = QPoint(width + 4, height + int(std::ceil(font.ascent())) + 4);
}

// Returns the index of the sprite for a glyph at fx/64, fy/64 of a pixel, both 0 to 63, rendering
// it at the first request. A glyph that does not fit is stored as well, so it is not rendered
// again at each attempt.
int GlyphSprites::spriteIndex(quint32 glyph, int fx, int fy)
{
    // Glyphs on a whole pixel row at a quarter-pixel place take a plain array instead of the hash:
    // glyph 65 at fx 32 has slot 65 * 4 + 2 = 262.
    if (fy == 0 && (fx & 15) == 0 && glyph < quint32(Direct)) {
        qint32 &slot = m_direct[glyph * 4 + quint32(fx / 16)];
        // Below zero means not rendered yet. The reference outlives the call to render, which adds
        // to the sprites, spans and coverage but leaves this array alone.
        if (slot < 0)
            slot = render(glyph, fx, fy);
        return slot;
    }
    // Six bits each for fy and fx, the glyph above them: glyph 70 at fx 5, fy 3 gives 70 * 4096 +
    // 5 * 64 + 3 = 287043.
    const quint64 key = (quint64(glyph) << 12) | quint64(fx << 6) | quint64(fy);
    auto it = m_other.constFind(key);
    if (it != m_other.cend())
        return *it;
    const int index = render(glyph, fx, fy);
    m_other.insert(key, index);
    return index;
}

// The glyph drawn by the painter in white on black at fx/64 and fy/64 of a
// pixel right and down of a whole pixel: each pixel's grey is its coverage.
int GlyphSprites::render(quint32 glyph, int fx, int fy)
{
    QImage canvas(m_canvas, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The block ends the painter before the canvas is read below.
        QPainter painter(&canvas);
        painter.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF()});
        painter.drawGlyphRun(QPointF(m_canvasOrigin.x() + fx / 64.0, m_canvasOrigin.y() + fy / 64.0), run);
    }
    Sprite sprite;
    // A sprite's spans lie side by side in the shared list, so a first index and a count are
    // enough to find them.
    sprite.firstSpan = qint32(m_spans.size());
    const int w = canvas.width(), h = canvas.height();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < w;) {
            if ((line[x] & 0xffffff) == 0) {
                ++x;
                continue;
            }
            // Positions are kept relative to the glyph's origin, so rows above the baseline are
            // negative. The last field is where the span's coverage begins in the shared coverage
            // list.
            Span span{qint16(y - m_canvasOrigin.y()), qint16(x - m_canvasOrigin.x()), 0, qint32(m_cover.size())};
            for (; x < w && (line[x] & 0xffffff) != 0; ++x, ++span.length) {
                const QRgb pixel = line[x];
                // A grey per channel is a coverage; colours are the font's
                // subpixel drawing, which a coverage cannot hold.
                if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
                    sprite.fits = false;
                m_cover.push_back(uchar(qRed(pixel)));
            }
            // Ink in the first or last row or column may have been cut off by the canvas; x equals
            // w when the span ran up to the right edge.
            if (y == 0 || y == h - 1 || span.x + m_canvasOrigin.x() == 0 || x == w)
                sprite.fits = false;
            m_spans.push_back(span);
            sprite.box |= QRect(span.x, span.y, span.length, 1);
        }
    }
    // A glyph without ink, such as a space, ends up with no spans and an empty box, and is still a
    // usable sprite.
    sprite.spans = qint32(m_spans.size()) - sprite.firstSpan;
    m_sprites.push_back(sprite);
    return int(m_sprites.size()) - 1;
}

// Finds or builds the table of a colour over a background at all 256 coverages. Tables are
// replaced in turn, the oldest first, so the returned reference holds only until a later call
// reuses its place.
const GlyphSprites::Blend &GlyphSprites::blendFor(QRgb colour, QRgb background)
{
    for (const Blend &blend : m_blends)
        if (blend.valid && blend.colour == colour && blend.background == background)
            return blend;
    Blend &blend = m_blends[size_t(m_nextBlend)];
    m_nextBlend = (m_nextBlend + 1) % int(m_blends.size());
    blend.colour = colour;
    blend.background = background;
    blend.valid = true;
    for (quint32 coverage = 0; coverage < 256; ++coverage)
        blend.over[coverage] = over(colour, coverage, background);
    return blend;
}

// Writes the placed glyphs into the pixels of area (in device pixels, its top
// left at bits), inside the clip.
void GlyphSprites::blit(uchar *bits, qsizetype bytesPerLine, const QRect &area, const QRegion &clip,
                        const Placed *placed, qsizetype count, const Blend &blend) const
{
    // The rectangles of a region do not overlap, so no pixel of a glyph is blended twice, which
    // would make its edges too heavy.
    for (const QRect &allowed : clip)
        blitWithin(bits, bytesPerLine, area, allowed & area, placed, count, blend);
}

// bits points at the top left pixel of area, and within must lie inside area: the addresses
// computed here are not checked again.
void GlyphSprites::blitWithin(uchar *bits, qsizetype bytesPerLine, const QRect &area, const QRect &within,
                              const Placed *placed, qsizetype count, const Blend &blend) const
{
    if (within.isEmpty())
        return;
    const quint32 colour = blend.colour, background = blend.background;
    for (qsizetype i = 0; i < count; ++i) {
        const Sprite &sprite = m_sprites[size_t(placed[i].sprite)];
        const QRect box = sprite.box.translated(placed[i].x, placed[i].y);
        const QRect drawn = box & within;
        if (drawn.isEmpty())
            continue;
        // A glyph that lies wholly inside needs no cutting of its spans.
        const bool whole = drawn == box;
        for (qint32 s = sprite.firstSpan; s < sprite.firstSpan + sprite.spans; ++s) {
            const Span &span = m_spans[size_t(s)];
            const int y = placed[i].y + span.y;
            int x0 = placed[i].x + span.x, x1 = x0 + span.length;
            const int start = x0; // where the span's first coverage goes
            if (!whole) {
                if (y < drawn.top() || y > drawn.bottom())
                    continue;
                x0 = qMax(x0, drawn.left());
                x1 = qMin(x1, drawn.right() + 1);
            }
            // Skips as much coverage as was cut off on the left: a span of 5 from x 10, drawn
            // within 12 to 13, starts at its third coverage value and writes two pixels.
            const uchar *coverage = m_cover.data() + span.at + (x0 - start);
            auto *line = reinterpret_cast<quint32 *>(bits + (y - area.top()) * bytesPerLine) + (x0 - area.left());
            for (int n = 0; n < x1 - x0; ++n) {
                const quint32 pixel = line[n];
                // The table holds the same result that over() gives for this background, so
                // background only saves work. Pixels of another value, as where glyphs overlap,
                // are blended one by one.
                line[n] = pixel == background ? blend.over[coverage[n]] : over(colour, coverage[n], pixel);
            }
        }
    }
}

// Collects what a draw needs to know of the painter, or refuses a state the sprites cannot
// reproduce: the painter's own clip, opacity, another composition mode or a patterned pen. An
// unknown verdict is let through, for the caller to settle or refuse.
bool GlyphSprites::targetOf(QPainter *painter, Target *target)
{
    QImage *image = imageOf(painter);
    if (!image || painter->hasClipping() || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->pen().brush().style() != Qt::SolidPattern)
        return false;
    target->colour = painter->pen().color().rgba();
    target->key = checkKey(deviceTypeOf(painter), target->colour);
    target->check = m_checks.value(target->key, Check::Unknown);
    if (target->check == Check::Differs)
        return false;
    // Scaling or rotation would change the shapes themselves. A shift by whole pixels leaves each
    // glyph's place within its pixel as it was.
    const QTransform transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy()))
        return false;
    // The limit is applied here, before the draw asks for its first sprite, because emptying the
    // store in the middle of a line would leave the indexes already placed pointing at nothing.
    if (m_sprites.size() > SpriteLimit)
        setFont(QRawFont(m_font));
    target->image = image;
    target->offset = QPoint(int(transform.dx()), int(transform.dy()));
    return true;
}

// Puts placed glyphs on the image, by sprites or, while the colour is unchecked, by the painter.
// Places and inked are in the image's pixels, and drawByPainter must draw the very same glyphs for
// the comparison to mean anything.
template <typename DrawByPainter>
bool GlyphSprites::drawPlaced(QPainter *painter, const Target &target, const Placed *placed, qsizetype count,
                              const QRect &inked, QRgb background, DrawByPainter drawByPainter)
{
    QImage *image = target.image;
    const QRect bounds = image->rect();
    const QRegion systemClip = painter->paintEngine()->systemClip();
    // An empty system clip means no restriction, so the whole image is open.
    const QRegion clip = systemClip.isEmpty() ? QRegion(bounds) : systemClip & bounds;
    const Blend &blend = blendFor(target.colour, background);

    if (target.check == Check::Unknown) {
        // The painter draws this run; what the sprites give over the same
        // pixels must be what it drew, a little around the ink included.
        const QRect area = inked.adjusted(-2, -2, 2, 2) & clip.boundingRect();
        // With no ink in view there is nothing to compare, so no verdict is stored and the drawing
        // is left to the caller.
        if (area.isEmpty())
            return false;
        // The copy has to be taken before the painter draws, since the sprites must be laid over
        // the same pixels that the painter had under its text.
        QImage ours = image->copy(area);
        drawByPainter();
        blit(ours.bits(), ours.bytesPerLine(), area, clip, placed, count, blend);
        // One differing pixel is enough to rule the sprites out for this colour and device type
        // until the font is set again. The image keeps the painter's drawing either way.
        m_checks.insert(target.key, ours == image->copy(area) ? Check::Same : Check::Differs);
        return true;
    }
    blit(image->bits(), image->bytesPerLine(), bounds, clip, placed, count, blend);
    return true;
}

bool GlyphSprites::draw(QPainter *painter, QPointF origin, const QGlyphRun &run, QRgb background)
{
    if (!m_font.isValid() || run.rawFont() != m_font)
        return false;
    Target target;
    if (!targetOf(painter, &target))
        return false;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.size() != positions.size())
        return false;
    QVarLengthArray<Placed, 256> placed;
    QRect inked;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // In 64ths of a pixel, as the painter places glyphs.
        const qint64 x = qRound64((origin.x() + positions.at(i).x() + target.offset.x()) * 64);
        const qint64 y = qRound64((origin.y() + positions.at(i).y() + target.offset.y()) * 64);
        // The low six bits are the place within the pixel, the rest the whole pixel: x 13.3
        // becomes 851, that is pixel 13 and 19/64. It holds left of zero too: -0.25 becomes -16,
        // pixel -1 and 48/64.
        const Placed glyph{spriteIndex(glyphs.at(i), int(x & 63), int(y & 63)), int(x >> 6), int(y >> 6)};
        const Sprite &sprite = m_sprites[size_t(glyph.sprite)];
        // One glyph that does not fit refuses the whole run, before anything is drawn.
        if (!sprite.fits)
            return false;
        inked |= sprite.box.translated(glyph.x, glyph.y);
        placed.append(glyph);
    }
    return drawPlaced(painter, target, placed.constData(), placed.size(), inked, background,
                      [&] { painter->drawGlyphRun(origin, run); });
}

// Places a line's glyphs on one whole pixel row y, with x0 in 64ths of a pixel, and gathers the
// rectangle their ink covers.
bool GlyphSprites::place(const LineGlyph *glyphs, qsizetype count, qint64 x0, int y,
                         QVarLengthArray<Placed, 256> *placed, QRect *inked)
{
    placed->reserve(count);
    // These starting values leave left above right when no glyph has ink, which gives an empty
    // rectangle at the end.
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = x0 + glyphs[i].x64;
        const Placed glyph{spriteIndex(glyphs[i].index, int(x & 63), 0), int(x >> 6), y};
        const Sprite &sprite = m_sprites[size_t(glyph.sprite)];
        if (!sprite.fits)
            return false;
        if (!sprite.box.isEmpty()) {
            left = qMin(left, glyph.x + sprite.box.left());
            right = qMax(right, glyph.x + sprite.box.right());
            top = qMin(top, y + sprite.box.top());
            bottom = qMax(bottom, y + sprite.box.bottom());
        }
        placed->append(glyph);
    }
    *inked = left <= right ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
    return true;
}

// Tells whether each glyph's ink keeps to its own cell and the one on either side, and to the
// row's height. drawCells gathers glyphs no further than that from a run, so ink reaching beyond
// would be missing from a partly drawn row.
bool GlyphSprites::inCells(const LineGlyph *glyphs, qsizetype count, int baseline, const Cells &cells)
{
    if (!m_font.isValid() || cells.advance <= 0)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = qint64(cells.left) * 64 + glyphs[i].x64;
        const Sprite &sprite = m_sprites[size_t(spriteIndex(glyphs[i].index, int(x & 63), 0))];
        if (!sprite.fits)
            return false;
        if (sprite.box.isEmpty())
            continue;
        const QRect at = sprite.box.translated(int(x >> 6), baseline);
        const int cell = glyphs[i].cell;
        // Ink of a glyph in cell 5 may start at the left edge of cell 4 and must end before the
        // left edge of cell 7.
        if (at.top() < cells.top || at.bottom() > cells.bottom || at.left() < cells.edge(cell - 1) ||
            at.right() >= cells.edge(cell + 2))
            return false;
    }
    return true;
}

bool GlyphSprites::placeLine(QPainter *painter, QPointF origin, const LineGlyph *glyphs, qsizetype count,
                             Target *target, QVarLengthArray<Placed, 256> *placed, QRect *inked)
{
    // The origin must be on a whole pixel, as place() renders the glyphs with no vertical fraction
    // and works from a whole pixel row.
    if (!m_font.isValid() || origin.x() != std::round(origin.x()) || origin.y() != std::round(origin.y()) ||
        !targetOf(painter, target))
        return false;
    const qint64 x0 = (qint64(origin.x()) + target->offset.x()) * 64;
    return place(glyphs, count, x0, int(origin.y()) + target->offset.y(), placed, inked);
}

bool GlyphSprites::draw(QPainter *painter, QPointF origin, const LineGlyph *glyphs, qsizetype count, QRgb background,
                        bool *asPainter)
{
    if (asPainter)
        *asPainter = false;
    Target target;
    QVarLengthArray<Placed, 256> placed;
    QRect inked;
    if (!placeLine(painter, origin, glyphs, count, &target, &placed, &inked))
        return false;
    // The painter draws a colour's first run; its ink is known to be the sprites' from the second on.
    if (asPainter)
        *asPainter = target.check == Check::Same;
    // The glyph run is built inside the lambda, so its lists cost nothing once the colour has been
    // checked.
    return drawPlaced(painter, target, placed.constData(), placed.size(), inked, background,
                      [&] { painter->drawGlyphRun(origin, runOf(m_font, glyphs, count)); });
}

// Redraws only some runs of cells in a line, ground and text together. Glyphs and runs must both
// be in ascending order of cells, and a run's end is the cell after its last.
bool GlyphSprites::drawCells(QPainter *painter, QPointF origin, const LineGlyph *glyphs, qsizetype count,
                             QRgb background, const Cells &cells, const CellRun *runs, qsizetype runCount)
{
    // The ground is written over the old pixels, not blended with them, so it has to be opaque.
    if (qAlpha(background) != 255)
        return false;
    Target target;
    QVarLengthArray<Placed, 256> placed;
    QRect inked;
    // Only once the painter has shown that the sprites draw as it does.
    if (!placeLine(painter, origin, glyphs, count, &target, &placed, &inked) || target.check != Check::Same)
        return false;
    // A row is drawn in part only within a paint's own region: what lies
    // around it is some other widget's.
    const QRegion systemClip = painter->paintEngine()->systemClip();
    if (systemClip.isEmpty())
        return false;
    QImage *image = target.image;
    const QRect bounds = image->rect();
    const Blend &blend = blendFor(target.colour, background);
    uchar *bits = image->bits();
    const qsizetype bytesPerLine = image->bytesPerLine();
    const quint32 ground = background;
    qsizetype from = 0; // the first glyph that may reach the run
    for (qsizetype r = 0; r < runCount; ++r) {
        // The corners of a QRect are inclusive, hence one pixel less than the edge of the end
        // cell.
        const QRect span =
            QRect(QPoint(cells.edge(runs[r].first), cells.top), QPoint(cells.edge(runs[r].end) - 1, cells.bottom))
                .translated(target.offset) &
            bounds;
        if (span.isEmpty())
            continue;
        // Glyphs from the cell before the run to the cell after it: their ink may reach into it.
        while (from < count && glyphs[from].cell < runs[r].first - 1)
            ++from;
        // For a run from cell 10 to end 14 this takes the glyphs of cells 9 to 14. The start moves
        // only forward, while the end is sought afresh because neighbouring runs can share glyphs.
        qsizetype to = from;
        while (to < count && glyphs[to].cell <= runs[r].end)
            ++to;
        const auto drawIn = [&](const QRect &within) {
            if (within.isEmpty())
                return;
            // The ground goes down first and wipes the old ink. The glyphs then follow, cut to the
            // same rectangle, so a neighbour's ink is restored inside it and not blended a second
            // time outside.
            for (int line = within.top(); line <= within.bottom(); ++line) {
                auto *pixels = reinterpret_cast<quint32 *>(bits + line * bytesPerLine) + within.left();
                std::fill_n(pixels, within.width(), ground);
            }
            blitWithin(bits, bytesPerLine, bounds, within, placed.constData() + from, to - from, blend);
        };
        for (const QRect &allowed : systemClip)
            drawIn(allowed & span);
    }
    return true;
}

QGlyphRun GlyphSprites::runOf(const QRawFont &font, const LineGlyph *glyphs, qsizetype count)
{
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(count);
    positions.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        indexes.append(glyphs[i].index);
        // Dividing by 64 is exact in floating point, so the painter gets the same places as the
        // sprites.
        positions.append(QPointF(glyphs[i].x64 / 64.0, 0));
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    return run;
}

// Only looks up a verdict; it stays unknown until a run in that colour has been drawn and compared
// on such a device.
GlyphSprites::Check GlyphSprites::checked(int deviceType, QRgb colour) const
{
    return m_checks.value(checkKey(deviceType, colour), Check::Unknown);
}

} // namespace tavik
