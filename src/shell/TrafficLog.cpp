/*
 * Formats log lines and appends them to a text file as quoted records ending in CR LF. LogTimeText
 * and LogText build a line's text; AppendLogLine and AppendLogLines wrap texts into records and
 * pass them to appendRecords, which opens, writes and closes the file. Nothing stays open between
 * calls, and a failure returns false with its reason in m_error.
 */
#include "TrafficLog.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif
#include <QRegularExpression>

namespace tavik {

QString LogTimeText(const QDateTime &moment, const QLocale &locale)
{
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // A long time format can end in the time zone's letters, and a QTime has no zone to print:
    // "HH:mm:ss t" becomes "HH:mm:ss". The word boundaries limit the match to t's standing alone.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    timeFormat.remove(zone);
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(moment.time(), timeFormat.trimmed());
}

QByteArray LogText(const QString &timeText, QByteArrayView line)
{
    QByteArray text = timeText.toLocal8Bit();
    text.append(':');
    // A line with "t=" anywhere in it goes in without its last two bytes, so 10 bytes give 8.
    if (line.contains(QByteArrayView("t=")))
        text.append(line.first(qMax<qsizetype>(0, line.size() - 2)));
    else
        text.append(line);
    return text;
}

TrafficLog::TrafficLog(QString path)
    : m_path(std::move(path))
    , m_nativePath(QFile::encodeName(m_path))
{
}

namespace {
void appendRecord(QByteArray &to, QByteArrayView text)
{
    to.append('"').append(text).append('"').append("\r\n", 2);
}
} // namespace

bool TrafficLog::AppendLogLine(QByteArrayView text)
{
    QByteArray record;
    // The 4 extra bytes are the two quotes and CR LF: a text of 3 bytes makes a record of 7.
    record.reserve(text.size() + 4);
    appendRecord(record, text);
    return appendRecords(record);
}

bool TrafficLog::AppendLogLines(const QList<QByteArray> &texts)
{
    if (texts.isEmpty())
        return true;
    qsizetype size = 0;
    for (const QByteArray &text : texts)
        size += text.size() + 4;
    QByteArray records;
    records.reserve(size);
    for (const QByteArray &text : texts)
        appendRecord(records, text);
    // The whole list goes out with one open and one close.
    return appendRecords(records);
}

bool TrafficLog::appendRecords(const QByteArray &record)
{
#ifdef Q_OS_UNIX
    // Opened and closed for every write; the plain system calls keep that cheap.
    const int fd = ::open(m_nativePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // write() may take only part of the data. If 60 of 100 bytes went out, the next round sends
    // the 40 from offset 60.
    qsizetype done = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd, record.constData() + done, size_t(record.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The text is fetched before close(), which may change errno.
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += n;
    }
    // Some file systems report a failed write only at close, so this counts as a failure too.
    if (::close(fd) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
#else
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = file.errorString();
        return false;
    }
    const bool written = file.write(record) == record.size();
    if (!written)
        m_error = file.errorString();
    file.close();
    return written;
#endif
}

} // namespace tavik
