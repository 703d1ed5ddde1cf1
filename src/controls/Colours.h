#pragma once

#include <QColor>

class QWidget;

namespace tavik {

// &HBBGGRR to a colour; the window-background marker gives the palette's window colour.
QColor toQColor(quint32 bgr);

// Fills the widget's background with the colour (a label on green, say).
void setBackgroundColour(QWidget *widget, quint32 bgr);

} // namespace tavik
