/*
 * Draws levels over time as lines on a plot with a grid, coloured bands, labelled axes, captions
 * and a legend. The setters store their values, then either call relayout(), which drops the kept
 * layout and ground pixmap, or ask for a repaint of the plot alone. Both are made again on demand:
 * layout() measures the fonts and places the parts, position() maps a time and level into that
 * plot, and drawGround() paints with both. paintEvent() copies the ground and strokes the lines
 * over it, so new points on a line already shown need no measuring or text drawing.
 */
#include "controls/LevelChart.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace tavik {

namespace {

constexpr double Margin = 8;
constexpr double Gap = 4;
constexpr double MarkRadius = 2.5;

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// A colour seen through (alpha out of 255) over another.
QColor mixed(const QColor &over, int alpha, const QColor &under)
{
    // The 127 rounds to the nearest value instead of down. Black at alpha 40 over white gives (0 *
    // 40 + 255 * 215 + 127) / 255 = 215, a light grey.
    const auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

QString levelText(double v)
{
    // Whole levels go through an integer because QString::number on a double keeps six significant
    // digits: 1000000 would read 1e+06.
    return v == std::floor(v) ? QString::number(qint64(v)) : QString::number(v);
}

} // namespace

LevelChart::LevelChart(QWidget *parent)
    : QWidget(parent)
{
    // The ground fills the whole widget with the base colour, so Qt need not clear it before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Reached by Tab, so that a screen reader reads what it shows.
    setFocusPolicy(Qt::StrongFocus);
}

void LevelChart::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    relayout();
}

void LevelChart::setLevelAxis(double bottom, double top, double step, const QString &caption)
{
    m_bottom = bottom;
    // The step below relies on the corrected top, so the order matters. A top not above the bottom
    // becomes bottom + 1 and a step of zero or less becomes the full range: 0, 0, 0 gives an axis
    // from 0 to 1 labelled at both ends. position() and layout() divide by these values and need
    // them above zero.
    m_top = top > bottom ? top : bottom + 1;
    m_step = step > 0 ? step : m_top - m_bottom;
    m_levelCaption = caption;
    relayout();
}

void LevelChart::setBands(const QList<Band> &bands)
{
    m_bands = bands;
    relayout();
}

void LevelChart::setTimeAxis(qint64 fromMs, qint64 toMs, const QString &format)
{
    // Times of a damaged capture, some thirty thousand years out, are drawn at that edge.
    constexpr qint64 Far = 1'000'000'000'000'000;
    // The bounds keep the difference of the two times far from overflow, and the end at least 1 ms
    // after the start, as position() divides by it. Comparing after bounding lets a repeated
    // out-of-range axis return early too.
    fromMs = qBound(-Far, fromMs, Far);
    toMs = qMax(qBound(-Far, toMs, Far), fromMs + 1);
    if (fromMs == m_fromMs && toMs == m_toMs && format == m_timeFormat)
        return;
    m_fromMs = fromMs;
    m_toMs = toMs;
    m_timeFormat = format;
    relayout();
}

void LevelChart::setTimeCaption(const QString &caption)
{
    m_timeCaption = caption;
    relayout();
}

int LevelChart::addLine(const QString &name, const QPen &pen)
{
    // The index returned is the line's handle in the other calls. Nothing is redrawn yet, since a
    // line without points is in neither the legend nor the plot.
    m_lines.append(Line{name, pen, {}, false});
    return int(m_lines.size() - 1);
}

void LevelChart::setPoints(int line, const QList<QPointF> &points)
{
    if (line < 0 || line >= m_lines.size())
        return;
    Line &l = m_lines[line];
    // Must be read before the points are replaced: the comparison below decides between a new
    // layout and a repaint of the plot.
    const bool wasEmpty = l.points.isEmpty();
    if (wasEmpty && points.isEmpty())
        return;
    l.points = points;
    // A line that comes or goes changes the legend; new points only the plot.
    if (wasEmpty != points.isEmpty())
        relayout();
    else
        update(plotArea().toAlignedRect());
}

void LevelChart::setMarksVisible(int line, bool visible)
{
    if (line < 0 || line >= m_lines.size() || m_lines.at(line).marks == visible)
        return;
    m_lines[line].marks = visible;
    update(plotArea().toAlignedRect());
}

QList<QPointF> LevelChart::points(int line) const
{
    return line >= 0 && line < m_lines.size() ? m_lines.at(line).points : QList<QPointF>();
}

bool LevelChart::marksVisible(int line) const
{
    return line >= 0 && line < m_lines.size() && m_lines.at(line).marks;
}

int LevelChart::lineOf(const QString &name) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).name == name)
            return i;
    }
    return -1;
}

