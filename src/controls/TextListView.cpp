#include "controls/TextListView.h"

#include "controls/RowPanelStyle.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QHeaderView>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavik {

int LineListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LineListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return m_lines.at(index.row());
    return {};
}

void LineListModel::append(const QString &line)
{
    const int row = int(m_lines.size());
    beginInsertRows(QModelIndex(), row, row);
    m_lines.append(line);
    endInsertRows();
}

void LineListModel::append(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const int row = int(m_lines.size());
    beginInsertRows(QModelIndex(), row, row + int(lines.size()) - 1);
    m_lines.append(lines);
    endInsertRows();
}

void LineListModel::setLines(const QStringList &lines)
{
    const int oldCount = int(m_lines.size());
    const int newCount = int(lines.size());
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        m_lines.resize(newCount);
        endRemoveRows();
    }
    int firstChanged = -1, lastChanged = -1;
    for (int i = 0; i < qMin(oldCount, newCount); ++i) {
        if (m_lines.at(i) != lines.at(i)) {
            m_lines[i] = lines.at(i);
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
        }
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged), {Qt::DisplayRole});
    if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        m_lines.append(lines.mid(oldCount));
        endInsertRows();
    }
}

void LineListModel::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

void CachedLineDelegate::fillTable() const
{
    m_tableGlyph.fill(0);
    m_tableAdvance.fill(QPointF());
    if (!m_rawFont.isValid())
        return;
    QString all(TableSize, Qt::Uninitialized);
    for (int c = 0; c < TableSize; ++c)
        all[c] = QChar(c);
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(all);
    if (glyphs.size() != TableSize)
        return;
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs);
    for (int c = 0; c < TableSize && c < advances.size(); ++c) {
        m_tableGlyph[c] = glyphs.at(c);
        m_tableAdvance[c] = advances.at(c);
    }
}

namespace {
// The glyphs of a line at their places; glyphAt(i) gives the glyph and the
// advance of its i-th character. Spaces leave no ink: only their advance is kept.
// Places are taken to a quarter of a pixel, the finest the painter tells
// apart, so that a glyph's sprite is drawn where the painter would draw it.
// uniform gets the advance every character has, 0 when they differ.
template <typename GlyphAt>
std::vector<GlyphSprites::LineGlyph> placedGlyphs(const QString &text, GlyphAt glyphAt, qreal *uniform)
{
    std::vector<GlyphSprites::LineGlyph> placed;
    placed.reserve(size_t(text.size()));
    qreal at = 0;
    *uniform = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto [glyph, advance] = glyphAt(i);
        if (text.at(i) != QLatin1Char(' '))
            placed.push_back({glyph, qint32(std::round(at * 4)) * 16, qint32(i)});
        at += advance.x();
        if (*uniform < 0)
            *uniform = advance.x();
        else if (*uniform != advance.x() || advance.y() != 0)
            *uniform = 0;
    }
    *uniform = qMax<qreal>(0, *uniform);
    return placed;
}
} // namespace

bool CachedLineDelegate::inTable(const QString &text) const
{
    return std::all_of(text.cbegin(), text.cend(),
                       [this](QChar ch) { return ch.unicode() < TableSize && m_tableGlyph[ch.unicode()] != 0; });
}

CachedLineDelegate::Layout CachedLineDelegate::layout(const QString &text) const
{
    Layout layout;
    if (m_rawFont.isValid() && inTable(text)) {
        layout.glyphs = placedGlyphs(
            text,
            [&](qsizetype i) {
                const char16_t c = text.at(i).unicode();
                return std::pair(m_tableGlyph[c], m_tableAdvance[c]);
            },
            &layout.advance);
        layout.byLookup = true;
        return layout;
    }
    if (m_rawFont.isValid()) {
        const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(text);
        if (glyphs.size() == text.size() && !glyphs.contains(0u)) {
            const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs);
            layout.glyphs = placedGlyphs(
                text, [&](qsizetype i) { return std::pair(glyphs.at(i), advances.at(i)); }, &layout.advance);
            layout.byLookup = true;
            return layout;
        }
    }
    // Characters the font lacks: the text layout finds them in other fonts.
    layout.text.emplace(text);
    layout.text->setTextFormat(Qt::PlainText);
    layout.text->setPerformanceHint(QStaticText::AggressiveCaching);
    layout.text->prepare(QTransform(), m_font);
    return layout;
}

