#include "session/RepeaterSession.h"

#include "common/Basic.h"
#include "data/SnifferParser.h"

#include <QEventLoop>
#include <QTimer>

namespace tavik {

QString ShownLine(QByteArrayView line)
{
    const QByteArrayView text = line.first(qMax<qsizetype>(0, line.size() - 2));
    if (text.size() <= MaxShownLineChars)
        return QString::fromLatin1(text);
    return QString::fromLatin1(text.first(MaxShownLineChars)) +
           QStringLiteral("\u2026 (%1 characters, whole in the traffic log)").arg(text.size());
}

RepeaterSession::RepeaterSession(ModSniffer &state, QString logPath, QLocale locale, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_log(std::move(logPath))
    , m_locale(std::move(locale))
    , m_logTimeFormat(m_locale)
{
    MSComm1.setObjectName(QStringLiteral("MSComm1"));
    connect(&MSComm1, &CommControl::OnComm, this, &RepeaterSession::MSComm1_OnComm);
    connect(&MSComm1, &CommControl::deviceLost, this,
            [this](const QString &reason) { Q_EMIT deviceLost(MSComm1.openedDevice(), reason); });
}

bool RepeaterSession::open()
{
    if (!MSComm1.setPortOpen(true))
        return false;
    // A half line left from the last connection would be glued to the first new one.
    m_assembler.reset();
    m_replayedMs.reset();
    return true;
}

void RepeaterSession::close()
{
    m_held = false;
    MSComm1.setPortOpen(false);
}

void RepeaterSession::hold()
{
    m_held = true;
}

void RepeaterSession::release()
{
    if (!MSComm1.PortOpen()) {
        m_held = false;
        return;
    }
    // What arrived during the pause waited in the port layer. Nothing was
    // sent yet, so it was not asked for: the repeater was already talking
    // when the port opened, and its first line may lack its start.
    MSComm1.drainNow();
    if (m_held && MSComm1.InBufferCount() > 0)
        m_assembler.reset(true);
    m_held = false;
    if (MSComm1.InBufferCount() > 0)
        receive();
}

void RepeaterSession::receiveWaiting()
{
    if (!MSComm1.PortOpen() || m_held)
        return;
    MSComm1.drainNow();
    if (MSComm1.InBufferCount() > 0)
        receive();
}

bool RepeaterSession::send(const QByteArray &frame)
{
    // The repeater is still settling: nothing goes out before the pause ends.
    if (m_held || !MSComm1.Output(frame))
        return false;
    Q_EMIT frameSent(frame);
    return true;
}

bool RepeaterSession::waitForOutput(int ms)
{
    auto drained = [this] { return !MSComm1.PortOpen() || MSComm1.OutBufferCount() == 0; };
    if (drained())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&MSComm1, &CommControl::outputWritten, &loop, [&] {
        if (drained())
            loop.quit();
    });
    connect(&MSComm1, &CommControl::deviceLost, &loop, &QEventLoop::quit);
    deadline.start(qMax(0, ms));
    // Receive events, timers and clicks are handled meanwhile.
    while (!drained() && deadline.isActive())
        loop.exec();
    return drained();
}

void RepeaterSession::MSComm1_OnComm()
{
    Q_EMIT linkActivity();
    switch (MSComm1.CommEvent()) {
    case CommControl::EvReceive:
        if (!m_held)
            receive();
        break;
    case CommControl::ErRxOver:
    case CommControl::ErRxFull: Q_EMIT overrun(); break;
    default: break;
    }
}

void RepeaterSession::receive()
{
    feed(MSComm1.Input());
}

void RepeaterSession::feed(QByteArrayView bytes)
{
    m_lines.clear();
    m_assembler.append(bytes, m_lines);
    if (!m_lines.isEmpty())
        processLines(m_lines, {});
}

void RepeaterSession::feedLines(const QList<QByteArray> &lines, const QList<qint64> &timesMs)
{
    if (!lines.isEmpty())
        processLines(lines, timesMs.size() == lines.size() ? timesMs : QList<qint64>());
}

qint64 RepeaterSession::clockMs() const
{
    return m_replayedMs ? *m_replayedMs : QDateTime::currentMSecsSinceEpoch();
}

void RepeaterSession::processLines(const QList<QByteArray> &lines, const QList<qint64> &timesMs)
{
    const qint64 nowMs = timesMs.isEmpty() ? QDateTime::currentMSecsSinceEpoch() : 0;
    QStringList shown;
    QStringList events;
    std::optional<ParseOutcome::Lamps> lamps;
    const bool logging = !m_replaying && m_state.LogSetting == QLatin1String("Y");
    QByteArray logRecords;
    qsizetype reply = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qint64 timeMs = timesMs.isEmpty() ? nowMs : timesMs.at(i);
        const bool listReading = IsOn(m_state.Reception.DeviceDisplayMode);
        if (line.size() > 3)
            shown.append(ShownLine(line));
        if (m_recordsOnly && !listReading && !LooksLikeSnifferRecord(line)) {
            ++m_notRecords;
            if (logging)
                appendLogRecord(logRecords, line);
            continue;
        }
        const ParseOutcome outcome = ParseRepeaterLine(m_state, line, timeMs, !m_timesEstimated);
        for (const QByteArray &event : outcome.events)
            events.append(QString::fromLatin1(event));
        if (outcome.lamps)
            lamps = outcome.lamps;
        if (outcome.heard) {
            m_lastRecordMs = timeMs;
            if (m_packetWatcher)
                m_packetWatcher(*outcome.heard, timeMs);
        }
        // What is no sniffer record and not part of the device list is an answer.
        if (!listReading && !IsSnifferRecord(line) && !QByteArrayView(line).trimmed().isEmpty())
            reply = i;
        if (logging)
            appendLogRecord(logRecords, line);
    }
    if (m_replaying && !timesMs.isEmpty())
        m_replayedMs = timesMs.last();
    // One write for the burst: the same records, one open and close of the file.
    if (!logRecords.isEmpty()) {
        if (m_log.AppendLogRecords(logRecords)) {
            if (std::exchange(m_logFailing, false))
                Q_EMIT logRecovered();
        } else if (!std::exchange(m_logFailing, true)) {
            // Told once per run of failures; every line is tried again.
            Q_EMIT logFailed(m_log.path(), m_log.errorString());
        }
    }
    if (!events.isEmpty())
        Q_EMIT eventLines(events);
    if (!shown.isEmpty())
        Q_EMIT trafficLines(shown);
    if (lamps)
        Q_EMIT lampsChanged(lamps->jamming, lamps->attenuation);
    if (reply >= 0) {
        const QString text = ShownLine(lines.at(reply).trimmed() + "\r\n");
        Q_EMIT replyReceived(text, timesMs.isEmpty() ? nowMs : timesMs.at(reply));
    }
}

void RepeaterSession::appendLogRecord(QByteArray &records, const QByteArray &line)
{
    // The time text changes once a second; building it costs more than the rest of a line.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != m_logSecond) {
        m_logSecond = second;
        m_logTimeText = m_logTimeFormat.text(m_logClock.at(second * 1000)).toLocal8Bit();
    }
    if (records.isEmpty())
        records.reserve(4096);
    AppendLogRecord(records, m_logTimeText, line);
}

} // namespace tavik