QStringList LevelChart::legend() const
{
    // Bands come first, then the lines that have points. drawGround() walks both lists in this
    // same order and takes the legend rectangles by counting, so a change here must be made there
    // as well.
    QStringList names;
    for (const Band &b : m_bands)
        names << b.name;
    for (const Line &l : m_lines) {
        if (!l.points.isEmpty())
            names << l.name;
    }
    return names;
}

QRectF LevelChart::plotArea() const
{
    return layout().plot;
}

QPointF LevelChart::position(const QPointF &point) const
{
    const QRectF &plot = layout().plot;
    // Linear in both directions, with the level measured up from the plot's bottom. On an axis of
    // 0 to 100 and a plot 200 high, level 25 lies 50 above the bottom. Values outside the axes
    // land outside the plot; the caller clips or bounds them.
    const double x = plot.left() + plot.width() * (point.x() - double(m_fromMs)) / double(m_toMs - m_fromMs);
    const double y = plot.bottom() - plot.height() * (point.y() - m_bottom) / (m_top - m_bottom);
    return {x, y};
}

QList<qint64> LevelChart::timeTicks() const
{
    return layout().ticks;
}

void LevelChart::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus frame is painted over the ground and not into it, so the kept pixmap stays good.
    update();
}

void LevelChart::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void LevelChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        relayout();
}

void LevelChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No update() is needed, as Qt repaints a resized widget itself.
    m_layout.reset();
    m_ground = QPixmap();
}

void LevelChart::relayout()
{
    // The layout is worked out at the next call that needs it, so several setters in a row cost
    // one layout.
    m_layout.reset();
    m_ground = QPixmap();
    update();
}

QList<qint64> LevelChart::ticksFor(double plotWidth) const
{
    // Steps a reader counts in: the smallest that keeps the labels apart.
    static constexpr qint64 S = 1000, M = 60 * S, H = 60 * M, D = 24 * H;
    static constexpr qint64 steps[] = {S,      2 * S, 5 * S, 10 * S, 15 * S, 30 * S, M, 2 * M, 5 * M, 10 * M, 15 * M,
                                       30 * M, H,     2 * H, 3 * H,  6 * H,  12 * H, D, 2 * D, 7 * D, 14 * D, 30 * D};
    const QFontMetricsF fm(font());
    // The label at the start of the axis stands for the width of them all.
    const QString widest = QDateTime::fromMSecsSinceEpoch(m_fromMs).toString(m_timeFormat);
    const double room = fm.horizontalAdvance(widest) + 3 * Margin;
    // The time covered by one label's room. An hour over a plot 600 wide with room 60 gives 360000
    // ms, or 6 minutes, and the first step not below it is 10 minutes. This also bounds the number
    // of ticks by the plot's width.
    const double least = double(m_toMs - m_fromMs) * room / qMax(1.0, plotWidth);
    qint64 step = 0;
    for (const qint64 s : steps) {
        if (double(s) >= least) {
            step = s;
            break;
        }
    }
    if (step == 0)
        step = (qint64(least) / (30 * D) + 1) * 30 * D;
    // On whole steps of the local clock.
    const qint64 offset = qint64(QDateTime::fromMSecsSinceEpoch(m_fromMs).offsetFromUtc()) * 1000;
    const qint64 local = m_fromMs + offset;
    // The division drops the remainder towards zero, so a positive time is rounded down and needs
    // one more step: 10:07 with steps of 10 minutes becomes 10:00, then 10:10. A negative time is
    // already rounded up.
    qint64 first = (local / step) * step;
    if (first < local)
        first += step;
    QList<qint64> ticks;
    // The offset is taken off again because ticks are kept in UTC milliseconds, as position()
    // expects. The offset at the axis start serves for all of them.
    for (qint64 t = first - offset; t <= m_toMs; t += step)
        ticks << t;
    return ticks;
}

