#pragma once

// Replays a recorded traffic log (or a capture of repeater lines) through the
// session's road: parser, tables, lists, without a port and without logging.
// Paced at the recorded pace (records of one second spread evenly over it),
// faster by a factor, or as fast as the road takes them; the file is read in
// bounded pieces and the work done in slices, so the window stays responsive.

#include "session/RecordedLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace tavik {

class RepeaterSession;

// A part of a traffic log, in bytes: [from, to). A visit's records are such a
// part; it must still begin at a record (the file was not cut or replaced).
struct ReplayRange
{
    qint64 from = 0;
    qint64 to = 0;
};

// The speeds offered for a replay, with their factors (MaxSpeed: as fast as it goes).
inline const QList<std::pair<QString, double>> ReplaySpeeds = {
    {QStringLiteral("1x"), 1},     {QStringLiteral("2x"), 2},  {QStringLiteral("10x"), 10},
    {QStringLiteral("100x"), 100}, {QStringLiteral("max"), 0},
};

class Replay : public QObject
{
    Q_OBJECT

public:
    // A capture has no times: at its recorded pace it comes at the line rate.
    static constexpr double CaptureBytesPerSecond = 57600 / 10.0;
    // 0 stands for "as fast as the road takes them".
    static constexpr double MaxSpeed = 0;
    // Slower than this a replay would never get anywhere.
    static constexpr double MinSpeed = 0.01;
    // Recorded silence longer than this is skipped at a paced replay.
    static constexpr double SilenceSkipMs = 60 * 1000;
    // A second is spread evenly only up to this many records.
    static constexpr qsizetype MaxRunRecords = 50000;
    // How far a log is read ahead for the order of its dates.
    static constexpr qint64 DateScanBytes = 256LL * 1024 * 1024;

    explicit Replay(RepeaterSession &session, QObject *parent = nullptr);
    ~Replay() override;

    // Whether the file can be replayed: a readable regular file, a traffic
    // log or a capture, with a line that reads as a sniffer record within its
    // first HeadBytes. False, with the reason, when not.
    static constexpr qint64 HeadBytes = 64 * 1024;
    // range: only that part of the file.
    static bool probe(const QString &path, QString *error, const std::optional<ReplayRange> &range = std::nullopt);
    // Opens the file and starts; false, with the reason, when probe() refuses it.
    bool start(const QString &path, double speed, QString *error,
               const std::optional<ReplayRange> &range = std::nullopt);
    void stop();
    void setPaused(bool paused);
    void setSpeed(double speed);

    bool isRunning() const { return m_file != nullptr; }
    bool isPaused() const { return m_paused; }
    double speed() const { return m_speed; }
    QString path() const { return m_path; }
    RecordedLog::Kind kind() const;

    qint64 recordsDone() const { return m_done; }
    // Records the replay holds in memory, replayed or waiting.
    qsizetype held() const { return m_queue.size(); }
    // The recorded time of the last record replayed (invalid for a capture).
    QDateTime reached() const { return m_reached; }
    // Share of the file replayed, 0 to 1.
    double fraction() const;
    // The wall time the rest will take at the speed in use; none before the
    // first records have shown the pace.
    std::optional<qint64> remainingMs() const;
    // A capture has no times: they are worked out from the line rate.
    bool timesEstimated() const { return kind() == RecordedLog::Kind::Capture; }
    // Lines that did not read as sniffer records: listed, not parsed.
    qint64 notRecords() const;
    // The last silence skipped, in recorded ms (0 when none), and all of them.
    qint64 lastSkipMs() const { return m_lastSkipMs; }
    qint64 skippedMs() const { return qint64(m_skippedMs); }
    // What was wrong in the file, for the user; empty when nothing.
    QString problems() const;

Q_SIGNALS:
    void progress();
    // The replay ended: at the end of the file (completed) or stopped.
    void finished(bool completed);

private:
    void tick();
    bool readMore();
    // When the record at index i of the queue is due, in ms of the replay clock.
    std::optional<double> dueMs(qsizetype i);
    void finish(bool completed);
    // When the record was received, in ms since the epoch.
    qint64 recordedMs(const RecordedLog::Record &record);

    RepeaterSession &m_session;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<RecordedLog> m_reader;
    QString m_path;
    qint64 m_size = 0;
    qint64 m_end = 0; // where the part replayed ends in the file
    bool m_ranged = false;
    bool m_eof = false;
    QList<RecordedLog::Record> m_queue;
    qsizetype m_head = 0; // first record of the queue not replayed yet
    QTimer m_timer;
    QElapsedTimer m_wall;
    double m_clockMs = 0; // the replay clock: recorded ms since the first record
    double m_speed = 1;
    bool m_paused = false;
    QDateTime m_origin;         // recorded time of the first record
    qint64 m_captureBytes = 0;  // bytes of the capture replayed (its clock)
    qint64 m_captureOrigin = 0; // where the capture's clock started
    QDateTime m_runTime;        // the second being replayed,
    qint64 m_runStart = 0;      // the number of records replayed before it,
    qsizetype m_runCount = 0;   // and how many records it holds
    qint64 m_done = 0;
    qint64 m_bytesDone = 0;
    QDateTime m_reached;
    QElapsedTimer m_sinceProgress;
    qint64 m_startMs = 0;         // wall time of the start, where a capture's clock begins
    qint64 m_firstRecordedMs = 0; // the recorded times of the first and the last record replayed
    qint64 m_lastRecordedMs = 0;
    QElapsedTimer m_running; // wall time replayed, pauses left out
    qint64 m_runningMs = 0;
    qint64 m_notRecords = 0; // kept from the session at the end
    double m_skippedMs = 0;  // recorded silence skipped so far
    qint64 m_lastSkipMs = 0;
    double m_lastDueMs = 0; // when the last record replayed was due
    QDateTime m_lastTime;
    qint64 m_lastTimeMs = 0;
};

// The replay bar's text: "Paused, 42 %, 12,345 records, recorded time ...,
// 3 min of silence skipped, 2 min left at 10x"; speedText: the factor shown.
QString ReplayProgressText(const Replay &replay, const QLocale &locale, const QString &speedText);

// What the status line says when a replay ends; warn: said in a box as well.
struct ReplayEndReport
{
    QString text;
    bool warn = false;
};
ReplayEndReport ReplayEndText(const Replay &replay, bool completed, const QLocale &locale);

} // namespace tavik
