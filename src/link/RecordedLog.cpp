/*
 * Reads a recorded file back into records, from either a traffic log or a plain capture of the
 * byte stream. detect judges the kind from the head of the file; append then takes the bytes in
 * pieces of any size, and finish settles what is left at the end. Captures go through a
 * LineAssembler and carry no time. For traffic logs, physicalLine opens a record at a stamped line
 * and closeOpen completes it or counts it as damaged.
 */
#include "RecordedLog.h"

#include "LineAssembler.h"

namespace tavik {

namespace {

// Reads up to maxDigits digits at pos; -1 when there is none.
int digits(QByteArrayView text, qsizetype &pos, int maxDigits, int *count = nullptr)
{
    // The digit limit also keeps the value small enough for an int. pos stops at the first byte
    // not taken, which the caller checks as the separator.
    int value = 0;
    int n = 0;
    while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    if (count)
        *count = n;
    return n > 0 ? value : -1;
}

struct Stamp
{
    int a, b, c; // the three date fields as written
    int aDigits;
    char separator;
    int hour, minute, second;
    qsizetype end; // where the line's text starts, after the ':' that ends the stamp
};

// '"', a short date, a blank, a time (with AM or PM when the locale writes
// one), ':'. Nothing when the line does not start so.
std::optional<Stamp> stampOf(QByteArrayView line)
{
    if (line.isEmpty() || line.front() != '"')
        return std::nullopt;
    Stamp s{};
    qsizetype pos = 1;
    s.a = digits(line, pos, 4, &s.aDigits);
    if (s.a < 0 || pos >= line.size())
        return std::nullopt;
    s.separator = line[pos];
    if (s.separator != '.' && s.separator != '/' && s.separator != '-')
        return std::nullopt;
    ++pos;
    s.b = digits(line, pos, 2);
    if (s.b < 0 || pos >= line.size() || line[pos] != s.separator)
        return std::nullopt;
    ++pos;
    s.c = digits(line, pos, 4);
    if (s.c < 0 || pos >= line.size() || line[pos] != ' ')
        return std::nullopt;
    ++pos;
    s.hour = digits(line, pos, 2);
    if (s.hour < 0 || pos >= line.size() || line[pos] != ':')
        return std::nullopt;
    ++pos;
    s.minute = digits(line, pos, 2);
    if (s.minute < 0 || pos >= line.size() || line[pos] != ':')
        return std::nullopt;
    ++pos;
    s.second = digits(line, pos, 2);
    if (s.second < 0 || pos >= line.size())
        return std::nullopt;
    // " AM" / " PM" (or without the blank, or with points), as some locales write the time.
    qsizetype at = pos;
    if (at < line.size() && line[at] == ' ')
        ++at;
    // pos moves past the marker only once the M is found; otherwise it stays behind the seconds,
    // and the check for ':' decides.
    if (at + 1 < line.size() && (line[at] == 'A' || line[at] == 'a' || line[at] == 'P' || line[at] == 'p')) {
        const bool pm = line[at] == 'P' || line[at] == 'p';
        qsizetype m = at + 1;
        if (m < line.size() && line[m] == '.')
            ++m;
        if (m < line.size() && (line[m] == 'M' || line[m] == 'm')) {
            ++m;
            if (m < line.size() && line[m] == '.')
                ++m;
            // On a 12-hour clock 12 counts as 0: 12 AM gives 0, 12 PM gives 12 and 5 PM gives 17.
            if (s.hour == 12)
                s.hour = 0;
            if (pm)
                s.hour += 12;
            pos = m;
        }
    }
    if (pos >= line.size() || line[pos] != ':')
        return std::nullopt;
    s.end = pos + 1;
    return s;
}

int fullYear(int year, int digitCount)
{
    if (digitCount > 2)
        return year;
    // Two-digit years turn at 70: 69 becomes 2069 and 70 becomes 1970.
    return year < 70 ? 2000 + year : 1900 + year;
}

bool isCloser(QByteArrayView line)
{
    return line == QByteArrayView("\"\r\n") || line == QByteArrayView("\"\n") || line == QByteArrayView("\"");
}

} // namespace

RecordedLog::Kind RecordedLog::detect(QByteArrayView head)
{
    // The first line that holds anything.
    qsizetype start = 0;
    while (start < head.size() && (head[start] == '\r' || head[start] == '\n'))
        ++start;
    if (start >= head.size())
        return Kind::Unknown;
    const qsizetype lf = head.indexOf('\n', start);
    const QByteArrayView first = head.sliced(start, (lf < 0 ? head.size() : lf + 1) - start);
    if (stampOf(first))
        return Kind::TrafficLog;
    // A capture is text in lines: no NUL, hardly any control characters.
    if (lf < 0 && head.size() < 4096)
        return Kind::Unknown;
    qsizetype odd = 0;
    for (const char c : head) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return Kind::Unknown;
        if (u < 0x20 && c != '\r' && c != '\n' && c != '\t')
            ++odd;
    }
    // At most one byte in twenty may be an odd control character: a head of 4096 bytes passes with
    // 204 and fails with 205.
    return odd * 20 <= head.size() ? Kind::Capture : Kind::Unknown;
}

RecordedLog::RecordedLog(Kind kind, const QLocale &locale)
    : m_kind(kind)
    , m_dayFirst(!locale.dateFormat(QLocale::ShortFormat).trimmed().startsWith(QLatin1Char('M')))
{
}

// Defined here, where LineAssembler is a complete type, as the unique_ptr that owns one needs for
// its deletion.
RecordedLog::~RecordedLog() = default;