bool CachedLineDelegate::laidOutByLookup(const QString &text) const
{
    return layout(text).byLookup;
}

QGlyphRun CachedLineDelegate::glyphsOf(const QString &text) const
{
    const Layout line = layout(text);
    return line.byLookup ? GlyphSprites::runOf(m_rawFont, line.glyphs.data(), qsizetype(line.glyphs.size()))
                         : QGlyphRun();
}

void CachedLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    paintLine(painter, option.rect, index.data(Qt::DisplayRole).toString(), option.state & QStyle::State_Selected,
              option.palette, option.font);
    painter->restore();
}

CachedLineDelegate::Layout &CachedLineDelegate::laidOut(const QString &text, const QFont &font) const
{
    if (font != m_font || !m_rawFont.isValid()) {
        m_cache.clear();
        m_font = font;
        m_rawFont = QRawFont::fromFont(m_font);
        m_sprites.setFont(m_rawFont);
        fillTable();
        const QFontMetricsF metrics(m_font);
        m_ascent = metrics.ascent();
        m_height = metrics.height();
    }
    auto it = m_cache.find(text);
    if (it == m_cache.end()) {
        // A few screens' worth: what a repaint of the view asks for again. New
        // lines come all the time and are drawn once; a larger store only
        // holds memory.
        if (m_cache.size() > CacheLimit)
            m_cache.clear();
        it = m_cache.insert(text, layout(text));
    }
    return *it;
}

GlyphSprites::Cells CachedLineDelegate::cellsOf(const QRect &rect, const Layout &layout) const
{
    GlyphSprites::Cells cells;
    cells.start = rect.left();
    cells.left = rect.left() + 3;
    cells.advance = layout.advance;
    cells.top = rect.top();
    cells.bottom = rect.bottom();
    return cells;
}

int CachedLineDelegate::baselineOf(const QRect &rect) const
{
    // On a whole pixel row, where the painter puts it anyway.
    return int(std::round(rect.top() + (rect.height() - m_height) / 2.0 + m_ascent));
}

bool CachedLineDelegate::keepsToCells(Layout &layout, const QRect &rect, int baseline) const
{
    if (!layout.byLookup || layout.advance <= 0)
        return false;
    // The same for every row of the same height: worked out once.
    if (layout.cellsHeight != rect.height() || layout.cellsBaseline != baseline - rect.top()) {
        GlyphSprites::Cells cells = cellsOf(QRect(0, 0, rect.width(), rect.height()), layout);
        layout.inCells =
            m_sprites.inCells(layout.glyphs.data(), qsizetype(layout.glyphs.size()), baseline - rect.top(), cells);
        layout.cellsHeight = rect.height();
        layout.cellsBaseline = baseline - rect.top();
    }
    return layout.inCells;
}

