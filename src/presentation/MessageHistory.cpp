/*
 * Keeps the last 1000 non-empty messages with their times, announces each as it is added, and
 * gives them back as text.
 */
#include "presentation/MessageHistory.h"

namespace tavik {

MessageHistory::MessageHistory(QObject *parent)
    : QObject(parent)
{
}

void MessageHistory::add(const QDateTime &time, const QString &text)
{
    if (text.isEmpty())
        return;
    m_entries.append({time, text});
    // The oldest go first, so the entry just added is still the last one when it is announced.
    if (m_entries.size() > Limit)
        m_entries.remove(0, m_entries.size() - Limit);
    Q_EMIT added(m_entries.last());
}

QString MessageHistory::lineOf(const Entry &entry)
{
    return entry.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") +
           QString(entry.text).replace(QLatin1Char('\n'), QStringLiteral("; "));
}

QString MessageHistory::text() const
{
    QStringList lines;
    for (const Entry &e : m_entries)
        lines << lineOf(e);
    return lines.join(QLatin1Char('\n'));
}

} // namespace tavik
