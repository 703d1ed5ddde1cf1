#pragma once

// The road of a received line: the serial port control, the line assembler,
// the record parser and the traffic log, owned by one object that only
// reports what happened. The window shows what it reports; a recorded log
// can feed the same road without a port.

#include "common/LocalClock.h"
#include "files/TrafficLog.h"
#include "link/LineAssembler.h"
#include "serial/CommControl.h"
#include "state/ModSniffer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>

#include <QString>
#include <QStringList>
#include <functional>

#include <optional>

namespace tavik {

// A traffic list entry: the line without its last two characters, and of a
// line longer than MaxShownLineChars only its beginning, so that the list's
// memory stays bounded whatever the line brings (the log keeps the whole line).
constexpr int MaxShownLineChars = 300;
QString ShownLine(QByteArrayView line);

class RepeaterSession : public QObject
{
    Q_OBJECT

public:
    // logPath: the traffic log, written while the state's LogSetting is "Y".
    RepeaterSession(ModSniffer &state, QString logPath, QLocale locale, QObject *parent = nullptr);

    // The serial port control, for its settings and for opening and closing.
    CommControl MSComm1;

    bool isOpen() const { return MSComm1.PortOpen(); }
    // Opens the port; a half line from before is dropped.
    bool open();
    void close();

    // While held, received characters wait in the port (the settling pause
    // after Connect); release reads what came meanwhile. Text that came then
    // was sent before the port opened: up to its first line end it is the
    // tail of a line cut by the open, and is dropped.
    void hold();
    void release();
    bool held() const { return m_held; }
    // Reads at once what the port already holds, batched or not: lines that
    // came before a command must not be read as its answer.
    void receiveWaiting();

    // Bytes from another source than the port, cut into lines as received ones.
    void feed(QByteArrayView bytes);
    // Whole lines (with CR LF) from another source, on the road of received
    // ones; timesMs: when each was received (ms since the epoch), else now.
    void feedLines(const QList<QByteArray> &lines, const QList<qint64> &timesMs = {});
    // While replaying a recording nothing is written to the traffic log.
    void setReplaying(bool replaying) { m_replaying = replaying; }
    bool replaying() const { return m_replaying; }
    // A capture without times: the times handed in are worked out, so they
    // count for no listening (nothing is judged overdue on them).
    void setTimesEstimated(bool estimated) { m_timesEstimated = estimated; }
    bool timesEstimated() const { return m_timesEstimated; }
    // Replaying, only lines that look like sniffer records in every column
    // are parsed; the others are listed and counted.
    void setRecordsOnly(bool on)
    {
        m_recordsOnly = on;
        m_notRecords = 0;
    }
    qint64 notRecords() const { return m_notRecords; }
    // When the last sniffer record was stored (ms since the epoch), 0 before any.
    qint64 lastRecordMs() const { return m_lastRecordMs; }
    // The time silence is judged against: now; during a replay, and after
    // it until the port opens, the recorded time the replay reached.
    qint64 clockMs() const;

    // Hands a frame to the port; false when no port is open or the settling
    // pause is still running.
    bool send(const QByteArray &frame);
    // Lets events run until the output has gone out or ms have passed; true
    // when nothing is left to send.
    bool waitForOutput(int ms);

    QString logPath() const { return m_log.path(); }

    // Told of every packet stored, live or replayed, as it is parsed (a walk
    // test listens); none: nobody is told.
    using PacketWatcher = std::function<void(const ParseOutcome::Heard &packet, qint64 timeMs)>;
    void setPacketWatcher(PacketWatcher watcher) { m_packetWatcher = std::move(watcher); }

Q_SIGNALS:
    // Per burst of lines, in order: the traffic list entries, the event list
    // lines, and the lamps as the last sniffer line left them.
    void trafficLines(const QStringList &entries);
    void eventLines(const QStringList &events);
    void lampsChanged(quint32 jamming, quint32 attenuation);
    // Anything on the link: data in, output drained.
    void linkActivity();
    void overrun();
    // The first failure of a run of failed log writes; logRecovered after it.
    void logFailed(const QString &path, const QString &error);
    void logRecovered();
    // The port is already closed when this comes.
    void deviceLost(const QString &device, const QString &reason);
    void frameSent(const QByteArray &frame);
    // Per burst, the last line that is no sniffer record, not blank and not
    // part of the device list being read: the repeater's answer (its ID code,
    // "OK" ...), without its line end, at most MaxShownLineChars characters,
    // and when it came.
    void replyReceived(const QString &text, qint64 timeMs);

private:
    void MSComm1_OnComm();
    void receive();
    void processLines(const QList<QByteArray> &lines, const QList<qint64> &timesMs);
    void appendLogRecord(QByteArray &records, const QByteArray &line);

    ModSniffer &m_state;
    PacketWatcher m_packetWatcher;
    LineAssembler m_assembler;
    TrafficLog m_log;
    QLocale m_locale;
    QList<QByteArray> m_lines;
    bool m_held = false;
    bool m_replaying = false;
    bool m_timesEstimated = false;
    bool m_recordsOnly = false;
    qint64 m_notRecords = 0;
    qint64 m_lastRecordMs = 0;
    std::optional<qint64> m_replayedMs;
    bool m_logFailing = false;
    qint64 m_logSecond = -1;
    LogTimeFormat m_logTimeFormat;
    LocalClock m_logClock;
    QByteArray m_logTimeText; // in the system's 8-bit encoding
};

} // namespace tavik
