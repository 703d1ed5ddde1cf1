#include "controls/LineSlot.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>

namespace tavik {

LineSlot::LineSlot(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Its own ground under the label: a new text repaints the slot and the
    // label, not every widget behind them up to the window.
    setAutoFillBackground(true);
}

LineSlot *LineSlot::hold(QLabel *label)
{
    QWidget *parent = label->parentWidget();
    auto *slot = new LineSlot(parent);
    slot->setObjectName(label->objectName() + QStringLiteral("Slot"));
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(label, slot);
    const bool hidden = label->isHidden() && label->testAttribute(Qt::WA_WState_ExplicitShowHide);
    label->setParent(slot);
    label->move(0, 0);
    slot->m_label = label;
    label->installEventFilter(slot);
    slot->measure();
    if (!hidden)
        label->show();
    if (parent && parent->isVisible())
        slot->show();
    return slot;
}

QSize LineSlot::sizeHint() const
{
    // Not the text's width: the slot would have to be laid out again at each text.
    return QSize(m_label ? m_label->fontMetrics().averageCharWidth() * 40 : 0, m_height);
}

QSize LineSlot::minimumSizeHint() const
{
    return QSize(0, m_height);
}

bool LineSlot::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a label being destroyed still sends events, and is no
    // longer a label to compare with.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        if (watched == m_label)
            measure();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void LineSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_label)
        m_label->setGeometry(rect());
}

void LineSlot::measure()
{
    if (!m_label)
        return;
    // The height of one line of the label's font, with its margins and frame.
    const QMargins margins = m_label->contentsMargins();
    const int height = m_label->fontMetrics().height() + 2 * m_label->margin() + margins.top() + margins.bottom();
    if (height == m_height)
        return;
    m_height = height;
    updateGeometry();
}

} // namespace tavik