void CachedLineDelegate::paintLine(QPainter *painter, const QRect &rect, const QString &text, bool selected,
                                   const QPalette &palette, const QFont &font, bool *contained) const
{
    if (contained)
        *contained = false;
    const QBrush &ground = palette.brush(selected ? QPalette::Highlight : QPalette::Base);
    // The view leaves the ground under its rows to them.
    painter->fillRect(rect, ground);
    Layout &line = laidOut(text, font);
    const QColor &ink = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Text is drawn with the pen's brush alone.
    if (painter->pen().color() != ink || painter->pen().brush().style() != Qt::SolidPattern)
        painter->setPen(ink);
    const qreal left = rect.left() + 3;
    if (line.byLookup) {
        const int baseline = baselineOf(rect);
        const QPointF origin(left, baseline);
        bool asPainter = false;
        const bool drawn = m_sprites.draw(painter, origin, line.glyphs.data(), qsizetype(line.glyphs.size()),
                                          ground.color().rgba(), &asPainter);
        if (contained)
            *contained = drawn && asPainter && ground.style() == Qt::SolidPattern && keepsToCells(line, rect, baseline);
        if (!drawn) {
            if (painter->font() != font)
                painter->setFont(font);
            if (!line.run)
                line.run = GlyphSprites::runOf(m_rawFont, line.glyphs.data(), qsizetype(line.glyphs.size()));
            painter->drawGlyphRun(origin, *line.run);
        }
    } else {
        if (painter->font() != font)
            painter->setFont(font);
        const qreal top = rect.top() + (rect.height() - line.text->size().height()) / 2.0;
        painter->drawStaticText(QPointF(left, top), *line.text);
    }
}

bool CachedLineDelegate::paintCells(QPainter *painter, const QRect &rect, const QString &text, bool selected,
                                    const QPalette &palette, const QFont &font, const std::vector<CellRun> &runs) const
{
    const QBrush &ground = palette.brush(selected ? QPalette::Highlight : QPalette::Base);
    if (ground.style() != Qt::SolidPattern)
        return false;
    Layout &line = laidOut(text, font);
    const int baseline = baselineOf(rect);
    if (!keepsToCells(line, rect, baseline))
        return false;
    const QColor &ink = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    if (painter->pen().color() != ink || painter->pen().brush().style() != Qt::SolidPattern)
        painter->setPen(ink);
    const QPointF origin(rect.left() + 3, baseline);
    return m_sprites.drawCells(painter, origin, line.glyphs.data(), qsizetype(line.glyphs.size()),
                               ground.color().rgba(), cellsOf(rect, line), runs.data(), qsizetype(runs.size()));
}

QSize CachedLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics metrics(option.font);
    return QSize(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 6, metrics.height() + 2);
}

void QuietScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderValueChange && change != SliderRangeChange) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (!m_settlePending) {
        m_settlePending = true;
        // Ahead of the window's repaint, which is posted at a lower priority.
        QMetaObject::invokeMethod(this, &QuietScrollBar::settle, Qt::QueuedConnection);
    }
}

QRect QuietScrollBar::handleRect(const QStyleOptionSlider &option) const
{
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

int QuietScrollBar::ends() const
{
    return (value() == minimum() ? 1 : 0) | (value() == maximum() ? 2 : 0) | (minimum() == maximum() ? 4 : 0);
}

// A resized bar is drawn anew anyway; what it shows is measured again at its new size.
void QuietScrollBar::resizeEvent(QResizeEvent *event)
{
    QScrollBar::resizeEvent(event);
    initStyleOption(&m_option);
    m_handle = handleRect(m_option);
    m_ends = ends();
}

void QuietScrollBar::settle()
{
    m_settlePending = false;
    // Filled afresh each time, into an option kept for it: making one costs
    // more than filling it (a palette and font metrics of its own, dropped again).
    initStyleOption(&m_option);
    const QStyleOptionSlider &option = m_option;
    const QRect handle = handleRect(option);
    const int ends = this->ends();
    if (handle == m_handle && ends == m_ends)
        return;
    // The handle moved, or reached an end or left it: the groove is drawn as
    // it was, so the old and the new place of the handle, and the arrows
    // (shown enabled or not by the ends), are all that change on screen.
    const bool partly = m_ends >= 0 && (ends & 4) == (m_ends & 4) && !m_handle.isNull() && !handle.isNull();
    QRegion changed((m_handle | handle).adjusted(-HandleMargin, -HandleMargin, HandleMargin, HandleMargin));
    if (ends != m_ends) {
        changed += style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, this);
        changed += style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, this);
    }
    m_handle = handle;
    m_ends = ends;
    if (partly)
        update(changed);
    else
        update();
}

