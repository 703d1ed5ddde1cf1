#pragma once

#include <QPolygonF>
#include <QRgb>

class QImage;

namespace tavik {

// Draws a smoothed line one pixel wide through the points (in the image's
// pixels) straight into an image of premultiplied 32-bit pixels, as the
// painter draws a one-pixel pen with antialiasing: each step along the line's
// longer axis inks the two pixels across it, shared by where the line passes.
// The painter draws such a line span by span through its blending, some ten
// microseconds for a sparkline of sixty points; this is a fraction of that.
// False (nothing drawn) for an image of another format.
bool drawThinLine(QImage &image, const QPolygonF &points, QRgb colour);

} // namespace tavik
