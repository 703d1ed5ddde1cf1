#pragma once

#include <QProxyStyle>

namespace tavik {

// The application's style for an item view whose cells fill their own ground:
// the style's panel under each row, which the cells then cover, is not drawn.
// Fusion works out its outline colours at every call, as much as a cell's text.
// leavesOutRowPanel says for which views (all of them, unless overridden).
class RowPanelStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelItemViewRow && leavesOutRowPanel(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

protected:
    virtual bool leavesOutRowPanel(const QWidget *) const { return true; }
};

} // namespace tavik