namespace {

// The painter hands fills taller than about a hundred pixel rows to worker
// threads. For the small areas redrawn several times a second the hand-over
// costs more than the fill: filled in bands, every fill stays on the painting
// thread.
constexpr int Band = 64;

void fillInBands(QPainter *painter, const QRegion &region, const QBrush &brush)
{
    for (const QRect &r : region)
        for (int top = r.top(); top <= r.bottom(); top += Band)
            painter->fillRect(QRect(r.left(), top, r.width(), qMin(Band, r.bottom() + 1 - top)), brush);
}

} // namespace

// The scroll bar's groove, drawn in bands for the same reason; bands outside
// the part of the bar being repainted are not drawn at all.
class BandedScrollBarStyle : public QProxyStyle
{
public:
    // The part of the bar being repainted; empty: all of it.
    QRegion exposed;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control != CC_ScrollBar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The groove spans the bar: drawn in bands. The rest (handle, arrows) once.
        QStyleOptionSlider groove;
        if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option))
            groove = *slider;
        else
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        groove.subControls = option->subControls & SC_ScrollBarGroove;
        const QRect area = option->rect;
        if (groove.subControls) {
            for (int top = area.top(); top <= area.bottom(); top += Band) {
                const QRect band(area.left(), top, area.width(), qMin(Band, area.bottom() + 1 - top));
                if (!exposed.isEmpty() && !exposed.intersects(band))
                    continue;
                painter->save();
                painter->setClipRect(band, Qt::IntersectClip);
                QProxyStyle::drawComplexControl(control, &groove, painter, widget);
                painter->restore();
            }
        }
        QStyleOptionSlider rest = groove;
        rest.subControls = option->subControls & ~SC_ScrollBarGroove;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
    }
};

QuietScrollBar::QuietScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
    , m_style(new BandedScrollBarStyle)
{
    m_style->setParent(this);
    setStyle(m_style);
}

void QuietScrollBar::paintEvent(QPaintEvent *event)
{
    m_style->exposed = event->region();
    QScrollBar::paintEvent(event);
    m_style->exposed = QRegion();
}

TextListView::TextListView(QWidget *parent)
    : QTableView(parent)
    , m_model(new LineListModel(this))
{
    setModel(m_model);
    setItemDelegate(new CachedLineDelegate(this));
    // The list's rows fill their own ground (several per cent of its drawing
    // went to the style's panel under each row).
    m_rowStyle = new RowPanelStyle(QApplication::style()->name());
    m_rowStyle->setParent(this);
    setStyle(m_rowStyle);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    // The newest line is scrolled into view below; the view need not do it again.
    setAutoScroll(false);
    // Filled in paintEvent: what the viewport shows is all painted there.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The view hides what lies under it: the main window's traffic list covers
    // three controls that are updated but never seen. A view that fills its own
    // ground is opaque to the window's repaints, which then leave whatever it
    // covers unpainted; otherwise each update under it would paint that control,
    // and the view's own edges and scroll bar over it again.
    setAutoFillBackground(true);
    // A table view repaints its whole viewport whenever the row count changes.
    // Appending lines changes it all the time: take that over and repaint only
    // what the new rows expose.
    disconnect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &TextListView::rowCountChanged);
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &TextListView::rowsCountChanged);
    m_clock.start();
    m_flushTimer.setObjectName(QStringLiteral("listUpdate"));
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &TextListView::flush);
    fitColumn();
}

QString TextListView::List(int i) const
{
    if (i < m_model->count())
        return m_model->line(i);
    return m_pending.value(i - m_model->count());
}

void TextListView::addItem(const QString &line)
{
    addItems(QStringList{line});
}

