#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

namespace tavik {

inline const QString TrafficLogFileName = QStringLiteral("RepeaterLog.txt");

// The local date and time as the log writes it: the short date and the long
// time of the locale (without a time zone name).
QString LogTimeText(const QDateTime &moment, const QLocale &locale = QLocale());
// The same, the locale's formats worked out once.
class LogTimeFormat
{
public:
    explicit LogTimeFormat(const QLocale &locale);
    QString text(const QDateTime &moment) const;

private:
    QLocale m_locale;
    QString m_date;
    QString m_time;
    mutable QDate m_lastDate;
    mutable QString m_lastDateText;
};

// The status line's piece about the log: "Logging to RepeaterLog.txt" with
// the whole path in the tooltip, or "Not logging" and how to turn it on.
struct LoggingText
{
    QString text;
    QString toolTip;
};
LoggingText LoggingStatus(bool logging, const QString &logPath);

// Appends one record per line to the traffic log: a double quote, the text, a
// double quote, CR LF. The file is opened and closed for every write, so it
// can be copied or deleted between lines; a deleted file is made again.
class TrafficLog
{
public:
    explicit TrafficLog(QString path);

    // False when the record could not be written (read-only folder, locked file).
    bool AppendLogLine(QByteArrayView text);
    // The records of several lines in one write, in order; the same bytes as
    // appending them one by one.
    bool AppendLogLines(const QList<QByteArray> &texts);
    // Records made by AppendLogRecord, in one write.
    bool AppendLogRecords(const QByteArray &records) { return records.isEmpty() || appendRecords(records); }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

private:
    bool appendRecords(const QByteArray &records);

    QString m_path;
    QByteArray m_nativePath;
    QString m_error;
};

// The log text of a cut line: time stamp, ":", then the line; a line holding
// "t=" loses its last two characters.
QByteArray LogText(const QString &timeText, QByteArrayView line);
// The same, the time stamp given in the system's 8-bit encoding.
QByteArray LogTextAfter(QByteArrayView localTimeText, QByteArrayView line);
// Appends the record of that text to `records`, as the log writes it: for a
// burst of lines, one buffer for the one write, without a text of each line.
void AppendLogRecord(QByteArray &records, QByteArrayView localTimeText, QByteArrayView line);

} // namespace tavik
