#include "session/RecordedLog.h"

#include "link/LineAssembler.h"

#include <utility>

namespace tavik {

namespace {

// Reads up to maxDigits digits at pos; -1 when there is none.
int digits(QByteArrayView text, qsizetype &pos, int maxDigits, int *count = nullptr)
{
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
    QByteArrayView date; // the date as the locale wrote it
    int hour, minute, second;
    qsizetype end; // where the line's text starts, after the ':' that ends the stamp
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// '"', the date in the locale's short form (digits, or words such as
// "13 Dec 2026"), a blank, the time h:mm:ss (with AM or PM or another marker
// when the locale writes one), ':'. Nothing when the line does not start so.
std::optional<Stamp> stampOf(QByteArrayView line)
{
    if (line.isEmpty() || line.front() != '"')
        return std::nullopt;
    const qsizetype limit = qMin<qsizetype>(line.size(), 64);
    for (qsizetype i = 2; i < limit; ++i) {
        if (!isDigit(line[i]) || isDigit(line[i - 1]) || line[i - 1] != ' ')
            continue;
        Stamp s{};
        qsizetype pos = i;
        s.hour = digits(line, pos, 2);
        if (pos >= line.size() || line[pos] != ':')
            continue;
        ++pos;
        int n = 0;
        s.minute = digits(line, pos, 2, &n);
        if (n != 2 || pos >= line.size() || line[pos] != ':')
            continue;
        ++pos;
        s.second = digits(line, pos, 2, &n);
        if (n != 2 || pos >= line.size())
            continue;
        if (line[pos] != ':') {
            // A marker after the time: " AM", "PM", "p.m." ...
            qsizetype m = pos;
            if (line[m] == ' ')
                ++m;
            const qsizetype markerStart = m;
            while (m < line.size() && m - markerStart < 8 && line[m] != ':' && line[m] != ' ' && line[m] != '"')
                ++m;
            if (m == markerStart || m >= line.size() || line[m] != ':')
                continue;
            const char first = line[markerStart];
            if (first == 'A' || first == 'a' || first == 'P' || first == 'p') {
                if (s.hour == 12)
                    s.hour = 0;
                if (first == 'P' || first == 'p')
                    s.hour += 12;
            }
            pos = m;
        }
        s.date = line.sliced(1, i - 2);
        if (s.date.trimmed().isEmpty())
            return std::nullopt;
        s.end = pos + 1;
        return s;
    }
    return std::nullopt;
}

int fullYear(int year, int digitCount)
{
    if (digitCount > 2)
        return year;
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
    return odd * 20 <= head.size() ? Kind::Capture : Kind::Unknown;
}

RecordedLog::RecordedLog(Kind kind, const QLocale &locale)
    : m_kind(kind)
    , m_locale(locale)
    , m_dayFirst(!locale.dateFormat(QLocale::ShortFormat).trimmed().startsWith(QLatin1Char('M')))
{
}

RecordedLog::~RecordedLog() = default;

std::optional<QDateTime> RecordedLog::parseTime(QByteArrayView line)
{
    const std::optional<Stamp> s = stampOf(line);
    if (!s)
        return std::nullopt;
    // The records of one second carry the same stamp: read it once.
    const QByteArrayView stamp = line.first(s->end);
    if (m_lastStamp == stamp)
        return m_lastTime;
    const QTime time(s->hour, s->minute, s->second);
    if (!time.isValid())
        return std::nullopt;
    QDate date = m_lastDateText == s->date ? m_lastDate : numericDate(s->date);
    if (!date.isValid()) {
        // A date with words: as the locale that wrote it would write it.
        const QString text = QString::fromLatin1(s->date);
        for (const QLocale &locale : {m_locale, QLocale::c(), QLocale(QLocale::English)}) {
            date = locale.toDate(text, locale.dateFormat(QLocale::ShortFormat));
            if (date.isValid())
                break;
        }
        if (date.isValid() && date.year() < 1970)
            date = date.addYears(100); // a two-digit year
    }
    // A date no locale reads still leaves the record and its time of day.
    if (!date.isValid())
        date = m_lastDate.isValid() ? m_lastDate : QDate(2000, 1, 1);
    m_lastDate = date;
    m_lastDateText = s->date.toByteArray();
    m_lastStamp = stamp.toByteArray();
    // The local time as an instant. The zone is asked once an hour (asking it
    // costs more than the rest of a record); the hour repeated when the clocks
    // go back has two instants: the earlier one, unless that goes back before
    // the last record (then this is the second pass). The log has no offset.
    const qint64 hourKey = date.toJulianDay() * 24 + time.hour();
    if (hourKey != m_hourKey) {
        m_hourKey = hourKey;
        m_hourOffsets = offsetsOf(date, time.hour());
    }
    const qint64 wall = (date.toJulianDay() - 2440588) * 86400 + time.msecsSinceStartOfDay() / 1000;
    const auto [early, late] = m_hourOffsets; // seconds east of UTC; early >= late
    qint64 ms = (wall - early) * 1000;
    int offset = early;
    if (ms < m_lastMs && early != late) {
        ms = (wall - late) * 1000;
        offset = late;
    }
    const QDateTime at(date, time, Qt::OffsetFromUTC, offset);
    m_lastMs = ms;
    m_lastTime = at;
    return m_lastTime;
}

std::pair<int, int> RecordedLog::offsetsOf(QDate date, int hour)
{
    // Half past the hour, as the system's zone reads it, and whether the same
    // wall-clock time is also an hour before or after (the repeated hour).
    const QTime half(hour, 30);
    const QDateTime local(date, half);
    const int offset = local.offsetFromUtc();
    for (const int shift : {-3600, 3600}) {
        const QDateTime other = QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch() + shift * 1000LL);
        if (other.date() == date && other.time() == half)
            return {qMax(offset, other.offsetFromUtc()), qMin(offset, other.offsetFromUtc())};
    }
    return {offset, offset};
}

int RecordedLog::orderOf(QByteArrayView text)
{
    qsizetype pos = 0;
    int aDigits = 0;
    const int a = digits(text, pos, 4, &aDigits);
    if (a < 0 || pos >= text.size())
        return 0;
    const char separator = text[pos];
    if (separator != '.' && separator != '/' && separator != '-')
        return 0;
    ++pos;
    const int b = digits(text, pos, 2);
    if (b < 0)
        return 0;
    if (aDigits > 2)
        return 3;
    if (separator == '.' || a > 12)
        return 1;
    return b > 12 ? 2 : 0;
}

bool RecordedLog::settleDateOrder(QByteArrayView bytes)
{
    qsizetype start = 0;
    while (m_dateOrder == 0 && start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (const std::optional<Stamp> s = stampOf(bytes.sliced(start, end - start)))
            m_dateOrder = orderOf(s->date);
        start = end + 1;
    }
    return m_dateOrder != 0;
}

QDate RecordedLog::numericDate(QByteArrayView text)
{
    // a sep b sep c, all digits, with one separator of . / -
    qsizetype pos = 0;
    int aDigits = 0;
    const int a = digits(text, pos, 4, &aDigits);
    if (a < 0 || pos >= text.size())
        return QDate();
    const char separator = text[pos];
    if (separator != '.' && separator != '/' && separator != '-')
        return QDate();
    ++pos;
    const int b = digits(text, pos, 2);
    if (b < 0 || pos >= text.size() || text[pos] != separator)
        return QDate();
    ++pos;
    int cDigits = 0;
    const int c = digits(text, pos, 4, &cDigits);
    if (c < 0 || pos != text.size())
        return QDate();
    int order = m_dateOrder;
    if (order == 0) {
        if (aDigits > 2)
            order = 3;
        else if (separator == '.' || a > 12)
            order = 1;
        else if (b > 12)
            order = 2;
        if (order != 0)
            m_dateOrder = order; // settled for the whole file
        else
            order = m_dayFirst ? 1 : 2;
    }
    switch (order) {
    case 3: return QDate(a, b, c);
    case 1: return QDate(fullYear(c, cDigits), b, a);
    default: return QDate(fullYear(c, cDigits), a, b);
    }
}

void RecordedLog::append(QByteArrayView bytes, QList<Record> &records)
{
    // A CR alone ends a line too (an editor's or an old system's line ends):
    // it becomes CR LF; a CR LF split between two pieces stays one.
    if (bytes.isEmpty())
        return;
    QByteArray &out = m_normalised;
    out.resize(0); // keeps its room: the pieces come one after another
    out.reserve(bytes.size() + 2);
    qsizetype from = 0;
    if (m_heldCr) {
        m_heldCr = false;
        out.append("\r\n", 2);
        if (bytes.front() == '\n')
            from = 1;
    }
    for (;;) {
        const qsizetype cr = bytes.indexOf('\r', from);
        if (cr < 0) {
            out.append(bytes.sliced(from));
            break;
        }
        out.append(bytes.sliced(from, cr - from));
        // LF CR: the CR belongs to the line end before it.
        const bool afterLf = cr > 0 ? bytes[cr - 1] == '\n' : m_lastWasLf;
        if (afterLf && !(cr + 1 < bytes.size() && bytes[cr + 1] == '\n')) {
            from = cr + 1;
            continue;
        }
        if (cr + 1 == bytes.size()) {
            m_heldCr = true;
            break;
        }
        out.append("\r\n", 2);
        from = cr + 1 + (bytes[cr + 1] == '\n' ? 1 : 0);
    }
    m_lastWasLf = bytes.back() == '\n';
    appendLines(out, records);
}

void RecordedLog::appendLines(QByteArrayView bytes, QList<Record> &records)
{
    if (m_kind == Kind::Capture) {
        if (!m_capture)
            m_capture = std::make_unique<LineAssembler>();
        QList<QByteArray> lines;
        m_capture->append(bytes, lines);
        for (QByteArray &line : lines) {
            const qint64 size = line.size();
            records.append(Record{std::move(line), QDateTime(), size});
        }
        return;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            break;
        const QByteArrayView piece = bytes.sliced(start, lf + 1 - start);
        if (m_pendingOverlong || m_pending.size() + piece.size() > MaxPhysicalLine) {
            m_pendingOverlong = false;
            m_pending.clear();
            overlongLine(records);
        } else if (m_pending.isEmpty()) {
            physicalLine(piece, records);
        } else {
            m_pending.append(piece);
            physicalLine(m_pending, records);
            m_pending.clear();
        }
        start = lf + 1;
    }
    // A line without end in sight is no record: it is not kept, only noted.
    const QByteArrayView rest = bytes.sliced(start);
    if (!m_pendingOverlong && m_pending.size() + rest.size() > MaxPhysicalLine) {
        m_pending.clear();
        m_pendingOverlong = true;
    }
    if (!m_pendingOverlong)
        m_pending.append(rest);
}

void RecordedLog::overlongLine(QList<Record> &records)
{
    if (m_open)
        closeOpen(records, false);
    ++m_damaged;
}

void RecordedLog::physicalLine(QByteArrayView line, QList<Record> &records)
{
    if (line.size() > MaxPhysicalLine) {
        overlongLine(records);
        return;
    }
    if (m_open) {
        if (isCloser(line)) {
            m_openBytes += line.size();
            closeOpen(records, true);
            return;
        }
        closeOpen(records, false);
    }
    if (const std::optional<QDateTime> time = parseTime(line)) {
        const std::optional<Stamp> s = stampOf(line);
        m_open = true;
        m_openContent = line.sliced(s->end).toByteArray();
        m_openTime = *time;
        m_openBytes = line.size();
        return;
    }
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
        records.append(Record{std::move(content), m_openTime, m_openBytes});
        return;
    }
    // No closing line: a "t=" line, logged without its last two characters,
    // ends in the closing quote. Anything else is a broken record.
    for (const QByteArrayView end : {QByteArrayView("\"\r\n"), QByteArrayView("\"\n")}) {
        if (content.endsWith(end)) {
            content.chop(end.size());
            content.append("\r\n");
            records.append(Record{std::move(content), m_openTime, m_openBytes});
            return;
        }
    }
    ++m_damaged;
}

void RecordedLog::finish(QList<Record> &records)
{
    if (std::exchange(m_heldCr, false))
        appendLines(QByteArrayView("\r\n"), records);
    if (m_kind == Kind::Capture) {
        m_truncated = m_capture && !m_capture->pending().isEmpty();
        return;
    }
    if (m_pendingOverlong) {
        m_pendingOverlong = false;
        overlongLine(records);
        return;
    }
    if (!m_pending.isEmpty()) {
        const QByteArray last = std::exchange(m_pending, QByteArray());
        if (m_open && isCloser(last)) {
            closeOpen(records, true);
            return;
        }
        // The file ends in the middle of a line: inside a record, or in garbage.
        const bool wasOpen = m_open;
        if (m_open)
            closeOpen(records, false);
        if (stampOf(last) || wasOpen)
            m_truncated = true;
        else
            ++m_damaged;
        return;
    }
    if (m_open) {
        // The file ends after a record's first line: whole only when it is a
        // "t=" line, which ends in the closing quote.
        if (m_openContent.endsWith("\"\r\n") || m_openContent.endsWith("\"\n")) {
            closeOpen(records, false);
        } else {
            m_open = false;
            m_openContent.clear();
            m_truncated = true;
        }
    }
}

} // namespace tavik
