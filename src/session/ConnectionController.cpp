#include "session/ConnectionController.h"

#include "common/Basic.h"

#include <QDir>

namespace tavik {

ConnectionController::ConnectionController(RepeaterSession &session, PortWatcher &ports,
                                           ReconnectWatch::DeviceCheck exists, ConnectionTiming timing, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_ports(ports)
    , m_timing(timing)
    , m_watch([this] { return m_ports.ports(); }, std::move(exists))
{
    m_watch.setPollInterval(m_timing.reconnectPollMs);
    m_watch.setGiveUpAfter(m_timing.giveUpMs);
    m_pause.setSingleShot(true);
    m_tick.setInterval(1000);
    connect(&m_pause, &QTimer::timeout, this, &ConnectionController::endPause);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (!m_pause.isActive())
            m_tick.stop();
        Q_EMIT portTextChanged();
    });
    connect(&m_session, &RepeaterSession::deviceLost, this, &ConnectionController::session_deviceLost);
    connect(&m_watch, &ReconnectWatch::returned, this, &ConnectionController::watch_returned);
    connect(&m_watch, &ReconnectWatch::gaveUp, this, &ConnectionController::watch_gaveUp);
    m_ports.setWatching(true);
}

int ConnectionController::settlingSecondsLeft() const
{
    return m_state == State::Settling ? qMax(1, (m_pause.remainingTime() + 999) / 1000) : 0;
}

void ConnectionController::chooseMeant(const QString &boxText, const std::optional<StoredPort> &stored)
{
    const QString shown = boxText.trimmed();
    if (stored && shown == QString::number(stored->number)) {
        m_meant = stored->identity;
        return;
    }
    for (const PortEntry &port : m_ports.ports()) {
        if (shown == QString::number(port.number)) {
            m_meant = identityOf(port);
            return;
        }
    }
}

bool ConnectionController::connectTo(const QString &boxText)
{
    // Connect on an open port changes nothing.
    if (m_session.isOpen())
        return true;
    // A Connect that fails leaves a reconnection watch running; one that
    // opens the port ends it.
    const QString text = boxText.trimmed();
    std::optional<int> number;
    CommControl &port = m_session.MSComm1;
    if (looksLikeDevicePath(text)) {
        // A device named in the box (a path, or a system port name) is opened as it is.
        if (!port.setDevice(text))
            return false;
    } else {
        bool isNumber = false;
        const double value = text.toDouble(&isNumber);
        number = isNumber ? CInt(value) : std::nullopt;
        if (!number || *number < 1 || !port.setCommPort(*number)) {
            Q_EMIT connectFailed(QStringLiteral("\"%1\" is not a port number. Pick a port from the list, or type a "
                                                "device such as /dev/ttyUSB0.")
                                     .arg(text));
            return false;
        }
        // The list as it is now: the number opens the device it names now,
        // and only when that is the adapter the number stood for.
        m_ports.refresh();
        const PortChoice choice = choosePort(*number, m_ports.ports(), m_meant);
        if (choice.noSuchPort) {
            OpenFailure failure;
            failure.kind = OpenFailure::NoSuchPort;
            failure.port = *number;
            Q_EMIT connectFailed(DescribeOpenFailure(failure));
            return false;
        }
        if (!choice.problem.isEmpty()) {
            Q_EMIT connectFailed(choice.problem);
            return false;
        }
        port.setDevice(choice.device);
    }
    if (!open(true))
        return false;
    m_openNumber = number;
    Q_EMIT portTextChanged();
    if (number) {
        m_meant = m_openIdentity;
        Q_EMIT portChosen({*number, m_openIdentity});
    }
    return true;
}

bool ConnectionController::open(bool tellFailure)
{
    if (!m_session.open()) {
        if (tellFailure)
            Q_EMIT connectFailed(DescribeOpenFailure(m_session.MSComm1.openFailure()));
        return false;
    }
    m_openIdentity = identityOfDevice(m_session.MSComm1.openedDevice(), m_ports.ports());
    m_watch.stop();
    m_openNumber.reset();
    // Nothing to follow while a port is open.
    m_ports.setWatching(false);
    // During the settling pause received characters wait in the port layer,
    // and nothing is sent.
    m_session.hold();
    m_pause.start(qMax(0, m_timing.settlingMs));
    if (m_timing.settlingMs > 0)
        m_tick.start();
    setState(State::Settling);
    Q_EMIT opened();
    // The drop the tool told of is over.
    if (std::exchange(m_awayShown, false))
        Q_EMIT notice({QString(), QString(), QString()});
    Q_EMIT portTextChanged();
    return true;
}

void ConnectionController::endPause()
{
    m_tick.stop();
    if (!m_session.isOpen())
        return;
    m_session.release();
    setState(State::Connected);
    Q_EMIT settled();
    Q_EMIT portTextChanged();
}

