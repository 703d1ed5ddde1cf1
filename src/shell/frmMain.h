#pragma once

// The main window: every control of the tool, its start-up, the serial
// connection and the handlers that tie the subsystems together.

#include "presentation/MessageHistory.h"
#include "presentation/RefreshCycle.h"
#include "serial/PortList.h"
#include "serial/PortWatcher.h"
#include "serial/ReconnectWatch.h"
#include "session/ConnectionController.h"
#include "session/RepeaterSession.h"
#include "session/Replay.h"
#include "shell/LearnedListFlow.h"
#include "shell/ShellEnvironment.h"
#include "shell/VisitControl.h"
#include "state/ModSniffer.h"
#include "view/InspectorWindow.h"
#include "view/MessagesWindow.h"
#include "view/StatusLine.h"
#include "workflows/Workflows.h"

#include <QDateTime>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class frmMain;
}

namespace tavik {

class PortBox;
class ReplayControl;
class ReplyLabels;
class InspectorModel;
class InspectorWindow;
class MessagesWindow;
class Messenger;
class ProgramLauncher;
class RegistryReader;
class ToolSettings;
class ArchiveControl;
class WalkTestControl;
class ZoneDashboard;

inline const QString DeviceTableFullText =
    QStringLiteral("Device table full: 1000 devices are stored and further devices are not. "
                   "\"Clear List\" (under Discover ID) or \"Unload Sensorlist\" makes room.");

// The controls keep the names of the form (Command1, List4, Timer4 ...):
// tests and automation find them by object name. What the numbered ones are:
//   List1  the event list (a line when a device is first heard or changes its message)
//   List2  "Discovered": devices found by discovery
//   List3  the device summary, rebuilt at every refresh tick
//   List4  the traffic list, one entry a received line
//   List5  "Devices learned into Repeater" (delete frame)
//   List6  "Devices to be deleted"
//   List7  "Learn-in"
//   Shape1 "Connected", Shape2 "Message", Shape3 "Jamming", Shape4 "-6 db" (lamps)
//   Timer3 the "Message" lamp (500 ms), Timer4 the refresh (1500 ms),
//   Timer5 the device-list window (2000 ms, once per "Load Rep.dev.")
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int MaxListEntries = 32700;

    frmMain(ModSniffer &state, ShellEnvironment env, QWidget *parent = nullptr);
    ~frmMain() override;

    RepeaterSession &session() { return m_session; }
    ZoneDashboard &dashboard() { return *m_dashboard; }
    ModSniffer &state() { return m_state; }

    // True while the port is open and the function buttons wait for the
    // settling pause to end: nothing is sent meanwhile.
    bool connectPending() const { return m_connection->state() == ConnectionController::State::Settling; }
    // The port is open and the settling pause is over: frames may go out.
    bool portReady() const { return m_connection->ready(); }
    ConnectionController &connection() { return *m_connection; }
    // The visits of this run: the one going on, the one that ended last.
    const VisitBook &visits() const { return m_visitControl->book(); }
    ArchiveControl &archive() { return *m_archiveControl; }
    WalkTestControl &walkTest() { return *m_walkTestControl; }
    const StatusLine &statusLine() const { return *m_statusLine; }
    // The machine's ports, as the port box shows them.
    PortWatcher &portWatcher() { return *m_portWatcher; }
    // The status line's piece that names the open port, or counts the pause down.
    QString portLineText() const { return m_statusLine->port(); }

    // "Settings...": the three values of app.ini, saved where the file may be written again.
    void Settings_Click();
    // No app.ini in the folder: a first start, where the tool offers the settings.
    bool settingsFileMissing() const;

    // Replays a recorded log (see Replay); false, and the user told why, when
    // the file cannot be replayed. speed: a factor, or Replay::MaxSpeed.
    bool startReplay(const QString &path, double speed, const std::optional<ReplayRange> &range = std::nullopt);
    Replay &replay() { return *m_replay; }

    // The device inspector's table, kept up to date at every refresh tick,
    // and its window (null until opened from the "View" menu).
    InspectorModel &inspectorModel() { return *m_inspectorModel; }
    InspectorWindow *inspector() const { return m_inspector; }
    // The counts of the status line: overdue, warnings, not learned.
    QString healthCountsText() const { return m_statusLine->healthCounts(); }
    // The status line's record of the repeater's modes, as this tool set them.
    QString modeLineText() const { return m_statusLine->modes(); }
    QString lastReplyText() const { return m_statusLine->lastReply(); }

    // The tool's own settings file (beside app.ini).
    ToolSettings &toolSettings() { return *m_toolSettings; }