std::optional<QDateTime> RecordedLog::parseTime(QByteArrayView line)
{
    const std::optional<Stamp> s = stampOf(line);
    if (!s)
        return std::nullopt;
    int order = m_dateOrder;
    // The order is read from the first date that shows it: more than two digits in front mean the
    // year, a point or a first field above 12 the day, a second field above 12 the month. 3/4/2024
    // shows nothing, so the locale's order serves for that line and the question stays open for
    // later ones.
    if (order == 0) {
        if (s->aDigits > 2)
            order = 3;
        else if (s->separator == '.' || s->a > 12)
            order = 1;
        else if (s->b > 12)
            order = 2;
        if (order != 0)
            m_dateOrder = order; // settled for the whole file
        else
            order = m_dayFirst ? 1 : 2;
    }
    int year = 0, month = 0, day = 0;
    switch (order) {
    case 3:
        year = s->a;
        month = s->b;
        day = s->c;
        break;
    case 1:
        day = s->a;
        month = s->b;
        // Stamp keeps no digit count for the last field, so its value decides: 24 becomes 2024,
        // while 2024 stays.
        year = fullYear(s->c, s->c > 99 ? 4 : 2);
        break;
    default:
        month = s->a;
        day = s->b;
        year = fullYear(s->c, s->c > 99 ? 4 : 2);
        break;
    }
    const QDate date(year, month, day);
    const QTime time(s->hour, s->minute, s->second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

void RecordedLog::append(QByteArrayView bytes, QList<Record> &records)
{
    if (m_kind == Kind::Capture) {
        if (!m_capture)
            m_capture = std::make_unique<LineAssembler>();
        QList<QByteArray> lines;
        m_capture->append(bytes, lines);
        for (QByteArray &line : lines)
            records.append(Record{std::move(line), QDateTime()});
        return;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            break;
        // A line that lies whole within bytes is passed on as a view, without a copy; physicalLine
        // copies what it keeps.
        if (m_pending.isEmpty()) {
            physicalLine(bytes.sliced(start, lf + 1 - start), records);
        } else {
            m_pending.append(bytes.sliced(start, lf + 1 - start));
            physicalLine(m_pending, records);
            m_pending.clear();
        }
        start = lf + 1;
    }
    m_pending.append(bytes.sliced(start));
    // A line without end in sight is no record; keep its head only.
    if (m_pending.size() > LineAssembler::MaxPending + 64)
        m_pending.truncate(LineAssembler::MaxPending + 64);
}

void RecordedLog::physicalLine(QByteArrayView line, QList<Record> &records)
{
    if (m_open) {
        if (isCloser(line)) {
            closeOpen(records, true);
            return;
        }
        // No closing line came, so the open record is settled by itself first. The present line is
        // then examined afresh, as it may start the next record.
        closeOpen(records, false);
    }
    if (const std::optional<QDateTime> time = parseTime(line)) {
        // parseTime gives only the moment; the stamp is read again for the place where the content
        // starts.
        const std::optional<Stamp> s = stampOf(line);
        m_open = true;
        m_openContent = line.sliced(s->end).toByteArray();
        m_openTime = *time;
        return;
    }
    // Blank lines between records are ignored. Any other line that neither starts nor closes a
    // record counts as damage.
    if (line.trimmed().isEmpty())
        return;
    ++m_damaged;
}

void RecordedLog::closeOpen(QList<Record> &records, bool closer)
{
    m_open = false;
    QByteArray content = std::move(m_openContent);
    m_openContent.clear();
    if (closer) {
        // The line kept its CR LF inside the quotes.
        if (content.endsWith("\r\n")) {
        } else if (content.endsWith('\n')) {
            content.chop(1);
            content.append("\r\n");
        } else {
            content.append("\r\n");
        }
        records.append(Record{std::move(content), m_openTime});
        return;
    }
    // No closing line: a "t=" line, logged without its last two characters,
    // ends in the closing quote. Anything else is a broken record.
    for (const QByteArrayView end : {QByteArrayView("\"\r\n"), QByteArrayView("\"\n")}) {
        // A content of t=5 followed by a quote and CR LF is handed on as t=5 with CR LF, the same
        // line end as other records have.
        if (content.endsWith(end)) {
            content.chop(end.size());
            content.append("\r\n");
            records.append(Record{std::move(content), m_openTime});
            return;
        }
    }
    ++m_damaged;
}

void RecordedLog::finish(QList<Record> &records)
{
    if (m_kind == Kind::Capture) {
        // Text without a line end is not handed on as a record; it only marks the capture as
        // truncated. m_capture is still null if append was not called.
        m_truncated = m_capture && !m_capture->pending().isEmpty();
        return;
    }
    if (!m_pending.isEmpty()) {
        const QByteArray last = std::exchange(m_pending, QByteArray());
        // The closing quote may be the file's last byte, without a line end, and still completes
        // the record.
        if (m_open && isCloser(last)) {
            closeOpen(records, true);
            return;
        }
        if (stampOf(last) || m_open) {
            // The file ends inside a record.
            if (m_open)
                closeOpen(records, false);
            m_truncated = true;
            return;
        }
        ++m_damaged;
    }
    if (m_open) {
        // This must be read before closeOpen, which moves the content away.
        const bool complete = m_openContent.endsWith("\"\r\n") || m_openContent.endsWith("\"\n");
        closeOpen(records, false);
        if (!complete) {
            // closeOpen has just counted this record as damaged. The file merely ended too early,
            // so the count is taken back and the end reported as truncated instead.
            --m_damaged;
            m_truncated = true;
        }
    }
}

} // namespace tavik
