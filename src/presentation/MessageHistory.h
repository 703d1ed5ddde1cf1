#pragma once

// Every message the status line showed, with its time, newest last: the
// status line has room for one line, the technician may need them all.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace tavik {

class MessageHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype Limit = 1000;

    struct Entry
    {
        QDateTime time;
        QString text;
    };

    explicit MessageHistory(QObject *parent = nullptr);

    // An empty text clears the status line; it is not kept.
    void add(const QDateTime &time, const QString &text);
    const QList<Entry> &entries() const { return m_entries; }
    // One line a message, "HH:mm:ss  text".
    static QString lineOf(const Entry &entry);
    QString text() const;

Q_SIGNALS:
    void added(const tavik::MessageHistory::Entry &entry);

private:
    QList<Entry> m_entries;
};

} // namespace tavik
