#include "TrafficLog.h"

#include <QFile>
#include <QRegularExpression>

namespace tavik {

QString LogTimeText(const QDateTime &moment, const QLocale &locale)
{
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    timeFormat.remove(zone);
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(moment.time(), timeFormat.trimmed());
}

QByteArray LogText(const QString &timeText, QByteArrayView line)
{
    QByteArray text = timeText.toLocal8Bit();
    text.append(':');
    if (line.contains(QByteArrayView("t=")))
        text.append(line.first(qMax<qsizetype>(0, line.size() - 2)));
    else
        text.append(line);
    return text;
}

TrafficLog::TrafficLog(QString path)
    : m_path(std::move(path))
{
}

bool TrafficLog::AppendLogLine(QByteArrayView text)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_error = file.errorString();
        return false;
    }
    QByteArray record;
    record.reserve(text.size() + 4);
    record.append('"').append(text).append('"').append("\r\n", 2);
    const bool written = file.write(record) == record.size() && file.flush();
    if (!written)
        m_error = file.errorString();
    file.close();
    return written;
}

} // namespace tavik
