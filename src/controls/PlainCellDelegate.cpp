/*
 * Paints plain-text cells from texts laid out once and kept by their string. A cell with a
 * decoration, a check state or its own font goes to the base class; the others are painted as
 * ground, text and focus frame, in that order, since each step lies on top of the one before. The
 * colour the ground step returns travels on to the glyph sprites as what the text lies on. The
 * kept texts, the raw font and the sprites belong to one font and are replaced together, so the
 * const paint path writes mutable members.
 */
#include "controls/PlainCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <limits>

namespace tavik {

namespace {

// Whether the widget is enabled decides first, not the cell's own state flag, which counts only
// when the option has no widget. So a disabled cell in an enabled view still gets the normal or
// inactive colours.
QPalette::ColorGroup colourGroup(const QStyleOptionViewItem &option)
{
    const bool enabled = option.widget ? option.widget->isEnabled() : bool(option.state & QStyle::State_Enabled);
    if (!enabled)
        return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

// The reference points into the cache: the next call may clear it or insert into it, so it must
// not be used after another laidOut call.
PlainCellDelegate::Text &PlainCellDelegate::laidOut(const QString &text, const QFont &font) const
{
    // The flag forces the first setup, as the first font asked for may equal the
    // default-constructed m_font.
    if (font != m_font || !m_fontTaken) {
        m_cache.clear();
        m_font = font;
        m_rawFont = QRawFont::fromFont(font);
        m_sprites.setFont(m_rawFont);
        m_fontTaken = true;
    }
    auto it = m_cache.find(text);
    if (it == m_cache.end()) {
        // Everything is dropped at once rather than the oldest entries: the 4097th distinct text
        // starts an empty cache.
        if (m_cache.size() >= CacheLimit)
            m_cache.clear();
        Text laid;
        // Laid out as the static text lays out plain text, so that its glyphs
        // fall where the static text would draw them.
        QTextLayout layout(text, font);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        qreal advance = 0;
        for (qreal height = 0;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLeadingIncluded(true);
            // 2147483647 / 256 = 8388607 pixels, wide enough that a cell's text does not wrap.
            line.setLineWidth(std::numeric_limits<int>::max() / 256);
            line.setPosition(QPointF(0, height));
            height += line.height();
            advance = qMax(advance, line.horizontalAdvance());
        }
        layout.endLayout();
        laid.height = layout.boundingRect().height();
        laid.width = advance;
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // Glyphs from another font (a character this one lacks) are the painter's.
        if (runs.size() == 1 && runs.first().rawFont() == m_rawFont)
            laid.run = runs.first();
        laid.text.setText(text);
        laid.text.setTextFormat(Qt::PlainText);
        laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
        it = m_cache.insert(text, laid);
    }
    return *it;
}

void PlainCellDelegate::drawText(QPainter *painter, QPointF at, Text &laid, QRgb ground) const
{
    // A false return from the sprites falls through to the static text, which is prepared only
    // then and only once per cached entry.
    if (laid.run && m_rawFont.isValid() && m_sprites.draw(painter, at, *laid.run, ground))
        return;
    if (!laid.prepared) {
        laid.text.prepare(QTransform(), m_font);
        laid.prepared = true;
    }
    painter->drawStaticText(at, laid.text);
}

// Paints nothing for a selected cell, whose ground is the highlight.
void PlainCellDelegate::paintRowGround(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Selected) && (option.features & QStyleOptionViewItem::Alternate))
        painter->fillRect(option.rect, option.palette.brush(colourGroup(option), QPalette::AlternateBase));
}

QColor PlainCellDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    const QPalette::ColorGroup group = colourGroup(option);
    if (option.state & QStyle::State_Selected) {
        const QBrush &highlight = option.palette.brush(group, QPalette::Highlight);
        painter->fillRect(option.rect, highlight);
        return highlight.color();
    }
    paintRowGround(painter, option);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid()) {
        const QBrush brush = qvariant_cast<QBrush>(background);
        if (brush.style() != Qt::NoBrush) {
            const QPointF origin = painter->brushOrigin();
            // A patterned brush starts at the cell's corner; the origin is put back because the
            // painter goes on to other cells.
            painter->setBrushOrigin(option.rect.topLeft());
            painter->fillRect(option.rect, brush);
            painter->setBrushOrigin(origin);
            return brush.color();
        }
    }
    // The row's alternating colour, or the view's own ground.
    return option.palette.color(group, option.features & QStyleOptionViewItem::Alternate ? QPalette::AlternateBase
                                                                                         : QPalette::Base);
}

void PlainCellDelegate::paintFocus(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.rect = option.rect;
    // Styles such as Fusion draw the focus frame only when the keyboard flag is set.
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup group = colourGroup(option);
    focus.backgroundColor =
        option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
}

void PlainCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(Qt::DecorationRole).isValid() || index.data(Qt::CheckStateRole).isValid() ||
        index.data(Qt::FontRole).isValid()) {
        paintRowGround(painter, option);
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QColor ground = paintBackground(painter, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QPalette::ColorGroup group = colourGroup(option);
        const bool selected = option.state & QStyle::State_Selected;
        QColor colour = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        if (!selected) {
            const QVariant foreground = index.data(Qt::ForegroundRole);
            if (foreground.isValid())
                colour = qvariant_cast<QBrush>(foreground).color();
        }
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        // With a frame margin of 2 the inset is 3, so a cell 100 wide at x = 0 leaves an area from
        // 3 to 96, 94 wide.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const QVariant alignmentValue = index.data(Qt::TextAlignmentRole);
        // Left and right are already swapped here for a right-to-left view, so the tests below
        // compare real sides.
        const Qt::Alignment alignment = QStyle::visualAlignment(
            option.direction, alignmentValue.isValid() ? Qt::Alignment(alignmentValue.toInt())
                                                       : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        Text *laid = &laidOut(text, option.font);
        // The pointer is replaced, not kept beside the first one, since this second lookup may
        // invalidate it.
        if (laid->width > area.width())
            laid =
                &laidOut(QFontMetrics(option.font).elidedText(text, option.textElideMode, area.width()), option.font);
        const QSizeF size(laid->width, laid->height);
        qreal x = area.left();
        // QRect::right() is the last pixel inside, hence the + 1: in that area a text 40 wide
        // starts at 97 - 40 = 57, or centred at 3 + 54 / 2 = 30.
        if (alignment & Qt::AlignRight)
            x = area.right() + 1 - size.width();
        else if (alignment & Qt::AlignHCenter)
            x = area.left() + (area.width() - size.width()) / 2.0;
        // Whole pixels, as the standard delegate places its text.
        const int height = qRound(size.height());
        // Integer halving: 15 in a row of 20 starts 2 down; a text taller than the row gets a
        // negative offset and starts above it.
        int y = area.top() + (area.height() - height) / 2;
        if (alignment & Qt::AlignTop)
            y = area.top();
        else if (alignment & Qt::AlignBottom)
            y = area.bottom() + 1 - height;
        painter->save();
        // The same font the static text was prepared with, so drawing it needs no new layout.
        painter->setFont(option.font);
        painter->setPen(colour);
        drawText(painter, QPointF(x, y), *laid, ground.rgba());
        painter->restore();
    }
    // Outside the text check, so an empty cell shows its focus too.
    paintFocus(painter, option);
}

} // namespace tavik