const LevelChart::Layout &LevelChart::layout() const
{
    // The result is kept until relayout() or a resize drops it. While it is being built, nothing
    // called from here may ask for plotArea() or position(), which would come back in here without
    // end; hence ticksFor() is handed the width.
    if (m_layout)
        return *m_layout;
    Layout l;
    const QFontMetricsF fm(font());
    const QFontMetricsF bold(boldOf(font()));
    const QRectF all = QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);

    // The legend's entries flow in centred rows at the bottom.
    const QStringList names = legend();
    const double box = fm.height();
    // Starts with one empty row, so that rows.last() is there for the first entry.
    QList<QList<double>> rows{{}};
    double rowWidth = 0;
    for (const QString &name : names) {
        const double w = box + Gap + fm.horizontalAdvance(name);
        // An entry too wide for any row still gets one to itself, since an empty row is never
        // broken. With a width of 200 and 12 between entries, 80 and 80 share a row (172) and a
        // further 60 starts the next (244).
        if (!rows.last().isEmpty() && rowWidth + 3 * Gap + w > all.width()) {
            rows.append(QList<double>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : 3 * Gap) + w;
        rows.last().append(w);
    }
    const double legendHeight = names.isEmpty() ? 0 : double(rows.size()) * (fm.height() + Gap);
    // Each row counts a gap above it; adding one here puts the bottom of the last row exactly on
    // the margin.
    double y = all.bottom() - legendHeight + Gap;
    for (const QList<double> &row : rows) {
        double width = 0;
        for (const double w : row)
            width += w;
        width += 3 * Gap * double(qMax<qsizetype>(0, row.size() - 1));
        double x = all.center().x() - width / 2;
        for (const double w : row) {
            l.legend << QRectF(x, y, w, fm.height());
            x += w + 3 * Gap;
        }
        y += fm.height() + Gap;
    }

    double top = all.top();
    if (!m_title.isEmpty()) {
        l.title = QRectF(all.left(), top, all.width(), bold.height());
        top = l.title.bottom() + Gap;
    }
    // Room for half a label above the top grid line.
    top += fm.height() / 2;
    double bottom = all.bottom() - legendHeight;
    if (!m_timeCaption.isEmpty()) {
        l.timeCaption = QRectF(all.left(), bottom - bold.height(), all.width(), bold.height());
        bottom = l.timeCaption.top();
    }
    l.timeLabels = QRectF(all.left(), bottom - fm.height(), all.width(), fm.height());
    bottom = l.timeLabels.top() - Gap;

    double left = all.left();
    if (!m_levelCaption.isEmpty()) {
        // The caption is turned on its side when drawn, so its column is as wide as the text is
        // high.
        l.levelCaption = QRectF(left, top, bold.height(), qMax(0.0, bottom - top));
        left = l.levelCaption.right() + Gap;
    }
    // The labelled levels, whole steps from the bottom.
    const qint64 steps = qint64(std::floor((m_top - m_bottom) / m_step + 1e-9));
    // Each level is multiplied out from the bottom, so rounding errors do not add up along the
    // axis.
    for (qint64 k = 0; k <= steps; ++k)
        l.levels << m_bottom + double(k) * m_step;
    double labels = 0;
    for (const double v : l.levels)
        labels = qMax(labels, fm.horizontalAdvance(levelText(v)));
    left += labels + Gap;
    // Room for half a time label right of the plot.
    const double right =
        all.right() - fm.horizontalAdvance(QDateTime::fromMSecsSinceEpoch(m_toMs).toString(m_timeFormat)) / 2;
    // However small the widget, the plot stays at least 1 wide and 1 high. Its left edge depends
    // on the widest level label, and the ticks on its width, so these steps must keep their order.
    l.plot = QRectF(QPointF(left, top), QPointF(qMax(left + 1, right), qMax(top + 1, bottom)));
    l.ticks = ticksFor(l.plot.width());
    m_layout = std::move(l);
    return *m_layout;
}

