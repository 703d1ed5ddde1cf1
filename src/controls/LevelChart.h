#pragma once

#include <QColor>
#include <QList>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

namespace tavik {

// Levels over time, drawn by the widget itself: coloured bands across the level
// axis, lines through timed levels (x: ms since the epoch, y: the level), a time
// axis in local time, a level axis, a title and a legend. What lies outside the
// two ranges is cut off at the plot's edges. All but the lines is kept as drawn,
// so new points cost the lines alone. Screen readers read its accessible name
// and the description its owner sets.
class LevelChart : public QWidget
{
    Q_OBJECT

public:
    struct Band
    {
        double from = 0;
        double to = 0;
        QColor colour;
        QString name;
    };

    explicit LevelChart(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // The level axis: its range, a labelled grid line every step from the bottom, its caption.
    void setLevelAxis(double bottom, double top, double step, const QString &caption);
    void setBands(const QList<Band> &bands);
    // The time axis: its range in ms since the epoch, the format of its labels
    // (as QDateTime::toString takes it) and its caption.
    void setTimeAxis(qint64 fromMs, qint64 toMs, const QString &format);
    void setTimeCaption(const QString &caption);
    qint64 timeFrom() const { return m_fromMs; }
    qint64 timeTo() const { return m_toMs; }
    QString timeFormat() const { return m_timeFormat; }

    // A line, drawn over the bands and the lines added before it; returns its number.
    int addLine(const QString &name, const QPen &pen);
    void setPoints(int line, const QList<QPointF> &points);
    // A mark on every point (a line of one point is always marked).
    void setMarksVisible(int line, bool visible);
    QList<QPointF> points(int line) const;
    bool marksVisible(int line) const;
    int lineOf(const QString &name) const; // -1 when there is none
    // The legend's entries: every band, then every line that has points.
    QStringList legend() const;

    // Where the plot lies, and where a point (time, level) is drawn in it.
    QRectF plotArea() const;
    QPointF position(const QPointF &point) const;
    // The times that carry a label on the time axis, at the widget's size.
    QList<qint64> timeTicks() const;

    QSize sizeHint() const override { return {480, 300}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Line
    {
        QString name;
        QPen pen;
        QList<QPointF> points;
        bool marks = false;
    };
    struct Layout
    {
        QRectF plot;
        QRectF title;
        QRectF timeLabels;
        QRectF timeCaption;
        QRectF levelCaption;
        QList<double> levels; // those with a label and a grid line
        QList<qint64> ticks;
        QList<QRectF> legend; // one per entry of legend()
    };
    const Layout &layout() const;
    void relayout();
    // Everything but the lines.
    void drawGround(QPainter &p) const;
    QList<qint64> ticksFor(double plotWidth) const;

    QString m_title;
    double m_bottom = 0;
    double m_top = 1;
    double m_step = 1;
    QString m_levelCaption;
    QList<Band> m_bands;
    qint64 m_fromMs = 0;
    qint64 m_toMs = 1;
    QString m_timeFormat = QStringLiteral("HH:mm:ss");
    QString m_timeCaption;
    QList<Line> m_lines;
    mutable std::optional<Layout> m_layout;
    QPixmap m_ground; // what drawGround drew, at the widget's size
};

} // namespace tavik
