#pragma once

#include <QPixmap>
#include <QSize>

namespace tavik {

// The tool's logo: a repeater mast sending radio waves.
QPixmap DrawLogo(QSize size);
// The repeater's eight-position DIP switch: 1-3 Control C, B, A (outlined in
// red), 4 -6dB, 5-8 Repeater # 4, 3, 2, 1.
QPixmap DrawDipSwitch(QSize size);

} // namespace tavik