void LevelChart::paintEvent(QPaintEvent *event)
{
    // All but the lines is kept as drawn: new points draw the lines on a copy of it.
    const qreal ratio = devicePixelRatioF();
    // Both sides use the same product, so the rounding of a fractional pixel ratio does not make
    // the ground look stale at every paint.
    if (m_ground.isNull() || m_ground.size() != size() * ratio || m_ground.devicePixelRatio() != ratio) {
        m_ground = QPixmap(size() * ratio);
        m_ground.setDevicePixelRatio(ratio);
        QPainter g(&m_ground);
        drawGround(g);
    }
    const QRect dirty = event->rect();
    QPainter p(this);
    // The target is in widget coordinates and the source in the pixmap's own pixels: at ratio 1.5
    // a dirty part at 10, 20 is read from 15, 30.
    p.drawPixmap(QRectF(dirty), m_ground, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));

    // The lines, cut off at the plot's edges.
    p.setClipRect(layout().plot);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Line &line : m_lines) {
        if (line.points.isEmpty())
            continue;
        QPolygonF shape;
        shape.reserve(line.points.size());
        for (const QPointF &pt : line.points)
            shape << position(pt);
        p.setPen(line.pen);
        p.setBrush(Qt::NoBrush);
        // A single point makes no polyline, so it is drawn as a mark below even when marks are
        // off.
        if (shape.size() > 1)
            p.drawPolyline(shape);
        if (line.marks || shape.size() == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(line.pen.color());
            for (const QPointF &pt : shape)
                p.drawEllipse(pt, MarkRadius, MarkRadius);
        }
    }
    if (hasFocus()) {
        // The frame runs round the whole widget, outside the plot's clip.
        p.setClipping(false);
        p.setRenderHint(QPainter::Antialiasing, false);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        focus.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void LevelChart::drawGround(QPainter &p) const
{
    const Layout &l = layout();
    const QRectF plot = l.plot;
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    const QFontMetricsF fm(font());
    p.setFont(font());
    p.fillRect(rect(), base);

    // The grid, then the bands over it: a line every step of the level, one at
    // every time label. Its lines are whole pixels in solid colours, each one
    // fill: a line of a colour seen through goes to the painter's threads span
    // by span, a millisecond for the grid.
    const QRect area = plot.toRect();
    const QColor grid = mixed(text, 40, base);
    for (const double v : l.levels)
        p.fillRect(QRect(area.left(), int(std::round(position({0, v}).y())), area.width(), 1), grid);
    for (const qint64 t : l.ticks)
        p.fillRect(QRect(int(std::round(position({double(t), 0}).x())), area.top(), 1, area.height()), grid);
    for (const Band &b : m_bands) {
        // The band is cut to the axis. One wholly outside it turns inside out and is skipped: on 0
        // to 100, a band from 120 to 150 gives y1 at 100 and y2 above it. Its legend entry stays.
        const double y1 = position({0, qMin(b.to, m_top)}).y();
        const double y2 = position({0, qMax(b.from, m_bottom)}).y();
        if (y2 > y1)
            p.fillRect(QRectF(plot.left(), y1, plot.width(), y2 - y1), b.colour);
    }
    // Stronger than the grid and drawn after the bands, so that they do not cover it.
    const QColor frame = mixed(text, 110, base);
    p.fillRect(QRect(area.left(), area.top(), area.width(), 1), frame);
    p.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), frame);
    p.fillRect(QRect(area.left(), area.top(), 1, area.height()), frame);
    p.fillRect(QRect(area.right(), area.top(), 1, area.height()), frame);

    p.setPen(text);
    for (const double v : l.levels) {
        const double y = position({0, v}).y();
        p.drawText(QRectF(l.levelCaption.right(), y - fm.height() / 2, plot.left() - Gap - l.levelCaption.right(),
                          fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, levelText(v));
    }
    for (const qint64 t : l.ticks) {
        const QString label = QDateTime::fromMSecsSinceEpoch(t).toString(m_timeFormat);
        const double w = fm.horizontalAdvance(label);
        // A label near either side is moved inwards to stay on the widget, so it may not be
        // centred on its grid line.
        const double x = qBound(0.0, position({double(t), 0}).x() - w / 2, double(width()) - w);
        p.drawText(QRectF(x, l.timeLabels.top(), w, l.timeLabels.height()), Qt::AlignCenter, label);
    }
    p.setFont(boldOf(font()));
    if (!m_title.isEmpty())
        p.drawText(l.title, Qt::AlignCenter, m_title);
    if (!m_timeCaption.isEmpty())
        p.drawText(QRectF(plot.left(), l.timeCaption.top(), plot.width(), l.timeCaption.height()), Qt::AlignCenter,
                   m_timeCaption);
    if (!m_levelCaption.isEmpty()) {
        p.save();
        // The origin moves to the caption's centre before the turn, so the rectangle is centred on
        // zero with width and height swapped. The text reads upwards.
        p.translate(l.levelCaption.center());
        p.rotate(-90);
        p.drawText(QRectF(-l.levelCaption.height() / 2, -l.levelCaption.width() / 2, l.levelCaption.height(),
                          l.levelCaption.width()),
                   Qt::AlignCenter, m_levelCaption);
        p.restore();
    }
    p.setFont(font());

    // The legend: a band's colour in a box, a line's pen across one.
    int entry = 0;
    for (const Band &b : m_bands) {
        // The counter runs on through both loops and must advance just for the entries legend()
        // lists.
        const QRectF r = l.legend.value(entry++);
        const QRectF swatch(r.left(), r.top() + 2, r.height() - 4, r.height() - 4);
        p.fillRect(swatch, b.colour);
        p.setPen(QPen(frame, 0));
        p.drawRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(text);
        p.drawText(r.adjusted(r.height() + Gap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, b.name);
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (const Line &line : m_lines) {
        if (line.points.isEmpty())
            continue;
        const QRectF r = l.legend.value(entry++);
        QPen pen = line.pen;
        // A thin pen is widened to 2 in the legend so its colour can be told; the plot keeps the
        // line's own width.
        pen.setWidthF(qMax(2.0, pen.widthF()));
        p.setPen(pen);
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.left() + r.height(), r.center().y()));
        p.setPen(text);
        p.drawText(r.adjusted(r.height() + Gap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, line.name);
    }
}

} // namespace tavik
