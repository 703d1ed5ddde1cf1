#include "controls/Lamp.h"

#include "common/Basic.h"
#include "controls/Colours.h"

#include <QEvent>
#include <QPainter>

#include <utility>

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
    , m_drawn(m_fill)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleDescription(colourName(m_fill));
}

void Lamp::setFillColor(quint32 bgr)
{
    if (bgr == m_fill)
        return;
    m_fill = bgr;
    setAccessibleDescription(colourName(bgr));
    if (!std::exchange(m_settling, true))
        QMetaObject::invokeMethod(this, &Lamp::settle, Qt::QueuedConnection);
}

void Lamp::settle()
{
    m_settling = false;
    if (m_fill == m_drawn)
        return;
    m_drawn = m_fill;
    update();
}

// What the parent draws behind the lamp: its background and its own painting,
// none of its children. Taken again when the lamp moves or resizes, when the
// parent's size changes (a frame's edge may run behind it) and when the palette,
// the style, the font, the enabled state or the screen's pixel ratio changes.
const QPixmap &Lamp::background()
{
    QWidget *parent = parentWidget();
    const qreal ratio = devicePixelRatioF();
    if (!m_background.isNull() && m_background.devicePixelRatio() == ratio &&
        (!parent || m_backgroundParentSize == parent->size()))
        return m_background;
    m_faces.clear();
    m_background = QPixmap(size() * ratio);
    m_background.setDevicePixelRatio(ratio);
    if (parent) {
        m_backgroundParentSize = parent->size();
        m_background.fill(Qt::transparent);
        parent->render(&m_background, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    } else {
        m_background.fill(palette().color(backgroundRole()));
    }
    return m_background;
}

void Lamp::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ParentChange: m_background = QPixmap(); break;
    default: break;
    }
}

void Lamp::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    m_background = QPixmap();
}

void Lamp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background = QPixmap();
}

// The background with the circle in the current colour over it.
const QPixmap &Lamp::face()
{
    const QPixmap &back = background();
    auto it = m_faces.find(m_fill);
    if (it != m_faces.end())
        return *it;
    // A lamp shows a handful of colours; any other is drawn as it comes.
    if (m_faces.size() >= 8)
        m_faces.clear();
    QPixmap face = back.copy();
    face.setDevicePixelRatio(back.devicePixelRatio());
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin(width(), height()) - 1.5;
    const QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    p.setBrush(toQColor(m_fill));
    p.drawEllipse(circle);
    p.end();
    return *m_faces.insert(m_fill, face);
}

void Lamp::paintEvent(QPaintEvent *)
{
    m_drawn = m_fill;
    QPainter p(this);
    p.drawPixmap(0, 0, face());
}

} // namespace tavik
