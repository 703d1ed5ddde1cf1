/*
 * Looks for a lost adapter at each timer tick, and announces its return or, after m_giveUpMs, that
 * the search is over.
 */
#include "ReconnectWatch.h"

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
    m_since.start();
    m_poll.start();
}

void ReconnectWatch::stop()
{
    m_poll.stop();
}

void ReconnectWatch::poll()
{
    if (const auto device = findAdapter(m_lost, m_listPorts(), m_exists))
        Q_EMIT returned(*device); // the receiver stops the watch once the port is open
    // The receiver of returned() may have stopped the watch, so its state is checked again before
    // giving up; gaveUp() must not follow a successful return.
    if (isWatching() && m_since.elapsed() >= m_giveUpMs) {
        stop();
        Q_EMIT gaveUp();
    }
}

} // namespace tavik
