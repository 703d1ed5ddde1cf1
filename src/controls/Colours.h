#pragma once

#include <QColor>

namespace tavik {

// &HBBGGRR to a colour; the window-background marker gives the palette's window colour.
QColor toQColor(quint32 bgr);

} // namespace tavik
