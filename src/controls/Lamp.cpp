#include "controls/Lamp.h"

#include "common/Basic.h"
#include "controls/Colours.h"

#include <QPainter>

namespace tavik {

QString colourName(quint32 bgr)
{
    switch (bgr) {
    case Colour::Red: return QStringLiteral("red");
    case Colour::Green: return QStringLiteral("green");
    case Colour::Orange: return QStringLiteral("orange");
    case Colour::Yellow: return QStringLiteral("yellow");
    case Colour::White: return QStringLiteral("white");
    case Colour::LightGrey: return QStringLiteral("light grey");
    case Colour::Grey: return QStringLiteral("grey");
    case Colour::Black: return QStringLiteral("black");
    default: return QStringLiteral("#%1").arg(bgr, 6, 16, QLatin1Char('0'));
    }
}

Lamp::Lamp(QWidget *parent)
    : QWidget(parent)
    , m_fill(Colour::Grey)
{
    setAccessibleDescription(colourName(m_fill));
}

void Lamp::setFillColor(quint32 bgr)
{
    if (bgr == m_fill)
        return;
    m_fill = bgr;
    setAccessibleDescription(colourName(bgr));
    update();
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin(width(), height()) - 1.5;
    const QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    p.setBrush(toQColor(m_fill));
    p.drawEllipse(circle);
}

} // namespace tavik
