#pragma once

#include <QTableView>

namespace tavik {

// A table view that repaints only the cells a change names. The stock view
// repaints its whole viewport for any change of more than one cell, so a
// table whose model announces a few changed rows at each refresh is drawn
// whole at each refresh. Meant for tables without spanned cells: a changed
// cell is repainted where it lies, not over a span that covers it.
class CellTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    // The area of the viewport the cells from topLeft to bottomRight cover
    // (hidden columns left out), clipped to the viewport; empty when none shows.
    QRect cellsRect(const QModelIndex &topLeft, const QModelIndex &bottomRight) const;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
};

} // namespace tavik
