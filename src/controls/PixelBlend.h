#pragma once

#include <QtGlobal>

namespace tavik {

// The painter's arithmetic on premultiplied 32-bit pixels, for the controls
// that write pixels themselves.

// Each of the four 8-bit channels of x times a / 255, rounded.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// A colour at a coverage (0 to 255) over a pixel.
inline quint32 over(quint32 colour, quint32 coverage, quint32 pixel)
{
    const quint32 scaled = byteMul(colour, coverage);
    return scaled + byteMul(pixel, 255 - (scaled >> 24));
}

} // namespace tavik
