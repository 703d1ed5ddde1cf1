/*
 * Turns received lines into time-stamped, quoted records and appends them to the log file.
 * LogTimeFormat gives the stamp, and keptOfLine decides how much of the line follows it. From
 * there a caller either makes a text with LogTextAfter and lets TrafficLog add the quotes, or
 * gathers finished records in a buffer with AppendLogRecord. Both ways end in appendRecords, which
 * tries to write its whole buffer or put the file back to its earlier length.
 */
#include "files/TrafficLog.h"

#include <QDir>
#include <QFileInfo>

#include "common/FileAccess.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <QRegularExpression>

namespace tavik {

namespace {
const QString NotRegularFile = QStringLiteral("it is not a regular file (a pipe or a device is in its place)");
}

LogTimeFormat::LogTimeFormat(const QLocale &locale)
    : m_locale(locale)
    , m_date(locale.dateFormat(QLocale::ShortFormat))
    , m_time(locale.timeFormat(QLocale::LongFormat))
{
    // The word boundaries limit the match to a "t" run standing alone: "HH:mm:ss t" becomes
    // "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    m_time.remove(zone);
    m_time = m_time.trimmed();
    // The short date of the locale, with the year in four digits.
    static const QRegularExpression year(QStringLiteral("y+"));
    // A run of any length is replaced, so "dd.MM.yy" and "dd.MM.yyyy" both give "dd.MM.yyyy".
    m_date.replace(year, QStringLiteral("yyyy"));
}

QString LogTimeFormat::text(const QDateTime &moment) const
{
    // The date's text is made once a day: the locale reads its format afresh at every call.
    const QDate date = moment.date();
    // This const method writes the mutable cache, so one object must not be used by two threads at
    // once.
    if (date != m_lastDate) {
        m_lastDate = date;
        m_lastDateText = m_locale.toString(date, m_date);
    }
    return m_lastDateText + QLatin1Char(' ') + m_locale.toString(moment.time(), m_time);
}

QString LogTimeText(const QDateTime &moment, const QLocale &locale)
{
    return LogTimeFormat(locale).text(moment);
}

QByteArray LogText(const QString &timeText, QByteArrayView line)
{
    return LogTextAfter(timeText.toLocal8Bit(), line);
}

namespace {
// What of a line the log keeps.
QByteArrayView keptOfLine(QByteArrayView line)
{
    // The last two characters are cut without a look at them: "t=21" with CR LF leaves "t=21", but
    // without a line end it would leave "t=". The result is a view into the caller's bytes.
    return line.contains(QByteArrayView("t=")) ? line.first(qMax<qsizetype>(0, line.size() - 2)) : line;
}
} // namespace

QByteArray LogTextAfter(QByteArrayView localTimeText, QByteArrayView line)
{
    const QByteArrayView kept = keptOfLine(line);
    QByteArray text;
    text.reserve(localTimeText.size() + 1 + kept.size());
    text.append(localTimeText).append(':').append(kept);
    return text;
}

void AppendLogRecord(QByteArray &records, QByteArrayView localTimeText, QByteArrayView line)
{
    // The explicit length 3 covers the closing quote, CR and LF.
    records.append('"').append(localTimeText).append(':').append(keptOfLine(line)).append("\"\r\n", 3);
}

// The native path is encoded from m_path because the parameter has been moved from by then; this
// relies on m_path being declared first.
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
    // Four bytes more than the text: two quotes, CR and LF.
    record.reserve(text.size() + 4);
    appendRecord(record, text);
    return appendRecords(record);
}

bool TrafficLog::AppendLogLines(const QList<QByteArray> &texts)
{
    // With nothing to write the file is not even opened, so none is created.
    if (texts.isEmpty())
        return true;
    qsizetype size = 0;
    for (const QByteArray &text : texts)
        size += text.size() + 4;
    QByteArray records;
    records.reserve(size);
    for (const QByteArray &text : texts)
        appendRecord(records, text);
    return appendRecords(records);
}

// m_error is set on failure and not cleared on success, so it describes this call only after
// false.
bool TrafficLog::appendRecords(const QByteArray &record)
{
#ifdef Q_OS_UNIX
    // Opened and closed for every write; the plain system calls keep that cheap.
    // Non-blocking, so a pipe put in the log's place is refused instead of
    // waited on; only a regular file is written.
    const int fd = ::open(m_nativePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        // ENXIO: a FIFO that nobody reads.
        m_error = errno == ENXIO ? NotRegularFile : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info = {};
    // Checked on the open descriptor, so the file tested is the file written. Its st_size, taken
    // before the first write, is the length a failed write is cut back to.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        m_error = NotRegularFile;
        return false;
    }
    qsizetype done = 0;
    // A write may take part of the buffer: if 60 of 100 bytes go out, the next call starts at byte
    // 60 with 40 left.
    while (done < record.size()) {
        const ssize_t n = ::write(fd, record.constData() + done, size_t(record.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Read before ftruncate and close, which may change errno; a write of 0 bytes sets
            // none, so it is reported as a full disk.
            m_error = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            // A torn record would glue the next one to it: cut the file back.
            if (done > 0 && ::ftruncate(fd, info.st_size) != 0)
                m_error += QStringLiteral(" (the file keeps a partial record)");
            ::close(fd);
            return false;
        }
        done += n;
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
#else
    if (!isRegularOrMissing(m_path)) {
        m_error = NotRegularFile;
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    const bool written = file.write(record) == record.size() && file.flush();
    if (!written) {
        // The error text is taken before resize, which may replace it.
        m_error = file.errorString();
        file.resize(before);
    }
    file.close();
    return written;
#endif
}

// Reflects the switch alone; whether the last write succeeded is not considered.
LoggingText LoggingStatus(bool logging, const QString &logPath)
{
    const QString path = QDir::toNativeSeparators(logPath);
    if (logging)
        return {QStringLiteral("Logging to %1").arg(QFileInfo(logPath).fileName()), path};
    return {QStringLiteral("Not logging"),
            QStringLiteral("The traffic is not logged: \"Settings...\" turns the log on")};
}

} // namespace tavik
