#pragma once

// Reading a recorded session back: the tool's own traffic log (one quoted
// record per received line, with the local date and time in any locale's
// short form) or a plain capture of the lines as the repeater sends them.
// The reader takes the file in pieces of any size and hands back whole
// lines, as the line assembler delivered them, with their recorded times.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QLocale>

#include <memory>
#include <optional>
#include <utility>

namespace tavik {

class LineAssembler;

class RecordedLog
{
public:
    enum class Kind { Unknown, TrafficLog, Capture };

    struct Record
    {
        QByteArray line;  // with CR LF, as it was received
        QDateTime time;   // the second it was logged; invalid in a capture
        qint64 bytes = 0; // what it took in the file
    };

    // Tells the kind from the start of a file (a few kilobytes are enough):
    // a traffic log starts with a quoted record, a capture with text lines.
    static Kind detect(QByteArrayView head);

    // locale: whose date order (day or month first) settles a date such as
    // 3/4/11 when the file itself does not.
    explicit RecordedLog(Kind kind, const QLocale &locale = QLocale());
    ~RecordedLog();

    Kind kind() const { return m_kind; }
    // Adds the records the bytes complete, in order; the rest waits. A line
    // may end in LF, CR LF or a CR alone.
    void append(QByteArrayView bytes, QList<Record> &records);
    // Reads the dates of a piece of the file (from its start on) for one that
    // tells the order of day and month (a day above 12, a four-digit year
    // first, a dot); true once the order is settled. Called before the first
    // record is dated, so 3/1 to 3/12 are not read as January to December.
    bool settleDateOrder(QByteArrayView bytes);
    bool dateOrderSettled() const { return m_dateOrder != 0; }
    // The end of the file: a record left open is counted as truncated.
    void finish(QList<Record> &records);

    // What did not read as a record (garbage between records, a broken
    // record), and whether the last one was cut off.
    int damagedLines() const { return m_damaged; }
    bool truncatedAtEnd() const { return m_truncated; }

private:
    // A received line is at most 32767 bytes; with the record's time stamp and
    // quotes a physical line of a log is a little longer. Longer is no record.
    static constexpr qsizetype MaxPhysicalLine = 32767 + 128;

    void physicalLine(QByteArrayView line, QList<Record> &records);
    void overlongLine(QList<Record> &records);
    void closeOpen(QList<Record> &records, bool closer);
    std::optional<QDateTime> parseTime(QByteArrayView text);
    QDate numericDate(QByteArrayView text);
    // The offsets from UTC of a local hour (seconds): two in the hour repeated
    // when the clocks go back, the earlier instant's first.
    static std::pair<int, int> offsetsOf(QDate date, int hour);
    // The order a numeric date tells by itself, 0 when it is ambiguous.
    static int orderOf(QByteArrayView text);
    void appendLines(QByteArrayView bytes, QList<Record> &records);

    Kind m_kind;
    QLocale m_locale;
    bool m_dayFirst;
    QDate m_lastDate;
    QByteArray m_lastDateText; // a date with words is read once a day, not once a second
    QByteArray m_lastStamp;
    QDateTime m_lastTime;
    qint64 m_lastMs = 0;
    qint64 m_hourKey = -1;
    std::pair<int, int> m_hourOffsets{0, 0};
    bool m_heldCr = false; // a CR ended the last piece: the next one may start with its LF
    bool m_lastWasLf = false;
    QByteArray m_normalised;
    int m_dateOrder = 0;  // 0: not settled yet, 1: day first, 2: month first, 3: year first
    QByteArray m_pending; // a physical line not yet ended
    bool m_pendingOverlong = false;
    // A record's first line waiting for what follows: the closing quote line
    // (the line kept its CR LF) or anything else (a "t=" line logged without them).
    bool m_open = false;
    QByteArray m_openContent;
    QDateTime m_openTime;
    qint64 m_openBytes = 0;
    int m_damaged = 0;
    bool m_truncated = false;
    std::unique_ptr<LineAssembler> m_capture; // a capture is cut as the line was
};

} // namespace tavik
