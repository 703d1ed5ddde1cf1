#pragma once

#include "controls/GlyphSprites.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <optional>

namespace tavik {

// Draws a cell of plain text as the standard delegate does (the selection or
// the cell's background, the text in its colour and alignment, cut with "…"
// when too wide, the focus frame), from laid-out texts it keeps: a table that
// is refreshed every second or two shows mostly the same texts again, and
// laying them out is most of the standard delegate's cost. A cell with an
// icon, a check box or a font of its own is left to the standard delegate.
// Under every cell it fills the row's alternating colour, so that a view may
// leave out the style's panel under each row (CellTableView::setCellsFillTheirGround).
// A text laid out in the font alone is drawn from glyph sprites where the
// painter's image allows, as the painter draws it.
class PlainCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // The selection or the cell's background, as the standard delegate fills
    // it, over the row's alternating colour as the style's row panel fills it.
    // Returns the colour the cell's text lies on.
    static QColor paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    static void paintFocus(QPainter *painter, const QStyleOptionViewItem &option);
    // The row's alternating colour under a cell not selected.
    static void paintRowGround(QPainter *painter, const QStyleOptionViewItem &option);

private:
    struct Text
    {
        QStaticText text;
        qreal width = 0;
        qreal height = 0;
        // Its glyphs, when the font has them all: what the sprites draw.
        std::optional<QGlyphRun> run;
        bool prepared = false; // the static text laid out (only where the sprites cannot draw)
    };
    // Kept until the font changes; the static text is prepared when first drawn.
    Text &laidOut(const QString &text, const QFont &font) const;
    void drawText(QPainter *painter, QPointF at, Text &laid, QRgb ground) const;

    // A few screens of cells; a refresh brings a few new texts each time.
    static constexpr qsizetype CacheLimit = 4096;
    mutable QHash<QString, Text> m_cache;
    mutable QFont m_font;
    mutable bool m_fontTaken = false;
    mutable QRawFont m_rawFont;
    mutable GlyphSprites m_sprites;
};

} // namespace tavik
