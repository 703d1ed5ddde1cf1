/*
 * Polls on a timer for the lost adapter, emitting `returned` at each poll that finds it, until
 * stop() is called or the time limit ends the watch with `gaveUp`.
 */
#include "serial/ReconnectWatch.h"

namespace tavik {

ReconnectWatch::ReconnectWatch(PortLister listPorts, DeviceCheck exists, QObject *parent)
    : QObject(parent)
    , m_listPorts(std::move(listPorts))
    , m_exists(std::move(exists))
{
    m_poll.setObjectName(QStringLiteral("reconnectPoll"));
    m_poll.setInterval(DefaultPollMs);
    connect(&m_poll, &QTimer::timeout, this, &ReconnectWatch::poll);
}

void ReconnectWatch::start(const PortIdentity &lost)
{
    m_lost = lost;
    m_lostLink = linkChangeStamp(lost.device);
    m_since.start();
    m_looks = 0;
    m_poll.start();
}

void ReconnectWatch::stop()
{
    m_poll.stop();
}

void ReconnectWatch::poll()
{
    auto back = [this](const QString &path) {
        // With no stamp from start(), m_exists alone decides; with one, an unchanged link is
        // rejected before m_exists is asked.
        return !(m_lostLink && linkChangeStamp(path) == m_lostLink) && m_exists(path);
    };
    ++m_looks;
    if (const auto device = findAdapter(m_lost, m_listPorts(), back))
        Q_EMIT returned(*device); // the receiver stops the watch once the port is open
    // A receiver may have called stop() during the emit above; without isWatching(), a late
    // reconnection would also report giving up.
    if (isWatching() && m_since.elapsed() >= m_giveUpMs) {
        stop();
        Q_EMIT gaveUp();
    }
}

} // namespace tavik