    // The status line below the window's controls: the newest message,
    // whole (the line shows it cut when it does not fit); every message is
    // kept with its time for View > Messages.
    QString statusText() const { return m_statusLine->message(); }
    void showStatus(const QString &text);
    const MessageHistory &messages() const { return m_statusLine->history(); }
    MessagesWindow *messagesWindow() const { return m_messagesWindow; }

Q_SIGNALS:
    // Every frame handed to the port, in order.
    void frameSent(const QByteArray &frame);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Command1_Click(); // Connect
    void Command2_Click(); // Disconnect
    void Command3_Click(); // Quit
    void Command4_Click(); // Clear the event list
    void Info_Click();
    void DeviceInspector_Click();
    void ViewDashboard_Toggled(bool shown);
    void Messages_Click();
    void syncDashboardAction();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();
    // Hands a frame to the port; false when no port is open.
    bool SendFrame(const QByteArray &frame);
    // The changes of the repeater's memory, asked first and backed up.
    void Command13_Click(); // Load Rep.dev.
    void Command15_Click(); // OK in the delete frame
    void Command18_Click(); // Learn Sensors
    void Command22_Click(); // Set Repeater ID
    // Asks (listing the devices, after the backup), then runs the handler and
    // offers to read the list again.
    void changeLearnedList(const QList<PlannedDevice> &devices, LearnedListFlow::Question question,
                           WorkflowOutcome (Workflows::*handler)(const WorkflowInputs &), bool deleting);
    void ReadAgain_Click();
    void session_reply(const QString &text, qint64 timeMs);
    void showModes();

    void startUp();
    void showPortLine();
    void connection_opened();
    void connection_settled();
    // Disconnect's steps; a drop that is being reconnected keeps the traffic list.
    void connection_closed(bool keepTraffic);
    void connection_notice(const ConnectionNotice &notice);
    void addTrafficMarker(const QString &text);
    // The tool's own record of whether it hears the installation, for the
    // inspector's judgement of silence.
    void updateListening();
    LinkState linkState() const;
    void clearSessionData();
    void ReconnectAutomatically_Toggled(bool on);
    void showLogging();
    // The visit's time spent listening, as the health knows it now.
    qint64 logSize() const;
    qint64 listenedMs(const std::optional<Visit> &visit) const;
    void ApplySerialSettings();
    void setFunctionButtonsEnabled(bool enabled);
    void showDisconnected();
    void session_trafficLines(const QStringList &entries);
    void session_eventLines(const QStringList &events);
    void session_lampsChanged(quint32 jamming, quint32 attenuation);
    void session_overrun();
    void session_logFailed(const QString &path, const QString &error);
    void ReplayLog_Click();
    void setReplaying(bool replaying);
    void wireHandlers();
    WorkflowInputs inputs() const;
    void apply(const WorkflowOutcome &outcome);

    std::unique_ptr<Ui::frmMain> ui;
    ModSniffer &m_state;
    ShellEnvironment m_env;
    RepeaterSession m_session;
    // The session's port control, under the name the handlers use.
    CommControl &MSComm1;
    QTimer Timer3;
    QTimer Timer4;
    QTimer Timer5;
    RefreshCycle m_refreshCycle; // what Timer4 shows
    std::unique_ptr<ZoneDashboard> m_dashboard;
    std::unique_ptr<Workflows> m_workflows;
    QPointer<QWidget> m_overrunBox;
    bool m_trafficKept = false; // the drop being reconnected kept the traffic list
    bool m_closing = false;
    bool m_tableFullShown = false;
    StatusLine *m_statusLine = nullptr;
    QPointer<MessagesWindow> m_messagesWindow;
    // Whether this tool has switched sniffer mode since it started.
    bool m_snifferSetByTool = false;
    ReplyLabels *m_frameReplies = nullptr;
    // After a Disconnect the captions are reset, the mode flags are not.
    bool m_modesStale = false;
    LearnedListFlow *m_listFlow = nullptr;
    VisitControl *m_visitControl = nullptr;
    WalkTestControl *m_walkTestControl = nullptr;
    ArchiveControl *m_archiveControl = nullptr;
    std::unique_ptr<InspectorModel> m_inspectorModel;
    QPointer<InspectorWindow> m_inspector;
    std::unique_ptr<Replay> m_replay;
    std::unique_ptr<ToolSettings> m_toolSettings;
    PortWatcher *m_portWatcher = nullptr;
    PortBox *m_portBox = nullptr;
    ReplayControl *m_replayControl = nullptr;
    ConnectionController *m_connection = nullptr;
};

} // namespace tavik
