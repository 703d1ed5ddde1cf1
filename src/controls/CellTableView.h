#pragma once

#include <QTableView>

namespace tavik {

// A table view that repaints only the cells a change names. The stock view
// repaints its whole viewport for any change of more than one cell, so a
// table whose model announces a few changed rows at each refresh is drawn
// whole at each refresh. Meant for tables without spanned cells: a changed
// cell is repainted where it lies, not over a span that covers it.
//
// It also draws the grid itself, as whole-pixel fills in the style's grid
// colour where the stock view would draw its lines: the stock view draws each
// line pixel by pixel through the patchwork of the repainted cells, as much
// as the cells themselves cost. Lines other than solid, and a table laid out
// right to left, are left to the stock view.
class CellTableView : public QTableView
{
    Q_OBJECT

public:
    explicit CellTableView(QWidget *parent = nullptr);

    // The area of the viewport the cells from topLeft to bottomRight cover
    // (hidden columns left out), clipped to the viewport; empty when none shows.
    QRect cellsRect(const QModelIndex &topLeft, const QModelIndex &bottomRight) const;

    // Whether the grid is drawn by this view rather than by the stock view.
    bool drawsOwnGrid() const;

    // The delegates fill the whole of each cell they draw, the rows'
    // alternating colour included (as PlainCellDelegate does): the style's
    // panel under each row, which they would cover, is not drawn. Fusion
    // works out its outline colours at every call, as much as a cell's text.
    void setCellsFillTheirGround(bool fill);
    bool cellsFillTheirGround() const { return m_cellsFillTheirGround; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    QStyle *m_base; // the style the grid's colour comes from
    bool m_cellsFillTheirGround = false;
};

} // namespace tavik
