#include "session/Replay.h"

#include "common/Basic.h"
#include "common/FileAccess.h"
#include "data/SnifferParser.h"
#include "session/RepeaterSession.h"

#include <algorithm>

#include <QDir>

namespace tavik {

namespace {
constexpr qint64 ChunkBytes = 256 * 1024;
constexpr int SliceMs = 20; // work per timer event, so the window stays responsive
constexpr qsizetype BatchLines = 4096;
} // namespace

Replay::Replay(RepeaterSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    m_timer.setObjectName(QStringLiteral("replayTimer"));
    connect(&m_timer, &QTimer::timeout, this, &Replay::tick);
}

Replay::~Replay() = default;

RecordedLog::Kind Replay::kind() const
{
    return m_reader ? m_reader->kind() : RecordedLog::Kind::Unknown;
}

namespace {
struct Head
{
    std::unique_ptr<QFile> file;
    qint64 start = 0; // after a byte-order mark
    RecordedLog::Kind kind = RecordedLog::Kind::Unknown;
};

Head openHead(const QString &path, QString *error, const std::optional<ReplayRange> &range)
{
    Head h;
    QString why;
    std::unique_ptr<QFile> file = openRegularFile(path, &why);
    if (!file) {
        *error = why;
        return h;
    }
    QByteArray head;
    if (range) {
        // The part must still be where it was: in the file, and beginning at
        // a record (after a line end), or the file was cut or replaced since.
        const qint64 size = file->size();
        bool whole = range->from >= 0 && range->from < range->to && range->to <= size;
        if (whole && range->from > 0) {
            file->seek(range->from - 1);
            char before = 0;
            whole = file->getChar(&before) && before == '\n';
        }
        if (!whole) {
            *error = QStringLiteral("The file no longer holds those records where they were: it was cut, cleared or "
                                    "replaced since.");
            return h;
        }
        file->seek(range->from);
        head = file->read(qMin(Replay::HeadBytes, range->to - range->from));
        h.start = range->from;
    } else {
        head = file->read(Replay::HeadBytes);
        // A log saved again by an editor may have gained a UTF-8 byte-order mark.
        h.start = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        head.remove(0, h.start);
    }
    const RecordedLog::Kind kind = RecordedLog::detect(head);
    if (kind == RecordedLog::Kind::Unknown) {
        *error = QStringLiteral("It is neither a traffic log of this tool (quoted records with the date and time) "
                                "nor a capture of the repeater's lines.");
        return h;
    }
    // Any text file reads as lines: a capture must hold what the repeater sends.
    RecordedLog reader(kind);
    QList<RecordedLog::Record> records;
    reader.append(head, records);
    if (!std::any_of(records.cbegin(), records.cend(),
                     [](const RecordedLog::Record &r) { return LooksLikeSnifferRecord(r.line); })) {
        *error = QStringLiteral("No line in its first %1 kB reads as a sniffer record of the repeater (kind, ID, "
                                "level and receiver path at their columns): it is no recording of its traffic.")
                     .arg(Replay::HeadBytes / 1024);
        return h;
    }
    h.file = std::move(file);
    h.kind = kind;
    return h;
}
} // namespace

bool Replay::probe(const QString &path, QString *error, const std::optional<ReplayRange> &range)
{
    return openHead(path, error, range).file != nullptr;
}

bool Replay::start(const QString &path, double speed, QString *error, const std::optional<ReplayRange> &range)
{
    Head head = openHead(path, error, range);
    if (!head.file)
        return false;
    stop();
    std::unique_ptr<QFile> file = std::move(head.file);
    const RecordedLog::Kind kind = head.kind;
    m_reader = std::make_unique<RecordedLog>(kind);
    if (kind == RecordedLog::Kind::TrafficLog) {
        // The order of day and month from the file's own dates, before the
        // first record is dated (read until it is settled, within bounds).
        file->seek(head.start);
        const qint64 end = range ? range->to : file->size();
        for (qint64 scanned = 0; scanned < DateScanBytes && !m_reader->dateOrderSettled();) {
            const QByteArray piece = file->read(qMin(ChunkBytes * 4, end - file->pos()));
            if (piece.isEmpty())
                break;
            m_reader->settleDateOrder(piece);
            scanned += piece.size();
        }
    }
    file->seek(head.start);
    m_end = range ? range->to : file->size();
    m_size = m_end - head.start;
    m_ranged = range.has_value();
    m_file = std::move(file);
    m_path = path;
    m_eof = false;
    m_queue.clear();
    m_head = 0;
    m_clockMs = 0;
    m_origin = QDateTime();
    m_runCount = 0;
    m_captureBytes = 0;
    m_captureOrigin = 0;
    m_done = 0;
    m_bytesDone = 0;
    m_reached = QDateTime();
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_lastTime = QDateTime();
    m_firstRecordedMs = 0;
    m_lastRecordedMs = 0;
    m_skippedMs = 0;
    m_lastSkipMs = 0;
    m_lastDueMs = 0;
    m_runningMs = 0;
    m_running.start();
    m_notRecords = 0;
    m_paused = false;
    m_session.setReplaying(true);
    m_session.setRecordsOnly(true);
    m_session.setTimesEstimated(timesEstimated());
    setSpeed(speed);
    m_wall.start();
    m_sinceProgress.start();
    m_timer.start();
    return true;
}

void Replay::stop()
{
    if (m_file)
        finish(false);
}

void Replay::finish(bool completed)
{
    m_timer.stop();
    m_file.reset();
    m_queue.clear();
    m_head = 0;
    m_notRecords = m_session.notRecords();
    m_session.setReplaying(false);
    m_session.setRecordsOnly(false);
    m_session.setTimesEstimated(false);
    Q_EMIT progress();
    Q_EMIT finished(completed);
}

void Replay::setPaused(bool paused)
{
    if (paused && !m_paused)
        m_runningMs += m_running.elapsed();
    else if (!paused && m_paused)
        m_running.restart();
    m_paused = paused;
    m_wall.restart();
    Q_EMIT progress();
}

void Replay::setSpeed(double speed)
{
    // From full speed to a pace: the clock starts again at the next record.
    m_runCount = 0;
    if (m_speed == MaxSpeed) {
        m_clockMs = 0;
        m_origin = QDateTime();
        m_captureOrigin = m_captureBytes;
        m_skippedMs = 0;
        m_lastDueMs = 0;
    }
    m_speed = speed > 0 ? qMax(speed, MinSpeed) : MaxSpeed;
    // As fast as it goes: one slice after the other, each event loop pass in between.
    m_timer.setInterval(m_speed == MaxSpeed ? 0 : 10);
}

double Replay::fraction() const
{
    if (!m_file)
        return m_done > 0 ? 1.0 : 0.0;
    // What the replayed records took of the file (skipped garbage aside).
    return m_size > 0 ? qMin(1.0, double(m_bytesDone) / double(m_size)) : 1.0;
}

qint64 Replay::notRecords() const
{
    return m_file ? m_session.notRecords() : m_notRecords;
}

std::optional<qint64> Replay::remainingMs() const
{
    if (!m_file || m_bytesDone <= 0)
        return std::nullopt;
    const double left = double(qMax<qint64>(0, m_size - m_bytesDone));
    if (m_speed == MaxSpeed) {
        const qint64 ran = m_runningMs + (m_paused ? 0 : m_running.elapsed());
        return qint64(left * double(ran) / double(m_bytesDone));
    }
    // The recorded time the bytes so far covered, at the speed in use.
    const double recorded = double(m_lastRecordedMs - m_firstRecordedMs);
    if (recorded <= 0)
        return std::nullopt;
    return qint64(left * recorded / double(m_bytesDone) / m_speed);
}

QString Replay::problems() const
{
    if (!m_reader)
        return QString();
    QStringList found;

    if (m_reader->damagedLines() > 0)
        found << QStringLiteral("%1 lines that are no record were skipped").arg(m_reader->damagedLines());
    if (m_reader->truncatedAtEnd())
        found << QStringLiteral("the last record is cut off and was skipped");
    return found.join(QStringLiteral("; "));
}

bool Replay::readMore()
{
    if (m_eof || !m_file)
        return false;
    // A part of a file is read to the part's end, a file to its end.
    const QByteArray chunk =
        m_ranged ? m_file->read(qBound<qint64>(0, m_end - m_file->pos(), ChunkBytes)) : m_file->read(ChunkBytes);
    if (chunk.isEmpty()) {
        m_eof = true;
        m_reader->finish(m_queue);
        return true;
    }
    m_reader->append(chunk, m_queue);
    return true;
}

std::optional<double> Replay::dueMs(qsizetype i)
{
    const RecordedLog::Record &record = m_queue.at(i);
    if (m_reader->kind() == RecordedLog::Kind::Capture || !record.time.isValid())
        return double(m_captureBytes - m_captureOrigin) * 1000.0 / CaptureBytesPerSecond;
    if (!m_origin.isValid())
        m_origin = record.time;
    // The records of one second spread evenly over it: their number must be
    // known. Counted once, when the second's first record is next; the run is
    // kept as a count of records replayed, so the queue holds none of it.
    if (m_runCount == 0 || record.time != m_runTime) {
        qsizetype end = i + 1;
        while (end < m_queue.size() && m_queue.at(end).time == record.time)
            ++end;
        // More of this second may follow; a second of more records than a
        // line can carry is not waited for (a log whose records share one stamp).
        if (end == m_queue.size() && !m_eof && end - i < MaxRunRecords)
            return std::nullopt;
        m_runTime = record.time;
        m_runStart = m_done;
        m_runCount = end - i;
    }
    const double second = double(m_origin.msecsTo(record.time)) - m_skippedMs;
    return second + 1000.0 * double(qMin<qint64>(m_done - m_runStart, m_runCount)) / double(m_runCount);
}

qint64 Replay::recordedMs(const RecordedLog::Record &record)
{
    // A capture's clock is the line rate from the start of the replay.
    if (!record.time.isValid())
        return m_startMs + qint64(double(m_captureBytes) * 1000.0 / CaptureBytesPerSecond);
    // Converting a local time costs a time zone lookup: once a second is enough.
    if (record.time != m_lastTime) {
        m_lastTime = record.time;
        m_lastTimeMs = record.time.toMSecsSinceEpoch();
    }
    return m_lastTimeMs;
}

void Replay::tick()
{
    if (!m_file)
        return;
    const qint64 elapsed = m_wall.restart();
    if (m_paused)
        return;
    if (m_speed != MaxSpeed)
        m_clockMs += double(elapsed) * m_speed;
    QElapsedTimer slice;
    slice.start();
    QList<QByteArray> lines;
    QList<qint64> times;
    while (slice.elapsed() < SliceMs) {
        if (m_head >= m_queue.size()) {
            if (!readMore())
                break;
            continue;
        }
        // As fast as it goes, nothing is due later than now.
        if (m_speed != MaxSpeed) {
            const std::optional<double> due = dueMs(m_head);
            if (!due) {
                if (!readMore())
                    break;
                continue;
            }
            // A long silence in the recording (a clock step, a night) is
            // skipped as dead air, and said so.
            if (*due - m_lastDueMs > SilenceSkipMs && m_done > 0) {
                const double gap = *due - m_lastDueMs;
                m_skippedMs += gap;
                m_lastSkipMs = qint64(gap);
                m_clockMs = m_lastDueMs;
                continue;
            }
            if (*due > m_clockMs)
                break;
            m_lastDueMs = *due;
        }
        RecordedLog::Record &record = m_queue[m_head++];
        const qint64 at = recordedMs(record);
        if (m_done == 0)
            m_firstRecordedMs = at;
        m_lastRecordedMs = at;
        times.append(at);
        m_captureBytes += record.line.size();
        m_bytesDone += record.bytes;
        m_reached = record.time;
        ++m_done;
        lines.append(std::move(record.line));
        if (lines.size() >= BatchLines) {
            m_session.feedLines(lines, times);
            lines.clear();
            times.clear();
        }
    }
    if (!lines.isEmpty())
        m_session.feedLines(lines, times);
    // Replayed records leave the queue.
    if (m_head > 8192) {
        m_queue.remove(0, m_head);
        m_head = 0;
    }
    const bool done = m_eof && m_head >= m_queue.size();
    if (done || m_sinceProgress.elapsed() >= 100) {
        m_sinceProgress.restart();
        Q_EMIT progress();
    }
    if (done)
        finish(true);
}

QString ReplayProgressText(const Replay &r, const QLocale &locale, const QString &speedText)
{
    QStringList parts;
    if (r.isPaused())
        parts << QStringLiteral("Paused");
    parts << QStringLiteral("%1 %").arg(int(r.fraction() * 100));
    parts << QStringLiteral("%1 records").arg(locale.toString(r.recordsDone()));
    if (r.timesEstimated())
        parts << QStringLiteral("times estimated");
    else if (r.reached().isValid())
        parts << QStringLiteral("recorded time %1").arg(LogTimeText(r.reached(), locale));
    // Dead air skipped, as a media player skips it.
    if (r.skippedMs() > 0)
        parts << QStringLiteral("%1 of silence skipped").arg(DurationText(r.skippedMs()));
    if (const std::optional<qint64> left = r.remainingMs(); left && !r.isPaused())
        parts << QStringLiteral("%1 left at %2").arg(DurationText(*left), speedText);
    return parts.join(QStringLiteral(", "));
}

ReplayEndReport ReplayEndText(const Replay &r, bool completed, const QLocale &locale)
{
    ReplayEndReport report;
    report.text =
        QStringLiteral("Replay of %1 %2: %3 records")
            .arg(QDir::toNativeSeparators(r.path()), completed ? QStringLiteral("finished") : QStringLiteral("stopped"),
                 locale.toString(r.recordsDone()));
    if (r.timesEstimated())
        report.text += QStringLiteral(", times estimated (a capture holds none)");
    // Replies and text between the records are listed, not read into the tables.
    if (const qint64 n = r.notRecords(); n > 0)
        report.text += QStringLiteral(", %1 %2 no sniffer record (listed only)")
                           .arg(locale.toString(n), n == 1 ? QStringLiteral("line was") : QStringLiteral("lines were"));
    const QString problems = r.problems();
    if (!problems.isEmpty()) {
        report.text += QStringLiteral(" (%1)").arg(problems);
        report.warn = true;
    }
    return report;
}

} // namespace tavik
