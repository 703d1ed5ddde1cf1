#pragma once

// The connection to the repeater: what the port box's text opens, the
// settling pause after the port opens, and the wait for an adapter that went
// away. The window asks it to connect and disconnect and shows what it reports.
//
//   Disconnected --connectTo--> Settling --pause over--> Connected
//        ^                          |                        |
//        +------- disconnect -------+------------------------+
//        |                                                   | adapter lost
//        +------ gave up ------ Waiting <--------------------+ (reconnecting automatically)
//                                  |  adapter back and opened
//                                  +--------------> Settling

#include "files/ToolSettings.h"
#include "serial/PortWatcher.h"
#include "serial/ReconnectWatch.h"
#include "session/RepeaterSession.h"

#include <QObject>
#include <QTimer>

#include <optional>

namespace tavik {

struct ConnectionTiming
{
    int settlingMs = 5000; // the repeater's settling time after the port opens
    int reconnectPollMs = ReconnectWatch::DefaultPollMs;
    int giveUpMs = ReconnectWatch::DefaultGiveUpMs;
};

// What the technician is told of a drop, a reconnection or giving up: a line
// for the traffic list, the status line, a box. Empty parts are not shown;
// a status of "" clears the status line.
struct ConnectionNotice
{
    QString marker;
    std::optional<QString> status;
    QString warning;
};

class ConnectionController : public QObject
{
    Q_OBJECT

public:
    enum class State { Disconnected, Settling, Connected, Waiting };
    Q_ENUM(State)

    // ports: the machine's ports (its watch follows them while no port is
    // open); exists: whether a device the system does not list is there.
    ConnectionController(RepeaterSession &session, PortWatcher &ports, ReconnectWatch::DeviceCheck exists,
                         ConnectionTiming timing, QObject *parent = nullptr);

    State state() const { return m_state; }
    // The port is open and the settling pause is over: frames may go out.
    bool ready() const { return m_state == State::Connected; }
    // Whole seconds of the settling pause left, rounded up; 0 unless settling.
    int settlingSecondsLeft() const;

    // The adapter a port number in the box stands for: the one picked from
    // the list, or at the start the one last connected to by that number,
    // else the one the number names now. A typed number stands for none.
    void setMeant(std::optional<PortIdentity> meant) { m_meant = std::move(meant); }
    std::optional<PortIdentity> meant() const { return m_meant; }
    void chooseMeant(const QString &boxText, const std::optional<StoredPort> &stored);

    // Opens what the box names: a device ("/dev/ttyUSB0", "COM3") as it is, a
    // number only when it still names the adapter it stands for. false, with
    // connectFailed, when it does not open; an open port stays as it is.
    bool connectTo(const QString &boxText);
    // Disconnect: the port closes and no lost adapter is waited for.
    void disconnect();
    // The tool quits: the port closes and nothing more is reported.
    void closeForQuit();
    // A replay begins: no reconnection behind its back.
    void stopWaiting();
    // Whether a lost adapter is being looked for.
    bool waiting() const { return m_watch.isWatching(); }
    // How many times it has been looked for since it went away.
    int reconnectLooks() const { return m_watch.looks(); }

    void setAutoReconnect(bool on);
    bool autoReconnect() const { return m_autoReconnect; }
    // While the tool closes, a lost adapter is not waited for.
    void setClosing(bool closing) { m_closing = closing; }

    // The number connected by, if any, and the adapter that is open.
    std::optional<int> openNumber() const { return m_openNumber; }
    PortIdentity openIdentity() const { return m_openIdentity; }
    // The status line's piece: the open port, or the pause counting down;
    // empty while no port is open. Its tooltip says more.
    QString portText() const;
    QString portToolTip() const;
    // How long a lost adapter is waited for: "1 minute", "10 minutes".
    QString reconnectPeriod() const;

Q_SIGNALS:
    void stateChanged(ConnectionController::State state);
    // The port opened (by Connect or by a reconnection); settling begins.
    void opened();
    // The settling pause is over.
    void settled();
    // The port closed: Disconnect, or the adapter went away. keepTraffic
    // while the tool waits for it to come back.
    void closed(bool keepTraffic);
    // Connect did not open the port; why, for "Connect failed. <why>".
    void connectFailed(const QString &why);
    // A Connect by number: remember the adapter it stood for.
    void portChosen(const StoredPort &port);
    void portTextChanged();
    void notice(const ConnectionNotice &notice);

private:
    bool open(bool tellFailure);
    void endPause();
    void setState(State state);
    void session_deviceLost(const QString &device, const QString &reason);
    void watch_returned(const QString &device);
    void watch_gaveUp();

    RepeaterSession &m_session;
    PortWatcher &m_ports;
    ConnectionTiming m_timing;
    ReconnectWatch m_watch;
    QTimer m_pause;
    QTimer m_tick; // the countdown of the status line, once a second
    State m_state = State::Disconnected;
    std::optional<PortIdentity> m_meant;
    std::optional<int> m_openNumber;
    PortIdentity m_openIdentity;
    QString m_failure; // why the adapter, back, did not open
    bool m_autoReconnect = false;
    bool m_closing = false;
    bool m_awayShown = false; // the status line says the adapter went away
};

} // namespace tavik
