/*
 * Keeps the full string in m_full and hands QLabel only what fits on one line. setFullText() and
 * each resize both end in elide(), which works from m_full again, so a widened label regains its
 * lost characters. Text set through QLabel::setText() directly would be overwritten at the next
 * resize.
 */
#include "controls/ElidedLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tavik {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ElidedLabel::setFullText(const QString &text)
{
    // An empty text goes through even when unchanged, since m_full starts out empty.
    if (text == m_full && !text.isEmpty())
        return;
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const
{
    // Measured from the full text: the cut one would never ask for the room it lacks.
    return QSize(fontMetrics().horizontalAdvance(m_full) + 4, QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // "..." rather than the one-character ellipsis: it reads in every font.
    const QFontMetrics fm = fontMetrics();
    const int room = qMax(0, contentsRect().width() - 2);
    const QString oneLine = QString(m_full).replace(QLatin1Char('\n'), QStringLiteral("; "));
    m_elided = fm.horizontalAdvance(oneLine) > room;
    if (!m_elided) {
        QLabel::setText(oneLine);
        return;
    }
    const QString dots = QStringLiteral("...");
    // Room for the dots is set aside first: with 100 pixels and dots of 9, the text gets 91.
    QString shown =
        fm.elidedText(oneLine, Qt::ElideRight, qMax(0, room - fm.horizontalAdvance(dots)), Qt::TextSingleLine);
    if (shown.endsWith(QChar(0x2026)))
        shown.chop(1);
    QLabel::setText(shown + dots);
}

void ElidedLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void ElidedLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace tavik
