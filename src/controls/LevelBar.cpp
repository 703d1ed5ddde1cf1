/*
 * Paints a level as a bar entirely by itself, using QProgressBar for its value and text rather
 * than its drawing. The setters store their value and ask for a repaint; paintEvent() then works
 * from those fields in layers: black ground, bar, frame, caption.
 */
#include "controls/LevelBar.h"

#include "controls/Colours.h"

#include <QLinearGradient>
#include <QPainter>

namespace tavik {

LevelBar::LevelBar(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LevelBar::setLevel(int level)
{
    m_level = level;
    // QProgressBar ignores a value outside its range, so a level of 130 goes in as 100 instead of
    // leaving the old value standing.
    setValue(qBound(0, level, 100));
    update();
}

void LevelBar::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void LevelBar::setBarColour(quint32 bgr)
{
    m_barColour = bgr;
    update();
}

void LevelBar::setSecondColour(quint32 bgr)
{
    m_secondColour = bgr;
    update();
}

// Hides QWidget::setStyle(): on a LevelBar the name takes these drawing settings, not a QStyle.
void LevelBar::setStyle(const Style &style)
{
    m_style = style;
    update();
}

void LevelBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect all = rect();
    // The widget is marked opaque, so this must cover every pixel.
    p.fillRect(all, Qt::black);

    const int margin = 2;
    const QRect track = all.adjusted(margin, margin, -margin, -margin);
    const int filled = track.width() * qBound(0, m_level, 100) / 100;
    const QColor bar = toQColor(m_barColour);

    if (filled > 0) {
        QRect fill(track.left(), track.top(), filled, track.height());
        QBrush brush(bar);
        if (m_style.gradient) {
            // Spans the whole track, not the filled part, so a given spot keeps its shade as the
            // level moves.
            QLinearGradient g(track.topLeft(), track.topRight());
            g.setColorAt(m_style.reverseGradient ? 1 : 0, bar.darker(160));
            g.setColorAt(m_style.reverseGradient ? 0 : 1, bar);
            brush = QBrush(g);
        }
        if (m_style.segmented) {
            const int segment = qMax(3, track.height() / 2);
            const int gap = 1;
            // A fill 30 wide with segments of 6 gets four whole ones and a last one of 2.
            for (int x = fill.left(); x <= fill.right(); x += segment + gap) {
                const int w = qMin(segment, fill.right() - x + 1);
                p.fillRect(QRect(x, fill.top(), w, fill.height()), brush);
            }
        } else {
            p.fillRect(fill, brush);
        }
    }

    if (m_style.borderStyle) {
        p.setPen(QPen(toQColor(m_secondColour), 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel past the rectangle's width and height, hence the -1.
        p.drawRect(all.adjusted(0, 0, -1, -1));
    }

    if (m_style.captionMode && !m_caption.isEmpty()) {
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(qMax(8, track.height() - 2));
        p.setFont(f);
        const int room = all.width() * qBound(10, m_style.captionWidthPercent, 100) / 100;
        const QString shown = p.fontMetrics().elidedText(m_caption, Qt::ElideRight, room);
        // A dark halo keeps white text legible on yellow and green bars.
        p.setPen(QColor(0, 0, 0, 200));
        for (const QPoint &d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            p.drawText(all.translated(d), Qt::AlignCenter, shown);
        p.setPen(Qt::white);
        p.drawText(all, Qt::AlignCenter, shown);
    }
}

} // namespace tavik
