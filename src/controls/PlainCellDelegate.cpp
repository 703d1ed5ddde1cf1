#include "controls/PlainCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace tavik {

namespace {

QPalette::ColorGroup colourGroup(const QStyleOptionViewItem &option)
{
    const bool enabled = option.widget ? option.widget->isEnabled() : bool(option.state & QStyle::State_Enabled);
    if (!enabled)
        return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

const PlainCellDelegate::Text &PlainCellDelegate::laidOut(const QString &text, const QFont &font) const
{
    if (font != m_font) {
        m_cache.clear();
        m_font = font;
    }
    auto it = m_cache.find(text);
    if (it == m_cache.end()) {
        if (m_cache.size() >= CacheLimit)
            m_cache.clear();
        Text laid;
        laid.text.setText(text);
        laid.text.setTextFormat(Qt::PlainText);
        laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.text.prepare(QTransform(), font);
        laid.width = QFontMetricsF(font).horizontalAdvance(text);
        it = m_cache.insert(text, laid);
    }
    return *it;
}

void PlainCellDelegate::paintRowGround(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Selected) && (option.features & QStyleOptionViewItem::Alternate))
        painter->fillRect(option.rect, option.palette.brush(colourGroup(option), QPalette::AlternateBase));
}

void PlainCellDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, option.palette.brush(colourGroup(option), QPalette::Highlight));
        return;
    }
    paintRowGround(painter, option);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid()) {
        const QBrush brush = qvariant_cast<QBrush>(background);
        if (brush.style() != Qt::NoBrush) {
            const QPointF origin = painter->brushOrigin();
            painter->setBrushOrigin(option.rect.topLeft());
            painter->fillRect(option.rect, brush);
            painter->setBrushOrigin(origin);
        }
    }
}

void PlainCellDelegate::paintFocus(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.rect = option.rect;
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
    paintBackground(painter, option, index);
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
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const QVariant alignmentValue = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment alignment = QStyle::visualAlignment(
            option.direction, alignmentValue.isValid() ? Qt::Alignment(alignmentValue.toInt())
                                                       : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        const Text *laid = &laidOut(text, option.font);
        if (laid->width > area.width())
            laid =
                &laidOut(QFontMetrics(option.font).elidedText(text, option.textElideMode, area.width()), option.font);
        const QSizeF size(laid->width, laid->text.size().height());
        qreal x = area.left();
        if (alignment & Qt::AlignRight)
            x = area.right() + 1 - size.width();
        else if (alignment & Qt::AlignHCenter)
            x = area.left() + (area.width() - size.width()) / 2.0;
        // Whole pixels, as the standard delegate places its text.
        const int height = qRound(size.height());
        int y = area.top() + (area.height() - height) / 2;
        if (alignment & Qt::AlignTop)
            y = area.top();
        else if (alignment & Qt::AlignBottom)
            y = area.bottom() + 1 - height;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(colour);
        painter->drawStaticText(QPointF(x, y), laid->text);
        painter->restore();
    }
    paintFocus(painter, option);
}

} // namespace tavik