void TextListView::addItems(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    if (m_cadence.base() <= 0) {
        m_model->append(lines);
        selectLast();
        return;
    }
    m_pending.append(lines);
    // Bursts that come about once an interval are shown as they come, even when
    // one is a little early. Lines held back are shown with a later burst, or
    // an interval after they came when none follows: in steady traffic the
    // timer never fires and the list is updated with the burst, in one repaint.
    if (m_cadence.dueAt(m_clock.elapsed())) {
        flush();
        return;
    }
    if (!m_flushTimer.isActive())
        m_flushTimer.start(m_cadence.interval());
}

void TextListView::flush()
{
    m_flushTimer.stop();
    if (m_pending.isEmpty())
        return;
    m_cadence.shown(m_clock.elapsed(), int(m_pending.size()), pageRows());
    m_model->append(std::exchange(m_pending, {}));
    selectLast();
}

int TextListView::pageRows() const
{
    return viewport()->height() / std::max(verticalHeader()->defaultSectionSize(), 1);
}

void TextListView::Clear()
{
    m_pending.clear();
    m_flushTimer.stop();
    m_model->clear();
}

int TextListView::ListIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TextListView::rowsCountChanged(int oldCount, int newCount)
{
    const int offset = verticalHeader()->offset();
    if (!growRange(oldCount, newCount))
        updateGeometries();
    followOffset(offset);
    m_geometryCurrent = true;
    if (newCount < oldCount) {
        m_asked += viewport()->rect();
        viewport()->update();
        return;
    }
    // New rows below the old last one; anything above them is unchanged.
    const int top = oldCount > 0 ? rowViewportPosition(oldCount - 1) : 0;
    const QRect below(0, qMax(0, top), viewport()->width(), viewport()->height());
    m_asked += below;
    viewport()->update(below);
}

// A list at its end stays there when its rows or its view change size: the
// newest line stays whole at the bottom. The table view keeps the top row
// instead, and a view that shrinks (the sideways bar appearing, a lower
// window, a larger font) would cut the newest line off or hide it. A reader
// who scrolled up stays where he is.
void TextListView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTableView::updateGeometries();
    if (!atEnd || bar->value() == bar->maximum())
        return;
    // Moved as the layout moves the rows, without a scroll of its own: the
    // callers that keep the pixels on screen move them by what the header's
    // offset moved, and a resize or a new font repaints all rows anyway.
    {
        const QSignalBlocker quiet(bar);
        bar->setValue(bar->maximum());
    }
    if (verticalScrollMode() == ScrollPerItem)
        verticalHeader()->setOffsetToLastSection();
    else
        verticalHeader()->setOffset(bar->value());
}

// Lines added to a list that scrolls already, by whole rows: the scroll bar's
// range grows by as many rows, and nothing else of the layout changes. A full
// layout costs many times more, with several trips through the event loop.
bool TextListView::growRange(int oldCount, int newCount)
{
    QScrollBar *bar = verticalScrollBar();
    if (newCount <= oldCount || verticalScrollMode() != ScrollPerItem || bar->maximum() <= 0 || bar->minimum() != 0 ||
        bar->maximum() != oldCount - bar->pageStep())
        return false;
    // The bar shows already and stays shown: the scroll area need not hear of
    // the new range. Told, it lays its bars out again a moment later and
    // restacks them, which repaints both bars and the frame around the list.
    const QSignalBlocker quiet(bar);
    bar->setMaximum(newCount - bar->pageStep());
    return true;
}

// The pixels on screen were drawn for the header's offset before a layout.
// When the layout moved it (a view kept at the bottom follows its last row),
// the pixels move with it, as a scroll would move them; the rows it brings
// into view are repainted by the caller.
void TextListView::followOffset(int before)
{
    const int moved = before - verticalHeader()->offset();
    if (moved != 0) {
        viewport()->scroll(0, moved);
        pixelsMoved(QPoint(horizontalHeader()->offset(), before), 0, moved);
    }
}

