#pragma once

#include "common/ListCadence.h"
#include "controls/GlyphSprites.h"
#include "controls/RowPlaces.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QScrollBar>
#include <QStaticText>
#include <QStringList>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <array>
#include <optional>
#include <vector>

namespace tavik {

// A list of text lines behind a list view. Appending costs the same whether
// the list holds ten lines or thirty thousand.
class LineListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void append(const QString &line);
    void append(const QStringList &lines);
    // Replaces the contents, touching only the rows that differ in number.
    void setLines(const QStringList &lines);
    void clear();

    int count() const { return int(m_lines.size()); }
    const QString &line(int i) const { return m_lines.at(i); }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// Draws each line from a cached layout: the traffic list repaints the same
// few dozen visible lines many times a second, and laying out text is what
// costs there. Lines are plain text in one font, so a line whose characters
// the font has is laid out by looking its glyphs up, without shaping, and its
// glyphs are drawn from sprites where the painter's image allows; other lines
// get the full text layout.
class CachedLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // What paint draws for a line, without a style option: over the painter's
    // pen and font, which it leaves changed.
    // contained, when given, tells whether all the line's ink stayed within its
    // row and, character by character, within a cell of its own on either
    // side, so that drawCells can draw part of it over it later.
    void paintLine(QPainter *painter, const QRect &rect, const QString &text, bool selected, const QPalette &palette,
                   const QFont &font, bool *contained = nullptr) const;
    // Draws only the runs of character cells of a line drawn whole before,
    // over where paintLine drew a line that differs from it in those cells
    // alone: false, drawing nothing, where it cannot (the caller draws the
    // whole line).
    bool paintCells(QPainter *painter, const QRect &rect, const QString &text, bool selected, const QPalette &palette,
                    const QFont &font, const std::vector<CellRun> &runs) const;

    // How the line was laid out: by glyph lookup, or by the full text layout.
    bool laidOutByLookup(const QString &text) const;
    // The glyphs drawn for a line laid out by lookup, at their places (none otherwise).
    QGlyphRun glyphsOf(const QString &text) const;
    // What draws those glyphs where it can.
    const GlyphSprites &sprites() const { return m_sprites; }

private:
    struct Layout
    {
        // When laid out by lookup: the glyphs, and the run the painter draws
        // them from where the sprites cannot (made only then).
        std::vector<GlyphSprites::LineGlyph> glyphs;
        std::optional<QGlyphRun> run;
        std::optional<QStaticText> text; // otherwise (made only then: it allocates)
        bool byLookup = false;
        qreal advance = 0; // when every character has this advance
        // Whether its glyphs' ink keeps to their cells in a row of this
        // height, the baseline this far down (-1: not known yet).
        int cellsHeight = -1, cellsBaseline = 0;
        bool inCells = false;
    };
    Layout layout(const QString &text) const;
    // The line's layout, from the store; and the font's, when the font changed.
    Layout &laidOut(const QString &text, const QFont &font) const;
    GlyphSprites::Cells cellsOf(const QRect &rect, const Layout &layout) const;
    // Where a row's baseline lies, and whether the line's ink keeps to its cells there.
    int baselineOf(const QRect &rect) const;
    bool keepsToCells(Layout &layout, const QRect &rect, int baseline) const;
    // A line of Latin-1 characters the font has is laid out from a table:
    // asking the font for glyphs and advances costs more than drawing them.
    bool inTable(const QString &text) const;
    void fillTable() const;

    static constexpr qsizetype CacheLimit = 512;
    static constexpr int TableSize = 256;
    // Per character: its glyph (0 when the font has none) and advance.
    mutable std::array<quint32, TableSize> m_tableGlyph{};
    mutable std::array<QPointF, TableSize> m_tableAdvance{};
    mutable QHash<QString, Layout> m_cache;
    mutable QFont m_font;
    mutable QRawFont m_rawFont;
    mutable GlyphSprites m_sprites;
    mutable qreal m_ascent = 0;
    mutable qreal m_height = 0;
};

class BandedScrollBarStyle;

