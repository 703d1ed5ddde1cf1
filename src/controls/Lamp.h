#pragma once

#include <QHash>
#include <QPixmap>
#include <QWidget>

namespace tavik {

// A filled circular indicator. Its colour is also given to screen readers as
// the accessible description ("red", "green" ...).
// A lamp blinks several times a second while traffic runs. It paints its whole
// rectangle, the parent's background behind the circle included (kept from the
// first paint), so a blink repaints the lamp alone and not the frame it sits in.
// Each colour's face (background and circle) is drawn once and then copied:
// a blink costs one copy of a few hundred pixels. A colour set and set back
// before the event loop comes round again (the tick that turns the Message lamp
// white, then the burst of traffic that the same pass reads) is not drawn: the
// window is not updated for a lamp that looks as it did.
class Lamp : public QWidget
{
    Q_OBJECT

public:
    explicit Lamp(QWidget *parent = nullptr);

    // &HBBGGRR
    void setFillColor(quint32 bgr);
    quint32 FillColor() const { return m_fill; }

    QSize sizeHint() const override { return {17, 17}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const QPixmap &background();
    const QPixmap &face();
    void settle();

    quint32 m_fill;
    quint32 m_drawn;         // what the screen shows, or will once the asked update is painted
    bool m_settling = false; // a look at the colour is on its way
    QPixmap m_background;
    QSize m_backgroundParentSize;    // the parent's size the background was taken at
    QHash<quint32, QPixmap> m_faces; // by fill colour, over the current background
};

QString colourName(quint32 bgr);

} // namespace tavik
