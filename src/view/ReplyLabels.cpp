/*
 * Puts one selectable, wrapping label into each given frame and writes every reply to all of them,
 * tooltip and accessible name included.
 */
#include "view/ReplyLabels.h"

#include <QLabel>

namespace tavik {

ReplyLabels::ReplyLabels(const QList<Place> &places, QObject *parent)
    : QObject(parent)
{
    for (const Place &p : places) {
        // The frame owns its label; m_labels only points to it, so the frames must outlive the
        // last show().
        auto *label = new QLabel(p.frame);
        label->setObjectName(QLatin1String(p.name));
        label->setGeometry(p.where);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAccessibleName(QStringLiteral("Last reply: none yet"));
        m_labels << label;
    }
}

void ReplyLabels::show(const QString &text)
{
    for (QLabel *label : std::as_const(m_labels)) {
        label->setText(text);
        label->setToolTip(text);
        label->setAccessibleName(text);
    }
}

} // namespace tavik
