/*
 * Paints two pictures in code. Both functions open a painter on a new pixmap of the wanted size
 * and scale it once, so the drawing that follows is in fixed design units: 89 by 111 for the logo,
 * 238 by 200 for the switch. Later shapes cover earlier ones, and pen, brush and font carry over
 * from step to step until they are set again, so the order of the steps matters.
 */
#include "shell/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace tavik {

QPixmap DrawLogo(QSize size)
{
    QPixmap pixmap(size);
    // A new pixmap's contents are undefined until filled; transparent keeps the corners outside
    // the plate clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Width and height scale separately: 64 by 64 gives about 0.72 across and 0.58 down, so other
    // proportions stretch the picture.
    p.scale(size.width() / 89.0, size.height() / 111.0);

    // Rounded plate.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x5f));
    p.drawRoundedRect(QRectF(2, 2, 85, 107), 12, 12);

    // Mast.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(44.5, 44), QPointF(44.5, 96));
    p.drawLine(QPointF(44.5, 96), QPointF(30, 100));
    p.drawLine(QPointF(44.5, 96), QPointF(59, 100));
    p.setBrush(QColor(0xff, 0xc0, 0x20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(44.5, 40), 6, 6);

    // Waves on both sides.
    p.setBrush(Qt::NoBrush);
    // Radii 16, 24 and 32 with alpha 205, 155 and 105: the waves fade outwards.
    for (int i = 1; i <= 3; ++i) {
        const qreal r = 8.0 + 8.0 * i;
        p.setPen(QPen(QColor(0xff, 0xc0, 0x20, 255 - 50 * i), 3, Qt::SolidLine, Qt::RoundCap));
        const QRectF box(44.5 - r, 40 - r, 2 * r, 2 * r);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock:
        // here -40 to 40 degrees, below 140 to 220.
        p.drawArc(box, -40 * 16, 80 * 16);
        p.drawArc(box, 140 * 16, 80 * 16);
    }
    return pixmap;
}

QPixmap DrawDipSwitch(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size.width() / 238.0, size.height() / 200.0);

    // Slot i starts at 19 + 25 * i, so the eighth spans 194 to 209, inside the body's 11 to 217.
    const qreal left = 19, top = 70, pitch = 25, slotW = 15, slotH = 50;

    // Switch body.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    p.setBrush(QColor(0xc8, 0x1e, 0x1e));
    p.drawRoundedRect(QRectF(left - 8, top - 22, 8 * pitch + 6, slotH + 44), 4, 4);

    QFont small = p.font();
    small.setPixelSize(10);
    small.setBold(true);
    p.setFont(small);
    p.setPen(Qt::white);
    p.drawText(QRectF(left - 8, top - 20, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" ON"));

    // Which positions are set in the drawing: the control address and the repeater number are examples.
    const bool on[8] = {true, false, true, false, false, false, false, true};
    for (int i = 0; i < 8; ++i) {
        const qreal x = left + i * pitch;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x, top, slotW, slotH));
        p.setBrush(QColor(0x30, 0x30, 0x30));
        // A lever fills half the slot less a margin of 2: y 72 to 95 when on, 95 to 118 when off.
        p.drawRect(QRectF(x + 2, on[i] ? top + 2 : top + slotH / 2, slotW - 4, slotH / 2 - 2));
        p.setPen(Qt::white);
        p.drawText(QRectF(x - 4, top + slotH + 4, slotW + 8, 14), Qt::AlignCenter, QString::number(i + 1));
    }

    // Positions 1 to 3, the control group, outlined in red.
    p.setPen(QPen(QColor(0xe0, 0x00, 0x00), 3));
    // Without this the last lever's dark brush would fill the frame and hide the three slots.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(left - 4, top - 4, 2 * pitch + slotW + 8, slotH + 24));

    // Markings under the switch.
    QFont label = p.font();
    label.setPixelSize(11);
    // The copied font is still bold from the numbers.
    label.setBold(false);
    p.setFont(label);
    p.setPen(Qt::black);
    const char *letters[3] = {"C", "B", "A"};
    const char *digits[4] = {"4", "3", "2", "1"};
    const qreal markTop = top + slotH + 30;
    for (int i = 0; i < 3; ++i)
        p.drawText(QRectF(left + i * pitch - 4, markTop, slotW + 8, 14), Qt::AlignCenter, QLatin1String(letters[i]));
    p.drawText(QRectF(left + 3 * pitch - 8, markTop, slotW + 16, 14), Qt::AlignCenter, QStringLiteral("-6dB"));
    for (int i = 0; i < 4; ++i)
        p.drawText(QRectF(left + (4 + i) * pitch - 4, markTop, slotW + 8, 14), Qt::AlignCenter,
                   QLatin1String(digits[i]));
    p.drawText(QRectF(left - 8, markTop + 16, 3 * pitch, 14), Qt::AlignCenter, QStringLiteral("Control"));
    p.drawText(QRectF(left + 4 * pitch - 4, markTop + 16, 4 * pitch, 14), Qt::AlignCenter,
               QStringLiteral("Repeater #"));
    // Bracket lines tying the names to their groups.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(left, markTop + 15), QPointF(left + 2 * pitch + slotW, markTop + 15));
    p.drawLine(QPointF(left + 4 * pitch, markTop + 15), QPointF(left + 7 * pitch + slotW, markTop + 15));

    QFont title = p.font();
    title.setPixelSize(13);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(0, 10, 238, 20), Qt::AlignCenter, QStringLiteral("DIP switch"));
    return pixmap;
}

} // namespace tavik
