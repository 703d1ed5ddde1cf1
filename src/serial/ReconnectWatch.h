#pragma once

// Watches for an adapter that went away to come back, so the connection can
// be opened again without the technician.

#include "serial/PortList.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace tavik {

class ReconnectWatch : public QObject
{
    Q_OBJECT

public:
    using PortLister = std::function<QList<PortEntry>()>;
    using DeviceCheck = std::function<bool(const QString &)>;

    static constexpr int DefaultPollMs = 1000;
    static constexpr int DefaultGiveUpMs = 10 * 60 * 1000;

    // listPorts: the ports of the machine; exists: whether a path that the
    // system does not list (a link, a pseudo-terminal) is there.
    ReconnectWatch(PortLister listPorts, DeviceCheck exists, QObject *parent = nullptr);

    void setPollInterval(int ms) { m_poll.setInterval(ms); }
    void setGiveUpAfter(int ms) { m_giveUpMs = ms; }

    // Starts watching for `lost`; a watch already running is replaced.
    void start(const PortIdentity &lost);
    void stop();
    bool isWatching() const { return m_poll.isActive(); }
    PortIdentity watched() const { return m_lost; }
    // How many times the watch has looked for the adapter since it started.
    int looks() const { return m_looks; }
    // Milliseconds since the adapter went away.
    qint64 awayMs() const { return m_since.isValid() ? m_since.elapsed() : 0; }

Q_SIGNALS:
    // At every poll while the adapter is there; the watch goes on until
    // stopped, so a device that is back but cannot be opened yet is tried again.
    void returned(const QString &device);
    // The adapter did not come back in time; the watch has stopped.
    void gaveUp();

private:
    void poll();

    PortLister m_listPorts;
    DeviceCheck m_exists;
    QTimer m_poll;
    QElapsedTimer m_since;
    int m_giveUpMs = DefaultGiveUpMs;
    PortIdentity m_lost;
    // A link left behind by the lost device (a simulator that was killed)
    // points to nothing, until the pseudo-terminal number is given to another
    // program: only a link made again counts as the device come back.
    std::optional<qint64> m_lostLink;
    int m_looks = 0;
};

} // namespace tavik