void ConnectionController::disconnect()
{
    m_pause.stop();
    m_tick.stop();
    m_watch.stop();
    m_session.close();
    m_ports.setWatching(true);
    setState(State::Disconnected);
    Q_EMIT closed(false);
    Q_EMIT portTextChanged();
}

void ConnectionController::closeForQuit()
{
    m_pause.stop();
    m_tick.stop();
    m_watch.stop();
    m_session.close();
    setState(State::Disconnected);
}

void ConnectionController::stopWaiting()
{
    m_watch.stop();
    if (m_state == State::Waiting)
        setState(State::Disconnected);
}

void ConnectionController::setAutoReconnect(bool on)
{
    m_autoReconnect = on;
    if (!on)
        stopWaiting();
}

QString ConnectionController::portText() const
{
    if (!m_session.isOpen())
        return QString();
    if (m_state == State::Settling && m_pause.isActive())
        return QStringLiteral("Settling, %1 s").arg((qMax(0, m_pause.remainingTime()) + 999) / 1000);
    return portToolTip();
}

QString ConnectionController::portToolTip() const
{
    if (!m_session.isOpen())
        return QString();
    PortEntry entry;
    entry.device = m_session.MSComm1.openedDevice();
    for (const PortEntry &p : m_ports.ports()) {
        if (p.device == entry.device)
            entry = p;
    }
    const QString port = ConnectedPortText(m_openNumber, entry);
    if (m_state == State::Settling && m_pause.isActive())
        return QStringLiteral("%1\nThe repeater settles after Connect: nothing is sent until then").arg(port);
    return port;
}

QString ConnectionController::reconnectPeriod() const
{
    const int minutes = (m_timing.giveUpMs + 59999) / 60000;
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

void ConnectionController::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void ConnectionController::session_deviceLost(const QString &device, const QString &reason)
{
    // The port is gone (adapter unplugged, far end closed): same state as
    // Disconnect. Waiting to connect again, the traffic list keeps what led up to it.
    const bool waiting = m_autoReconnect && !m_closing;
    m_pause.stop();
    m_tick.stop();
    m_session.close();
    m_ports.setWatching(true);
    setState(waiting ? State::Waiting : State::Disconnected);
    Q_EMIT closed(waiting);
    Q_EMIT portTextChanged();
    const QString shown = QDir::toNativeSeparators(device);
    if (!waiting) {
        Q_EMIT notice({QString(), std::nullopt,
                       QStringLiteral("The serial device %1 went away: it was unplugged or switched off.\n"
                                      "Check the cable and the repeater's power, then connect again.\n\n"
                                      "System detail: %2")
                           .arg(shown, reason)});
        return;
    }
    // No box to click away: the tool connects again by itself when the adapter is back.
    m_failure.clear();
    m_watch.start(m_openIdentity);
    m_awayShown = true;
    Q_EMIT notice({QStringLiteral("Connection lost: %1 went away").arg(shown),
                   QStringLiteral("The serial device %1 went away (unplugged or switched off). Waiting up to %2 for "
                                  "it to come back, then the tool connects again.")
                       .arg(shown, reconnectPeriod()),
                   QString()});
}

void ConnectionController::watch_returned(const QString &device)
{
    if (m_session.isOpen() || m_session.replaying()) {
        m_watch.stop();
        return;
    }
    m_session.MSComm1.setDevice(device);
    // A device that is back but not ready yet (its permissions still being
    // set, another program holding it) is tried again at the next look.
    const qint64 awaySeconds = qRound64(double(m_watch.awayMs()) / 1000);
    if (!open(false)) {
        m_failure = DescribeOpenFailure(m_session.MSComm1.openFailure());
        return;
    }
    m_failure.clear();
    Q_EMIT notice(
        {QStringLiteral("Reconnected to %1 after %2 s").arg(QDir::toNativeSeparators(device)).arg(awaySeconds),
         QStringLiteral("Reconnected after %1 s; lines sent while disconnected are lost").arg(awaySeconds), QString()});
}

void ConnectionController::watch_gaveUp()
{
    const QString device = QDir::toNativeSeparators(m_watch.watched().device);
    const QString why = std::exchange(m_failure, QString());
    m_awayShown = false;
    setState(State::Disconnected);
    // It may have come back and not opened: then that is what the technician must know.
    Q_EMIT notice({QString(), QStringLiteral("%1 did not come back within %2.").arg(device, reconnectPeriod()),
                   why.isEmpty()
                       ? QStringLiteral("The serial device %1 went away and did not come back within %2.\n"
                                        "Check the cable and the repeater's power, then connect again.")
                             .arg(device, reconnectPeriod())
                       : QStringLiteral("The serial device %1 came back but could not be opened within %2. %3")
                             .arg(device, reconnectPeriod(), why)});
}

} // namespace tavik
