#pragma once

// The repeater's last answer, shown inside the frames where the technician
// works (discovery, delete, extended mode); read by screen readers by name.

#include <QList>
#include <QObject>
#include <QRect>

class QLabel;
class QWidget;

namespace tavik {

class ReplyLabels : public QObject
{
    Q_OBJECT

public:
    struct Place
    {
        QWidget *frame;
        const char *name; // the label's object name
        QRect where;
    };
    ReplyLabels(const QList<Place> &places, QObject *parent = nullptr);

    // "Last reply 12:45:10: ID 0A" in every label.
    void show(const QString &text);

private:
    QList<QLabel *> m_labels;
};

} // namespace tavik
