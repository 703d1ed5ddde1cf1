#pragma once

#include <QWidget>

namespace tavik {

// A filled circular indicator. Its colour is also given to screen readers as
// the accessible description ("red", "green" ...).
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

private:
    quint32 m_fill;
};

QString colourName(quint32 bgr);

} // namespace tavik
