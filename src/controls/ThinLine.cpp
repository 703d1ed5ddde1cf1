#include "controls/ThinLine.h"

#include "controls/PixelBlend.h"

#include <QImage>

#include <cmath>

namespace tavik {

namespace {

struct Canvas
{
    uchar *bits;
    qsizetype bytesPerLine;
    int width, height;
    QRgb colour; // premultiplied

    // The colour over the pixel at coverage a (0 to 255).
    void plot(int x, int y, quint32 a) const
    {
        if (unsigned(x) >= unsigned(width) || unsigned(y) >= unsigned(height) || a == 0)
            return;
        auto *pixel = reinterpret_cast<QRgb *>(bits + y * bytesPerLine) + x;
        *pixel = over(colour, a, *pixel);
    }

    // From a to b, at the pixel centres the longer axis passes from a up to b
    // (b's own when last): the next segment starts where this one ends.
    void segment(QPointF a, QPointF b, bool last) const
    {
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const bool flat = std::abs(dx) >= std::abs(dy);
        const double from = flat ? a.x() : a.y();
        const double to = flat ? b.x() : b.y();
        const double length = to - from;
        if (length == 0)
            return;
        const int extent = flat ? width : height;
        const double slope = (flat ? dy : dx) / length;
        // The centres i + 0.5 from `from` towards `to`, `to` itself only when last,
        // and within the image.
        const int step = length > 0 ? 1 : -1;
        int i = int(length > 0 ? std::ceil(from - 0.5) : std::floor(from - 0.5));
        int end = int(length > 0 ? (last ? std::floor(to - 0.5) : std::ceil(to - 0.5) - 1)
                                 : (last ? std::ceil(to - 0.5) : std::floor(to - 0.5) + 1));
        // Where the line crosses the other axis at each centre, less half a
        // pixel, in 1/65536 of a pixel.
        const double across = (flat ? a.y() : a.x()) + (i + 0.5 - from) * slope - 0.5;
        qint64 position = std::llround(across * 65536);
        const qint64 increment = std::llround(slope * step * 65536);
        if (step > 0) {
            if (i < 0) {
                position += increment * -qint64(i);
                i = 0;
            }
            end = qMin(end, extent - 1);
        } else {
            if (i > extent - 1) {
                position += increment * qint64(i - (extent - 1));
                i = extent - 1;
            }
            end = qMax(end, 0);
        }
        for (; step > 0 ? i <= end : i >= end; i += step, position += increment) {
            const int j = int(position >> 16);
            const quint32 share = quint32((position >> 8) & 0xff);
            if (flat) {
                plot(i, j, 255 - share);
                plot(i, j + 1, share);
            } else {
                plot(j, i, 255 - share);
                plot(j + 1, i, share);
            }
        }
    }
};

} // namespace

bool drawThinLine(QImage &image, const QPolygonF &points, QRgb colour)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return false;
    const Canvas canvas{image.bits(), image.bytesPerLine(), image.width(), image.height(), qPremultiply(colour)};
    for (qsizetype k = 1; k < points.size(); ++k) {
        const QPointF a = points.at(k - 1);
        const QPointF b = points.at(k);
        // Far outside, or not a number: nothing a sparkline draws.
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()) ||
            std::abs(a.x()) > 1e6 || std::abs(a.y()) > 1e6 || std::abs(b.x()) > 1e6 || std::abs(b.y()) > 1e6)
            continue;
        canvas.segment(a, b, k == points.size() - 1);
    }
    return true;
}

} // namespace tavik
