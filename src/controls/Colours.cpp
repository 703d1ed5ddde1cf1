/*
 * Unpacks colour numbers into QColor and lays them under widgets through the palette's Window
 * role.
 */
#include "controls/Colours.h"

#include "common/Basic.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace tavik {

QColor toQColor(quint32 bgr)
{
    if (bgr == Colour::WindowBackground)
        return QGuiApplication::palette().color(QPalette::Window);
    // Red is the low byte, so 0x0080FF becomes red 255, green 128, blue 0.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void setBackgroundColour(QWidget *widget, quint32 bgr)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, toQColor(bgr));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

} // namespace tavik