// A scroll bar that is redrawn only when what it shows changes, and then only
// where: a long list that grows by a few lines moves the handle by less than a
// pixel, and a handle that moves leaves the rest of the bar as it was. Redrawing
// the whole bar for that costs more than drawing the new lines.
// Changes of range and value are looked at together, once control returns to
// the event loop: a list kept at its end grows its range and then moves to the
// new end, and the handle passes through a place it is never shown at.
class QuietScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit QuietScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void settle();
    // Where the handle is drawn now, and which ends the bar is at.
    QRect handleRect(const QStyleOptionSlider &option) const;
    int ends() const;

    // Pixels around the handle that a style may draw into (its outline, a shadow).
    static constexpr int HandleMargin = 2;
    bool m_settlePending = false;
    QStyleOptionSlider m_option; // what settle measures with
    BandedScrollBarStyle *m_style;
    QRect m_handle;
    int m_ends = -1; // at the top, at the bottom, no range: the arrows show it
};

// The list box of the main window: one column of text lines, newest last and
// selected. A table view underneath, because its cost per appended line does
// not grow with the number of lines (a list view lays out every row again).
// With an update interval set, lines added in bursts reach the screen together,
// about once per interval (a burst up to a quarter early is shown with it);
// counting and reading see them at once.
//
// The repeater's lines keep to fixed columns, and most of a new line's
// characters (the blanks between columns, the leading digits of a count) are
// those of the line drawn at the same place before. A row the view itself asks
// to repaint after a scroll draws only the character cells that differ from
// every line its place may show; anything it cannot follow (a paint it did not
// ask for, a widget laid over it, a new size, palette or font, a scroll
// sideways) has the rows drawn whole.
class TextListView : public QTableView
{
    Q_OBJECT

public:
    explicit TextListView(QWidget *parent = nullptr);

    LineListModel *lines() const { return m_model; }
    int ListCount() const { return m_model->count() + int(m_pending.size()); }
    QString List(int i) const;
    // Appends and makes the newest line the selected one, scrolled into view.
    void addItem(const QString &line);
    void addItems(const QStringList &lines);
    void Clear();
    // Index of the selected line, -1 when none.
    int ListIndex() const;

    // 0 (the default): every addition is shown at once. Otherwise new lines
    // are held back at most that long, or a page at a time while they come
    // faster than they could be read.
    void setUpdateInterval(int ms) { m_cadence.setBase(ms); }
    // Whether lines come so fast that they are shown a page at a time.
    bool showsPages() const { return m_cadence.paging(); }
    // The rows that fit in the view at once.
    int pageRows() const;
    // Shows lines held back by the update interval.
    void flush();
    // True while lines wait to be shown.
    bool updatePending() const { return m_flushTimer.isActive(); }
    // Rows drawn only where they differ from what the screen showed there, since the view was made.
    qint64 rowsDrawnInPart() const { return m_rowsDrawnInPart; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void doItemsLayout() override;
    void reset() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void updateGeometries() override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void selectLast();
    void fitColumn();
    void rowsCountChanged(int oldCount, int newCount);
    bool growRange(int oldCount, int newCount);
    void followOffset(int before);
    // The header offsets, sideways and down.
    QPoint offsets() const;
    // The viewport's pixels moved by (dx, dy) from where they were for the offsets before.
    void pixelsMoved(QPoint before, int dx, int dy);
    // Whether a widget lies over the viewport, drawing pixels the rows know nothing of.
    bool overlapped() const;
    // The row place a row's rectangle fills, -1 when it fills none; a place's rectangle.
    int placeOf(const QRect &rect) const;
    QRect placeRect(int place) const;

    LineListModel *m_model;
    QStyle *m_rowStyle;
    QStringList m_pending;
    QTimer m_flushTimer;
    QElapsedTimer m_clock;
    ListCadence m_cadence;
    bool m_appendedOnly = false;    // since the last layout only rows at the end were added
    bool m_geometryCurrent = false; // and the change of the row count has laid them out
    // What the viewport's row places may show, for the header offsets kept with them.
    RowPlaces m_places;
    int m_placeHeight = 0;
    int m_placePhase = 0; // where the rows' grid begins in the viewport, within a row
    QPoint m_placesOffsets;
    // What the view asked to have repainted since its last paint, where it
    // moved; whatever else a paint brings (a widget that lay over the rows,
    // the window system) is drawn whole.
    QRegion m_asked;
    std::vector<CellRun> m_runs;
    qint64 m_rowsDrawnInPart = 0;
};

} // namespace tavik