QPoint TextListView::offsets() const
{
    return QPoint(horizontalHeader()->offset(), verticalHeader()->offset());
}

// A scroll moves what was asked to be repainted with the pixels, and asks for
// what it exposes; the places follow by whole rows. A scroll sideways, by part
// of a row, or from offsets the places were not kept for, leaves them unknown.
void TextListView::pixelsMoved(QPoint before, int dx, int dy)
{
    const QRect all = viewport()->rect();
    m_asked = (m_asked.translated(dx, dy) & all) + (QRegion(all) - all.translated(dx, dy));
    if (before != m_placesOffsets || dx != 0 || m_placeHeight <= 0 || dy % m_placeHeight != 0)
        m_places.forget();
    else
        m_places.scrolled(dy / m_placeHeight);
    m_placesOffsets = offsets();
}

void TextListView::scrollContentsBy(int dx, int dy)
{
    // The view works out how far the pixels move from the headers' offsets.
    const QPoint before = offsets();
    QTableView::scrollContentsBy(dx, dy);
    const QPoint moved = before - offsets();
    if (!moved.isNull())
        pixelsMoved(before, moved.x(), moved.y());
}

// The view repaints the rows whose selection or current state changes.
void TextListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    m_asked += visualRegionForSelection(selected) | visualRegionForSelection(deselected);
}

void TextListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (previous.isValid())
        m_asked += visualRect(previous);
    if (current.isValid())
        m_asked += visualRect(current);
}

// Anything that may change the viewport's pixels behind the rows' backs
// leaves the places unknown.
bool TextListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ScreenChangeInternal: m_places.forget(); break;
    default: break;
    }
    return QTableView::viewportEvent(event);
}

// A widget laid over the viewport (stacked above it at any level up to the
// window, or a child of it) paints there without the rows knowing; while one
// does, the rows are drawn whole.
bool TextListView::overlapped() const
{
    const QWidget *top = window();
    for (const QObject *child : viewport()->children())
        if (child->isWidgetType() && static_cast<const QWidget *>(child)->isVisible())
            return true;
    for (const QWidget *widget = viewport(); widget && widget != top; widget = widget->parentWidget()) {
        const QWidget *parent = widget->parentWidget();
        if (!parent)
            break;
        const QRect mine(viewport()->mapTo(parent, QPoint()), viewport()->size());
        bool above = false;
        for (const QObject *child : parent->children()) {
            if (child == widget) {
                above = true;
                continue;
            }
            if (!above || !child->isWidgetType())
                continue;
            const auto *sibling = static_cast<const QWidget *>(child);
            if (!sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(mine))
                return true;
        }
    }
    return false;
}

// Places follow the rows' grid: a list kept at its end has its last row at the
// bottom, and the top one partly shown, at place 0.
QRect TextListView::placeRect(int place) const
{
    return QRect(0, m_placePhase + (place - 1) * m_placeHeight, viewport()->width(), m_placeHeight);
}

int TextListView::placeOf(const QRect &rect) const
{
    if (m_placeHeight <= 0 || rect.height() != m_placeHeight)
        return -1;
    const int from = rect.top() - (m_placePhase - m_placeHeight);
    if (from < 0 || from % m_placeHeight != 0)
        return -1;
    const int place = from / m_placeHeight;
    return place < m_places.count() ? place : -1;
}

