#include "controls/CellTableView.h"

#include "controls/RowPanelStyle.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

namespace tavik {

namespace {

// The application's style, but for a view that draws its own grid the stock
// view's grid lines are see-through, and for a view whose cells fill their
// own ground the panel under each row is not drawn.
class CellTableStyle : public RowPanelStyle
{
public:
    using RowPanelStyle::RowPanelStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Table_GridLineColor) {
            const auto *view = qobject_cast<const CellTableView *>(widget);
            if (view && view->drawsOwnGrid())
                return 0;
        }
        return RowPanelStyle::styleHint(hint, option, widget, returnData);
    }

protected:
    bool leavesOutRowPanel(const QWidget *widget) const override
    {
        const auto *view = qobject_cast<const CellTableView *>(widget);
        return view && view->cellsFillTheirGround();
    }
};

} // namespace

CellTableView::CellTableView(QWidget *parent)
    : QTableView(parent)
{
    auto *style = new CellTableStyle(QApplication::style()->name());
    style->setParent(this);
    m_base = style->baseStyle();
    setStyle(style);
}

void CellTableView::setCellsFillTheirGround(bool fill)
{
    if (fill == m_cellsFillTheirGround)
        return;
    m_cellsFillTheirGround = fill;
    viewport()->update();
}

bool CellTableView::drawsOwnGrid() const
{
    return showGrid() && gridStyle() == Qt::SolidLine && !isRightToLeft() &&
           !m_base->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, nullptr, this);
}

void CellTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const QHeaderView *rows = verticalHeader();
    const QHeaderView *columns = horizontalHeader();
    if (!drawsOwnGrid() || rows->count() == 0 || columns->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour = QColor::fromRgba(QRgb(m_base->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    // Each cell's line below and on its right, in the last pixel row and
    // column of its height and width, within the part of the viewport the
    // rows and columns fill.
    const int right = columns->length() - columns->offset() - 1;
    const int bottom = rows->length() - rows->offset() - 1;
    QPainter painter(viewport());
    // The last pixel of each shown section of a header from the one at `from`
    // to the one at `to` (or the last), inside [from, to].
    const auto lines = [](const QHeaderView *header, int from, int to, const auto &draw) {
        int last = header->visualIndexAt(to);
        if (last < 0)
            last = header->count() - 1;
        for (int visual = qMax(0, header->visualIndexAt(from)); visual <= last; ++visual) {
            const int section = header->logicalIndex(visual);
            if (header->isSectionHidden(section))
                continue;
            const int at = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
            if (at >= from && at <= to)
                draw(at);
        }
    };
    for (QRect area : event->region()) {
        area.setRight(qMin(area.right(), right));
        area.setBottom(qMin(area.bottom(), bottom));
        if (!area.isValid())
            continue;
        lines(rows, area.top(), area.bottom(),
              [&](int y) { painter.fillRect(QRect(area.left(), y, area.width(), 1), colour); });
        lines(columns, area.left(), area.right(),
              [&](int x) { painter.fillRect(QRect(x, area.top(), 1, area.height()), colour); });
    }
}

QRect CellTableView::cellsRect(const QModelIndex &topLeft, const QModelIndex &bottomRight) const
{
    QRect area;
    const int firstRow = qMin(topLeft.row(), bottomRight.row());
    const int lastRow = qMax(topLeft.row(), bottomRight.row());
    // Rows moved out of their order: the range may lie anywhere.
    if (verticalHeader()->sectionsMoved())
        return viewport()->rect();
    // Otherwise the rows lie one below the other: the range is one band (a
    // hidden row has no height and changes nothing).
    const int top = rowViewportPosition(firstRow);
    const int bottom = rowViewportPosition(lastRow) + rowHeight(lastRow);
    if (bottom <= top)
        return area;
    // Sections may be moved: the columns of the range need not lie side by side.
    const int firstColumn = qMin(topLeft.column(), bottomRight.column());
    const int lastColumn = qMax(topLeft.column(), bottomRight.column());
    for (int column = firstColumn; column <= lastColumn; ++column) {
        if (isColumnHidden(column))
            continue;
        area |= QRect(columnViewportPosition(column), top, columnWidth(column), bottom - top);
    }
    // A cell's grid lines lie inside its column width and row height.
    return area & viewport()->rect();
}

void CellTableView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // One cell, an editor that shows the data, or a view not shown: the stock
    // view does the right thing.
    if (topLeft == bottomRight || !topLeft.isValid() || !bottomRight.isValid() ||
        topLeft.parent() != bottomRight.parent() || topLeft.model() != model() || !isVisible() ||
        state() == EditingState) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
#endif
    const QRect area = cellsRect(topLeft, bottomRight);
    if (!area.isEmpty())
        viewport()->update(area);
}

} // namespace tavik
