#include "controls/CellTableView.h"

#include <QAccessible>
#include <QHeaderView>

namespace tavik {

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