// Each row fills its own ground just before its text is drawn over it, so the
// two touch its pixels one after the other, while they are at hand; here only
// what no row covers is filled, in bands, rather than by the viewport itself in
// one piece.
//
// The rows are drawn here rather than by the table view, which for every row
// prepares a whole style option, asks the model for a copy of the line and has
// the delegate save and restore the painter: together more than drawing a new
// line's glyphs costs. What is drawn is what the view would draw (the row's
// place, its selection, the palette's colour group); with a delegate, style or
// grid of another kind the view draws as it always does.
void TextListView::paintEvent(QPaintEvent *event)
{
    const auto *delegate = qobject_cast<const CachedLineDelegate *>(itemDelegate());
    const bool own = delegate && style() == m_rowStyle && !showGrid() && !alternatingRowColors();
    const QRegion &region = event->region();
    QRegion bare = region;
    const int count = m_model->count();
    if (count > 0) {
        const int top = rowViewportPosition(0);
        const int bottom = rowViewportPosition(count - 1) + rowHeight(count - 1);
        bare -= QRect(columnViewportPosition(0), top, columnWidth(0), bottom - top);
    }
    if (!own) {
        if (!bare.isEmpty()) {
            QPainter painter(viewport());
            fillInBands(&painter, bare, viewport()->palette().brush(viewport()->backgroundRole()));
        }
        QTableView::paintEvent(event);
        return;
    }
    // The places, for this view's rows; what the paint brings beyond what the
    // view asked for is drawn whole.
    const int placeHeight = verticalHeader()->defaultSectionSize();
    const int placePhase =
        placeHeight > 0 && count > 0 ? ((rowViewportPosition(0) % placeHeight) + placeHeight) % placeHeight : 0;
    const int placeCount =
        placeHeight > 0 ? (viewport()->height() - placePhase + placeHeight - 1) / placeHeight + 1 : 0;
    if (placeHeight != m_placeHeight || placePhase != m_placePhase || placeCount != m_places.count()) {
        m_placeHeight = placeHeight;
        m_placePhase = placePhase;
        m_places.reset(placeCount);
    }
    if (offsets() != m_placesOffsets) {
        m_places.forget();
        m_placesOffsets = offsets();
    }
    QPainter painter(viewport());
    // A paint into something else than the window's pixels (a grab, a print)
    // draws every row whole and leaves what the places know alone.
    QBackingStore *store = viewport()->backingStore();
    const bool onScreen =
        store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
    const bool inPart = onScreen && verticalScrollMode() == ScrollPerItem &&
                        verticalHeader()->sectionResizeMode(0) == QHeaderView::Fixed &&
                        columnViewportPosition(0) + columnWidth(0) >= viewport()->width() && !overlapped();
    if (onScreen && !inPart)
        m_places.forget();
    const QRegion unasked = onScreen ? region - m_asked : region;
    if (onScreen)
        m_asked = QRegion();
    const auto covers = [&region](const QRect &rect) {
        return std::any_of(region.begin(), region.end(), [&rect](const QRect &r) { return r.contains(rect); });
    };

    if (!bare.isEmpty()) {
        fillInBands(&painter, bare, viewport()->palette().brush(viewport()->backgroundRole()));
        // The rows' colours are the palette's normal ones (see below).
        QPalette rows = palette();
        if (isEnabled())
            rows.setCurrentColorGroup(QPalette::Normal);
        const bool baseGround = viewport()->palette().brush(viewport()->backgroundRole()) == rows.brush(QPalette::Base);
        for (int place = 0; onScreen && place < m_places.count(); ++place) {
            const QRect at = placeRect(place) & viewport()->rect();
            if (!bare.intersects(at))
                continue;
            // Ground where no row is: what a row with no text shows.
            if (baseGround)
                m_places.drawn(place, {},
                               std::any_of(bare.begin(), bare.end(), [&at](const QRect &r) { return r.contains(at); }));
            else
                m_places.forget(place);
        }
    }
    if (count == 0)
        return;
    const QRect bounds = region.boundingRect();
    int first = rowAt(bounds.top());
    if (first < 0)
        first = bounds.top() < rowViewportPosition(0) ? 0 : count; // above all rows, or below them
    int last = rowAt(bounds.bottom());
    if (last < 0)
        last = count - 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // As the view does for an enabled row: the normal colours, in a window
    // in the background too.
    if (option.state & QStyle::State_Enabled)
        option.palette.setCurrentColorGroup(QPalette::Normal);
    painter.setFont(option.font);
    const QItemSelectionModel *selection = selectionModel();
    const int x = columnViewportPosition(0), width = columnWidth(0);
    for (int row = first; row <= last; ++row) {
        const QRect rect(x, rowViewportPosition(row), width, rowHeight(row));
        if (!region.intersects(rect))
            continue;
        const bool selected = selection && selection->isSelected(m_model->index(row));
        const RowPlaces::Content content{m_model->line(row), selected};
        const int place = inPart ? placeOf(rect) : -1;
        // A row the view asked for, where much the same line was drawn before:
        // only the cells that differ.
        bool drawn = false;
        if (place >= 0 && !unasked.intersects(rect) && m_places.changedCells(place, content, &m_runs)) {
            drawn = m_runs.empty() ||
                    delegate->paintCells(&painter, rect, content.text, selected, option.palette, option.font, m_runs);
            m_rowsDrawnInPart += drawn;
        }
        bool contained = drawn;
        if (!drawn)
            delegate->paintLine(&painter, rect, content.text, selected, option.palette, option.font,
                                onScreen ? &contained : nullptr);
        if (!onScreen)
            continue;
        if (place >= 0 && contained) {
            m_places.drawn(place, content, covers(rect & viewport()->rect()));
        } else if (place >= 0) {
            // Its ink may have reached the rows beside it.
            m_places.forget(place - 1);
            m_places.forget(place);
            m_places.forget(place + 1);
        } else {
            m_places.forget();
        }
    }
}

void TextListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (start == m_model->count() - (end - start + 1))
        m_appendedOnly = true;
    QTableView::rowsInserted(parent, start, end);
}

void TextListView::reset()
{
    m_appendedOnly = false;
    m_geometryCurrent = false;
    QTableView::reset();
}

void TextListView::doItemsLayout()
{
    // After appends the rows above are where they were: the scroll and the
    // repaint of the new rows are enough, the whole viewport need not be redrawn.
    if (m_appendedOnly) {
        m_appendedOnly = false;
        // The row count's change has laid the geometry out already.
        if (std::exchange(m_geometryCurrent, false))
            return;
        const int offset = verticalHeader()->offset();
        updateGeometries();
        followOffset(offset);
        return;
    }
    m_geometryCurrent = false;
    QTableView::doItemsLayout();
}

// Each new line becomes the current one, and the view asks whether that starts
// editing: it prepares a whole style option for the delegate before it finds
// that it does not. The lines are read only and their delegate takes no event
// without one, so a change of the current line is answered here.
bool TextListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == CurrentChanged && !event && !(editTriggers() & CurrentChanged))
        return false;
    return QTableView::edit(index, trigger, event);
}

void TextListView::selectLast()
{
    const QModelIndex last = m_model->index(m_model->count() - 1);
    setCurrentIndex(last);
    // Down to the newest line; a reader who scrolled sideways stays where he is.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TextListView::fitColumn()
{
    // Rows as high as the font needs; one column wide enough for the longest
    // repeater line, so long lines scroll sideways instead of being cut.
    const QFontMetrics metrics(font());
    verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    horizontalHeader()->setDefaultSectionSize(
        qMax(viewport()->width(), metrics.horizontalAdvance(QLatin1Char('0')) * 132));
    if (horizontalHeader()->count() > 0)
        horizontalHeader()->resizeSection(0, horizontalHeader()->defaultSectionSize());
}

void TextListView::resizeEvent(QResizeEvent *event)
{
    m_geometryCurrent = false;
    m_places.forget();
    QTableView::resizeEvent(event);
    fitColumn();
}

void TextListView::changeEvent(QEvent *event)
{
    // A new palette, font, style or state may change how any row looks.
    m_places.forget();
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_geometryCurrent = false;
        fitColumn();
    }
}

} // namespace tavik
