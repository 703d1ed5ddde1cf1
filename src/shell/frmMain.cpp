/*
 * Builds the main window and joins the repeater session, the port connection, the workflows and
 * the controls for visits, archive, replay and walk test. Traffic comes in through session signals
 * that fill the lists and lamps, while the Timer4 tick turns the shared state in m_state into the
 * summary, the dashboard and the inspector. A click on a workflow button goes the other way:
 * inputs() takes a snapshot of the controls, the handler returns a WorkflowOutcome, and apply()
 * sends its frames and updates the window. Connection and replay exclude each other, and
 * m_modesStale and m_snifferSetByTool record how far the repeater's modes are known.
 */
#include "shell/frmMain.h"

#include "common/Basic.h"
#include "common/Version.h"
#include "controls/Colours.h"
#include "controls/ElidedLabel.h"
#include "controls/Messenger.h"
#include "data/DeviceListReader.h"
#include "data/SensorListFile.h"
#include "data/SnifferParser.h"
#include "files/Settings.h"
#include "files/ToolSettings.h"
#include "presentation/InspectorModel.h"
#include "presentation/RefreshCycle.h"
#include "presentation/StatusDecoder.h"
#include "shell/ArchiveControl.h"
#include "shell/LearnedListFlow.h"
#include "shell/Pictures.h"
#include "shell/PortBox.h"
#include "shell/ReplayControl.h"
#include "shell/SysInfo.h"
#include "shell/VisitControl.h"
#include "shell/WalkTestControl.h"
#include "shell/frmAbout.h"
#include "ui_frmMain.h"
#include "view/InspectorWindow.h"
#include "view/ListBoxes.h"
#include "view/MessagesWindow.h"
#include "view/ReplyLabels.h"
#include "view/StatusLine.h"
#include "view/WindowPlacement.h"
#include "view/ZoneDashboard.h"
#include "workflows/Workflows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>

namespace tavik {

frmMain::frmMain(ModSniffer &state, ShellEnvironment env, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::frmMain>())
    , m_state(state)
    , m_env(WithDefaults(std::move(env)))
    , m_session(state, QDir(m_env.folder).filePath(TrafficLogFileName), m_env.locale)
    , MSComm1(m_session.MSComm1)
{
    // These three are dereferenced later without another test, so the caller has to supply them.
    // The check itself runs only in builds where assertions are enabled.
    Q_ASSERT(m_env.messenger && m_env.registry && m_env.launcher);

    ui->setupUi(this);
    // Fixed dialog frame: no minimise, maximise or close button; left through Quit or Exit.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A status line below the drawn layout, for what the technician must see
    // at once, in the form's small font so its pieces share the fixed width.
    m_statusLine = new StatusLine(QList<QPair<QString, double>>(ReplaySpeeds.cbegin(), ReplaySpeeds.cend()), this);
    QFont statusFont = font();
    statusFont.setPointSizeF(8);
    m_statusLine->setFont(statusFont);
    setStatusBar(m_statusLine);
    // The window grows by the height of the status bar before its size is fixed, so the central
    // area keeps its drawn height: a form 600 high with a bar of 22 becomes 622. In the opposite
    // order the fixed size would leave the bar to take its room from the layout.
    resize(width(), height() + statusBar()->sizeHint().height());
    setFixedSize(size());

    // The layout was drawn for a small dialog font.
    QFont small = font();
    small.setPointSizeF(8);
    centralWidget()->setFont(small);
    // The pop-up frames cover the traffic list when shown.
    for (QWidget *frame : {static_cast<QWidget *>(ui->frameZoneOverview), static_cast<QWidget *>(ui->frameDelete),
                           static_cast<QWidget *>(ui->frameDiscover), static_cast<QWidget *>(ui->FrameExtendedMode)})
        frame->setAutoFillBackground(true);

    // Children of the window, so that they are found by name like its controls.
    for (QTimer *timer : {&Timer3, &Timer4, &Timer5})
        timer->setParent(this);
    // The timers are members and children of the window at once. This does not delete them twice:
    // members are destroyed before the base class deletes its children, and a destroyed QObject
    // leaves its parent's child list.
    Timer3.setObjectName(QStringLiteral("Timer3"));
    Timer4.setObjectName(QStringLiteral("Timer4"));
    Timer5.setObjectName(QStringLiteral("Timer5"));
    Timer3.setInterval(m_env.lampIntervalMs);
    Timer4.setInterval(m_env.refreshIntervalMs);
    Timer5.setInterval(m_env.deviceListWindowMs);
    // Timer5 marks the end of one device list reading, so it fires once for each start. Starting
    // it again while it runs, as apply() may, begins the full window anew.
    Timer5.setSingleShot(true);
    // One list of the machine's ports for the port box and the reconnection.
    m_portWatcher = new PortWatcher(m_env.listPorts, this);
    m_portWatcher->setObjectName(QStringLiteral("portWatcher"));
    m_portWatcher->setPollInterval(m_env.portPollMs);
    m_connection =
        new ConnectionController(m_session, *m_portWatcher, m_env.deviceExists,
                                 {m_env.connectPauseMs, m_env.reconnectPollMs, m_env.reconnectGiveUpMs}, this);
    m_connection->setObjectName(QStringLiteral("connection"));
    m_portBox = new PortBox(ui->Combo2, *m_portWatcher, *m_connection, m_env.portPollMs, this);
    m_toolSettings = std::make_unique<ToolSettings>(QDir(m_env.folder).filePath(ToolSettingsFileName));

    // Fixed-pitch lists, so the columns of sniffer lines line up.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont terminal = fixed;
    terminal.setPointSizeF(9);
    ui->List4->setFont(terminal);
    ui->List3->setFont(terminal);
    QFont eventFont = ui->List1->font();
    eventFont.setPointSizeF(9.75);
    eventFont.setBold(true);
    ui->List1->setFont(eventFont);
    // Under steady traffic the lists scroll four times a second: each update
    // costs more than drawing its lines, and nobody reads faster than that. A
    // line after a quiet spell is shown as soon as it is read.
    ui->List4->setUpdateInterval(m_env.listUpdateMs);
    ui->List1->setUpdateInterval(m_env.listUpdateMs);
    // The port wakes once for a burst on the line, not for every few bytes of it.
    MSComm1.setReceiveBatching(m_env.receiveBatchMs);

    ui->Label10->setText(StatusLegendText());
    // Screen readers read the legend itself, not only its name.
    ui->Label10->setAccessibleDescription(StatusLegendText().simplified());
    setBackgroundColour(ui->Label12, classColour(ColourClass::Ideal));
    setBackgroundColour(ui->Label13, classColour(ColourClass::Good));
    setBackgroundColour(ui->Label14, classColour(ColourClass::Bad));
    ui->Shape3->setFillColor(Colour::Grey);
    ui->Shape4->setFillColor(Colour::Grey);
    ui->Shape1->setFillColor(Colour::Red);
    ui->Shape2->setFillColor(Colour::White);

    // The objects from here on are built in order of use: the replay needs the session, its
    // control needs the replay and the status line, and the archive callbacks call on the visit
    // control and the inspector model.
    m_dashboard = std::make_unique<ZoneDashboard>(ui->frameZoneOverview);
    // The repeater's last answer inside each workflow frame, where the technician looks.
    m_frameReplies = new ReplyLabels({{ui->frameDiscover, "replyDiscover", QRect(104, 172, 106, 66)},
                                      {ui->frameDelete, "replyDelete", QRect(182, 252, 78, 140)},
                                      {ui->FrameExtendedMode, "replyExtended", QRect(24, 202, 290, 20)}},
                                     this);
    // Entries are taken out of the lists that go to the repeater with Delete or a double click.
    MakeEntriesRemovable(ui->List6);
    MakeEntriesRemovable(ui->List7);

    m_workflows = std::make_unique<Workflows>(m_state, m_env.folder);
    m_listFlow = new LearnedListFlow(m_state, *m_env.messenger, this, m_env.folder, m_env.now);
    m_replay = std::make_unique<Replay>(m_session);
    m_replayControl = new ReplayControl(*m_replay, m_statusLine->replayBar(), *m_env.messenger, this, m_env.locale);
    m_inspectorModel = std::make_unique<InspectorModel>(m_state.Devices, m_state.Zones, m_state.Health, m_env.locale);

    m_visitControl =
        new VisitControl(m_env, *m_toolSettings, m_statusLine, {ui->NewVisit, ui->VisitDetails, ui->EndVisit}, this);
    // The size is passed as a function, not as a number, because the log grows while a visit runs
    // and the value is wanted as it is at the moment of asking.
    m_visitControl->setLogSize([this] { return logSize(); });
    m_archiveControl = new ArchiveControl(
        m_env, *m_toolSettings,
        [this](const Visit &visit) {
            // Up to date, not as of the last tick.
            m_inspectorModel->refresh(m_session.clockMs());
            return SnapshotVisit(visit.id, visit, *m_inspectorModel, m_state.Zones, listenedMs(visit), logSize());
        },
        [this] { return m_visitControl->book().current(); }, this);
    m_archiveControl->setReplayStarter([this](const ReplayRange &range) {
        // Not over a live connection: the replay would mix with the traffic.
        if (m_session.isOpen()) {
            m_env.messenger->tell(this, QMessageBox::Information,
                                  QStringLiteral("Disconnect first: a replay does not run beside a connection."));
            return false;
        }
        return startReplay(m_session.logPath(), 1, range);
    });

    m_walkTestControl = new WalkTestControl(m_env, *m_toolSettings, m_state, m_session, *m_visitControl, this);

    // Handlers are connected before startUp() changes the controls, so a change there would
    // already reach them; startUp() blocks signals where that is unwanted. The two periodic timers
    // start last, because their ticks work on the table, panels and settings that startUp()
    // prepares.
    wireHandlers();
    startUp();

    Timer3.start();
    Timer4.start();
}

frmMain::~frmMain()
{
    // Nothing of what is closed goes to a walk test any more.
    m_session.setPacketWatcher({});
    m_session.close();
}

// Called once, from the constructor, after every object named here has been created. A second call
// would connect everything twice, and each click would then run its handler two times.
void frmMain::wireHandlers()
{
    connect(ui->Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    connect(ui->Command2, &QPushButton::clicked, this, &frmMain::Command2_Click);
    connect(ui->Command3, &QPushButton::clicked, this, &frmMain::Command3_Click);
    connect(ui->Command4, &QPushButton::clicked, this, &frmMain::Command4_Click);
    connect(ui->Connect, &QAction::triggered, this, &frmMain::Command1_Click);
    connect(ui->Disconnect, &QAction::triggered, this, &frmMain::Command2_Click);
    connect(ui->Exit, &QAction::triggered, this, &frmMain::Command3_Click);
    connect(ui->Info, &QAction::triggered, this, &frmMain::Info_Click);
    connect(ui->DeviceInspector, &QAction::triggered, this, &frmMain::DeviceInspector_Click);
    connect(ui->ViewDashboard, &QAction::toggled, this, &frmMain::ViewDashboard_Toggled);
    connect(ui->Messages, &QAction::triggered, this, &frmMain::Messages_Click);
    connect(m_statusLine, &StatusLine::messagesRequested, this, &frmMain::Messages_Click);
    connect(m_statusLine, &StatusLine::readAgainRequested, this, &frmMain::ReadAgain_Click);
    connect(m_listFlow, &LearnedListFlow::readAgainOffered, m_statusLine, &StatusLine::offerReadAgain);
    connect(m_listFlow, &LearnedListFlow::status, this, &frmMain::showStatus);
    connect(m_listFlow, &LearnedListFlow::panelsCleared, this, [this] { m_dashboard->ClearZonePanels(m_state.Zones); });
    connect(ui->ReplayLog, &QAction::triggered, this, &frmMain::ReplayLog_Click);
    connect(ui->Settings, &QAction::triggered, this, &frmMain::Settings_Click);
    connect(m_visitControl, &VisitControl::status, this, &frmMain::showStatus);
    connect(m_visitControl, &VisitControl::begunOnOpenPort, this, &frmMain::connection_opened);
    connect(m_visitControl, &VisitControl::ended, m_archiveControl, &ArchiveControl::visitEnded);
    connect(m_archiveControl, &ArchiveControl::status, this, &frmMain::showStatus);
    connect(m_archiveControl, &ArchiveControl::waitingChanged, m_statusLine, &StatusLine::setArchiveWaiting);
    connect(ui->Sites, &QAction::triggered, m_archiveControl, &ArchiveControl::showSites);
    connect(ui->WalkTest, &QAction::triggered, m_walkTestControl, &WalkTestControl::show);
    connect(m_walkTestControl, &WalkTestControl::status, this, &frmMain::showStatus);
    connect(m_archiveControl, &ArchiveControl::exportSaved, m_visitControl, &VisitControl::exportSaved);
    // A changed visit is passed on to both places that depend on it: the title of an inspector
    // that happens to be open, and the archive control, which gets the current visit.
    connect(m_visitControl, &VisitControl::changed, this, [this] {
        if (m_inspector)
            m_inspector->setWindowTitle(m_visitControl->inspectorTitle());
        m_archiveControl->visitChanged(m_visitControl->book().current());
    });
    m_archiveControl->setCompare(
        [this](const std::optional<LastVisit> &last) { m_inspectorModel->setLastVisit(last); });
    // Disconnect, a drop not waited for or given up, and Quit end a live visit.
    connect(m_connection, &ConnectionController::stateChanged, this, [this](ConnectionController::State state) {
        if (state == ConnectionController::State::Disconnected)
            m_visitControl->disconnected();
    });
    // The data of the earlier session goes first, then any waiting for a lost port ends, so that
    // no reconnection comes in on top of the replay.
    connect(m_replayControl, &ReplayControl::clearRequested, this, [this] {
        clearSessionData();
        m_connection->stopWaiting();
    });
    connect(m_replayControl, &ReplayControl::runningChanged, this, &frmMain::setReplaying);
    connect(m_replayControl, &ReplayControl::status, this, &frmMain::showStatus);
    connect(&m_session, &RepeaterSession::trafficLines, this, &frmMain::session_trafficLines);
    connect(&m_session, &RepeaterSession::eventLines, this, &frmMain::session_eventLines);
    connect(&m_session, &RepeaterSession::lampsChanged, this, &frmMain::session_lampsChanged);
    // The lamp turns yellow on activity and is set back to white by the next Timer3 tick. It is
    // not timed from the activity itself, so it stays lit for anything up to one lamp interval.
    connect(&m_session, &RepeaterSession::linkActivity, this, [this] { ui->Shape2->setFillColor(Colour::Yellow); });
    connect(&m_session, &RepeaterSession::overrun, this, &frmMain::session_overrun);
    connect(&m_session, &RepeaterSession::logFailed, this, &frmMain::session_logFailed);
    connect(&m_session, &RepeaterSession::frameSent, this, &frmMain::frameSent);
    connect(&Timer3, &QTimer::timeout, this, &frmMain::Timer3_Timer);
    connect(&Timer4, &QTimer::timeout, this, &frmMain::Timer4_Timer);
    connect(&Timer5, &QTimer::timeout, this, &frmMain::Timer5_Timer);
    connect(m_connection, &ConnectionController::opened, this, &frmMain::connection_opened);
    connect(m_connection, &ConnectionController::settled, this, &frmMain::connection_settled);
    connect(m_connection, &ConnectionController::closed, this, &frmMain::connection_closed);
    connect(m_connection, &ConnectionController::notice, this, &frmMain::connection_notice);
    connect(m_connection, &ConnectionController::portTextChanged, this, &frmMain::showPortLine);
    connect(m_connection, &ConnectionController::connectFailed, this, [this](const QString &why) {
        m_env.messenger->tell(this, QMessageBox::Warning, QStringLiteral("Connect failed. %1").arg(why));
    });
    connect(m_connection, &ConnectionController::portChosen, this, [this](const StoredPort &port) {
        if (!m_toolSettings->setLastPort(port))
            showStatus(m_toolSettings->error());
    });
    connect(ui->ReconnectAutomatically, &QAction::toggled, this, &frmMain::ReconnectAutomatically_Toggled);

    // These buttons need nothing before or after their workflow, so one table serves them all.
    // Command13, Command15, Command18 and Command22 are wired separately, because they receive
    // waiting lines, stop the listening or ask a question first.
    const struct
    {
        QAbstractButton *button;
        WorkflowOutcome (Workflows::*handler)(const WorkflowInputs &);
    } buttons[] = {
        {ui->Command5, &Workflows::Command5_Click},
        {ui->Command6, &Workflows::Command6_Click},
        {ui->Command7, &Workflows::Command7_Click},
        {ui->Command8, &Workflows::Command8_Click},
        {ui->Command9, &Workflows::Command9_Click},
        {ui->Command10, &Workflows::Command10_Click},
        {ui->Command11, &Workflows::Command11_Click},
        {ui->Command12, &Workflows::Command12_Click},
        {ui->Command14, &Workflows::Command14_Click},
        {ui->Command16, &Workflows::Command16_Click},
        {ui->Command17, &Workflows::Command17_Click},
        {ui->Command19, &Workflows::Command19_Click},
        {ui->Command20, &Workflows::Command20_Click},
        {ui->Command21, &Workflows::Command21_Click},
        {ui->Command23, &Workflows::Command23_Click},
        {ui->Command24, &Workflows::Command24_Click},
        {ui->btnExtendedMode, &Workflows::btnExtendedMode_Click},
    };
    for (const auto &b : buttons) {
        // The member pointer is copied and captured by value: the table is gone when
        // wireHandlers() returns, long before the first click. inputs() is called inside the
        // lambda for the same reason, so the handler sees the controls as they are at the click.
        auto handler = b.handler;
        connect(b.button, &QAbstractButton::clicked, this,
                [this, handler] { apply((m_workflows.get()->*handler)(inputs())); });
    }
    connect(ui->Command13, &QAbstractButton::clicked, this, &frmMain::Command13_Click);
    connect(ui->Command15, &QAbstractButton::clicked, this, &frmMain::Command15_Click);
    connect(ui->Command18, &QAbstractButton::clicked, this, &frmMain::Command18_Click);
    connect(ui->Command22, &QAbstractButton::clicked, this, &frmMain::Command22_Click);
    connect(&m_session, &RepeaterSession::replyReceived, this, &frmMain::session_reply);
    // Every change of the switch sends, however it came: a click, the keyboard,
    // an accessibility action or code.
    connect(ui->Check1, &QCheckBox::toggled, this, [this] { apply(m_workflows->Check1_Click(inputs())); });
}

// ---- Start-up ----

void frmMain::startUp()
{
    // The preset frames have to exist before any workflow runs; apply() also compares sent frames
    // with two of them to notice that sniffer mode was switched.
    BuildPresetFrames(m_state.Frames);
    setFunctionButtonsEnabled(false);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Centres the window in the area left free by task bars: with a left edge of 0, a width of
        // 1920 and a window 800 wide, the left side lands at (1920 - 800) / 2 = 560. The area's
        // own left and top are added, as they need not be zero.
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
    }

    // The structure starts with the values already in the state, so a setting that ReadSettings
    // does not fill in keeps its earlier value instead of becoming empty.
    AppSettings settings{m_state.ComPort, m_state.LogSetting, m_state.ExtendedSetting};
    ReadSettings(QDir(m_env.folder).filePath(SettingsFileName), settings);
    m_state.ComPort = settings.ComPort;
    m_state.LogSetting = settings.LogSetting;
    m_state.ExtendedSetting = settings.ExtendedSetting;
    // The port box starts only after the settings are read, because it is given the port name from
    // them together with the last port kept in the tool settings.
    m_portBox->start(m_state.ComPort, m_toolSettings->lastPort());
    if (m_state.ExtendedSetting == QLatin1String("ON"))
        ui->btnExtendedMode->show();
    showLogging();
    {
        // With signals on, this would run ReconnectAutomatically_Toggled and write the value just
        // read back to the tool settings. As the handler is skipped, the connection is told
        // directly below.
        QSignalBlocker block(ui->ReconnectAutomatically);
        ui->ReconnectAutomatically->setChecked(m_toolSettings->reconnectAutomatically());
    }
    m_connection->setAutoReconnect(m_toolSettings->reconnectAutomatically());
    if (!m_toolSettings->error().isEmpty())
        showStatus(m_toolSettings->error());
    ApplySerialSettings();
    // Row numbering starts afresh with the table.
    m_state.Devices.ResetDeviceTable();
    m_dashboard->InitZonePanels();

    // The type and ID lists are fixed: typed text is used, never added to them.
    ui->Combo1->setInsertPolicy(QComboBox::NoInsert);
    ui->Combo3->setInsertPolicy(QComboBox::NoInsert);
    ui->Combo1->clear();
    ui->Combo1->addItems(ListedSensorTypes());
    ui->Combo1->setEditText(QStringLiteral("-"));
    ui->Combo3->clear();
    // Gives the sixteen entries 0 to 15, so an entry's index equals the number it shows and index
    // 0 selects ID 0.
    for (int i = 0; i <= 15; ++i)
        ui->Combo3->addItem(QString::number(i));
    ui->Combo3->setCurrentIndex(0);

    showDisconnected();
    showModes();
}

void frmMain::ApplySerialSettings()
{
    // Means 57600 baud, no parity, 8 data bits and 1 stop bit. The text is kept in the state as
    // well as being given to the port, so the two have to be changed together.
    m_state.CommSettings = QStringLiteral("57600,N,8,1");
    MSComm1.setSettings(m_state.CommSettings);
    MSComm1.setHandshaking(0);
    MSComm1.setSThreshold(1);
}

// Buttons left out of this list do not follow the connection; their workflows learn from the
// connected flag in inputs() whether the port is ready. The state of Command13 has a second use:
// ReadAgain_Click takes it as the sign that a reading can start.
void frmMain::setFunctionButtonsEnabled(bool enabled)
{
    const QWidgetList buttons{ui->Command5,  ui->Command6,  ui->Command7,       ui->Command8,
                              ui->Command9,  ui->Command10, ui->Command11,      ui->Command12,
                              ui->Command13, ui->Command20, ui->btnExtendedMode};
    for (QWidget *b : buttons)
        b->setEnabled(enabled);
}

// ---- Connection ----

void frmMain::Command1_Click()
{
    // A replay runs without the port.
    if (m_replay->isRunning())
        return;
    // The port name is read at the click, so typed text counts as well as a chosen entry, and a
    // port changed in the settings takes effect here. The result is not returned: it arrives
    // through the opened, settled and connectFailed signals.
    m_state.ComPort = ui->Combo2->currentText();
    // The traffic of this connection belongs to a visit: which site is asked first.
    m_visitControl->beforeConnect(m_session.isOpen());
    m_connection->connectTo(m_state.ComPort);
}

void frmMain::showPortLine()
{
    m_statusLine->setPort(m_connection->portText(), m_connection->portToolTip());
}

// Serves both the start of the program and the end of a connection. The status text and the
// traffic list are left alone, since connection_closed() decides about those.
void frmMain::showDisconnected()
{
    // A replay keeps Connect disabled until it ends.
    ui->Command1->setEnabled(!m_replay->isRunning());
    ui->Command2->setEnabled(false);
    ui->Shape1->setFillColor(Colour::Red);
    setFunctionButtonsEnabled(false);
    ui->Combo2->show();
    ui->Label19->show();
    m_portBox->fill();
}

void frmMain::Command2_Click()
{
    // Disabled before the disconnect begins, so that a second click cannot ask for it again while
    // the first is at work. connection_opened() enables the button for the next connection.
    ui->Command2->setEnabled(false);
    m_connection->disconnect();
}

// Runs when the port opens and also when a visit begins on a port that is already open. The
// function buttons are not enabled here: they wait for connection_settled(), so nothing is sent
// from them in between.
void frmMain::connection_opened()
{
    // A reconnection continues the visit.
    VisitSource source;
    source.kind = VisitSource::Live;
    source.portNumber = m_connection->openNumber();
    source.device = MSComm1.openedDevice();
    source.adapter = m_connection->openIdentity();
    m_visitControl->connected(source);
    ui->Command1->setEnabled(false);
    ui->Command2->setEnabled(true);
    ui->Shape1->setFillColor(Colour::Green);
    // Live times from now on.
    m_inspectorModel->setTimesEstimated(false);
}

void frmMain::connection_settled()
{
    // Only now may the function buttons send. The port choice is hidden for as long as the
    // connection lasts, and showDisconnected() brings it back.
    setFunctionButtonsEnabled(true);
    ui->Combo2->hide();
    ui->Label19->hide();
    updateListening();
}

// Listening stops first, with the session time of the closing, so the silence that follows is not
// counted against the devices. keepTraffic leaves the traffic list standing, for example to have a
// marker follow the lines already shown.
void frmMain::connection_closed(bool keepTraffic)
{
    ui->Command2->setEnabled(false);
    m_state.Health.stopListening(m_session.clockMs());
    showDisconnected();
    if (!keepTraffic)
        ui->List4->Clear();
    // Without a link the repeater's modes can change unseen, so they count as unknown until a
    // frame that sets them has been sent. The flag is set before apply(), which redraws the mode
    // line and reassesses listening with it.
    m_modesStale = true;
    m_listFlow->reset();
    apply(PortClosed());
}

void frmMain::connection_notice(const ConnectionNotice &notice)
{
    // The three parts are independent, and a notice may carry any mix of them. An empty marker or
    // warning means none, but the status is optional: a present, empty text is shown too and so
    // clears the message.
    if (!notice.marker.isEmpty())
        addTrafficMarker(notice.marker);
    if (notice.status)
        showStatus(*notice.status);
    if (!notice.warning.isEmpty())
        m_env.messenger->tell(this, QMessageBox::Warning, notice.warning);
}

// The text "port lost" at five past two gives "---- 14:05:00 port lost ----". Both values go in
// with a single arg() call, so a percent sign in the text is not mistaken for a placeholder.
void frmMain::addTrafficMarker(const QString &text)
{
    // Listed only: the marker is no received data, so it is neither parsed nor logged.
    AppendBounded(ui->List4, MaxListEntries,
                  {QStringLiteral("---- %1 %2 ----").arg(m_env.now().toString(QStringLiteral("HH:mm:ss")), text)});
}

void frmMain::Command3_Click()
{
    // The port is closed before the program is told to quit, so the visit and the session end
    // while the window and its controls still exist.
    m_connection->closeForQuit();
    ui->Command1->setEnabled(true);
    ui->Command2->setEnabled(false);
    ui->Shape1->setFillColor(Colour::Red);
    m_env.quit();
}

void frmMain::Settings_Click()
{
    const QString path = QDir(m_env.folder).filePath(SettingsFileName);
    // The file is examined before the dialog opens, and the same result goes to the dialog and
    // later to the saving, so both act on what was found at this moment.
    const SettingsFileCheck file = CheckSettingsFile(path);
    const SettingsChoice current{{ui->Combo2->currentText().trimmed(), m_state.LogSetting, m_state.ExtendedSetting},
                                 m_toolSettings->archiveServer()};
    const std::optional<SettingsChoice> choice = m_env.editSettings(this, current, m_portWatcher->ports(), file);
    if (!choice)
        return;
    // Points into choice, which lives until the end of the function. No choice means the dialog
    // was left without one, and then neither the running state nor a file is changed.
    const AppSettings *chosen = &choice->app;
    // The archive server is stored with the tool settings, apart from the settings file written
    // further down. Failing to store it is reported, but the chosen server is still used for this
    // run.
    if (!m_toolSettings->setArchiveServer(choice->archiveServer))
        showStatus(m_toolSettings->error());
    m_archiveControl->setServer(choice->archiveServer);
    // In use at once: the port at the next Connect, the log with the next line.
    m_state.LogSetting = chosen->LogSetting;
    // The choices take effect before the file is written, so they hold for this run even when the
    // saving fails. The port name is only put into the box, and not at all while a connection is
    // open; Command1_Click moves it into the state.
    m_state.ExtendedSetting = chosen->ExtendedSetting;
    if (!m_session.isOpen())
        ui->Combo2->setEditText(chosen->ComPort);
    ui->btnExtendedMode->setVisible(m_state.ExtendedSetting == QLatin1String("ON"));
    showLogging();
    const SettingsSave save = SaveChosenSettings(path, file, *chosen);
    showStatus(save.text);
    if (save.warning)
        m_env.messenger->tell(this, QMessageBox::Warning, save.text);
}

bool frmMain::settingsFileMissing() const
{
    return !QFileInfo::exists(QDir(m_env.folder).filePath(SettingsFileName));
}

void frmMain::showLogging()
{
    // Only the exact text "Y" counts as logging switched on; a small "y" or an empty value is
    // shown as off.
    const LoggingText logging = LoggingStatus(m_state.LogSetting == QLatin1String("Y"), m_session.logPath());
    m_statusLine->setLogging(logging.text, logging.toolTip);
}

// A log that does not exist counts as size 0, the offset its first record will have. With 5000
// bytes in the file the next record starts at offset 5000.
qint64 frmMain::logSize() const
{
    // Written a record at a time and closed after each: its size is where the next one goes.
    const QFileInfo log(m_session.logPath());
    return log.exists() ? log.size() : 0;
}

qint64 frmMain::listenedMs(const std::optional<Visit> &visit) const
{
    return VisitListenedMs(visit, m_state.Health, m_session.clockMs(), m_inspectorModel->timesEstimated());
}

void frmMain::ReconnectAutomatically_Toggled(bool on)
{
    // The switch works at once, even if it cannot be stored; in that case the status line shows
    // why, and the next start reads the earlier value.
    m_connection->setAutoReconnect(on);
    if (!m_toolSettings->setReconnectAutomatically(on))
        showStatus(m_toolSettings->error());
}

void frmMain::showStatus(const QString &text)
{
    m_statusLine->setMessage(m_env.now(), text);
}

void frmMain::Messages_Click()
{
    // The window deletes itself when it is closed, so this test depends on the pointer being null
    // afterwards. While it is open, the same window is brought to the front instead of a second
    // one being made.
    if (!m_messagesWindow) {
        m_messagesWindow = new MessagesWindow(m_statusLine->history(), this);
        m_messagesWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_messagesWindow->show();
    m_messagesWindow->raise();
    m_messagesWindow->activateWindow();
}

// Lets output still waiting in the port go out before the window closes. Events are handled during
// that wait, so this function can be entered again, which is what m_closing guards against. Each
// way out after the flag is set clears it and the connection's own closing mark; leaving either
// set would block later attempts.
void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        // A second close request while the first one waits: the first decides.
        event->ignore();
        return;
    }
    if (!MSComm1.PortOpen()) {
        event->accept();
        return;
    }
    m_closing = true;
    m_connection->setClosing(true);
    // The deadline is set again by Retry; receive events, timers and clicks
    // are handled while it runs.
    while (!m_session.waitForOutput(m_env.unloadWaitSeconds * 1000)) {
        // Reached when the wait ended with output still unsent. Retry goes round the loop with a
        // full new deadline, so 5 seconds mean another 5000 ms; Ignore gives the output up and
        // closes; Abort keeps both window and connection.
        const auto answer = m_env.messenger->ask(this, QMessageBox::Question, QStringLiteral("Data cannot be sent"),
                                                 QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        if (answer == QMessageBox::Abort) {
            m_closing = false;
            m_connection->setClosing(false);
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Ignore)
            break;
    }
    m_connection->closeForQuit();
    m_closing = false;
    m_connection->setClosing(false);
    event->accept();
}

// ---- Replay ----

void frmMain::ReplayLog_Click()
{
    if (m_session.isOpen()) {
        m_env.messenger->tell(this, QMessageBox::Warning,
                              QStringLiteral("A replay runs without the repeater: disconnect first, then replay."));
        return;
    }
    const QString path = m_env.chooseReplayFile(this);
    if (!path.isEmpty())
        startReplay(path, 1);
}

// Returns false while a connection is open; the test is repeated here because the archive control
// also starts replays, without passing through ReplayLog_Click.
bool frmMain::startReplay(const QString &path, double speed, const std::optional<ReplayRange> &range)
{
    if (m_session.isOpen())
        return false;
    // Tells the replay control whether there is data to lose and how many devices it covers. Three
    // rows in the table and five devices in the health record give 5. Lines in a list with no
    // device give 0, which still differs from nullopt, the sign that nothing is held at all.
    const bool held = m_state.Devices.deviceCount() > 0 || !m_state.Health.devices().isEmpty() ||
                      ui->List4->ListCount() > 0 || ui->List1->ListCount() > 0;
    return m_replayControl->start(
        path, speed,
        held ? std::optional<qsizetype>(qMax<qsizetype>(m_state.Devices.deviceCount(), m_state.Health.devices().size()))
             : std::nullopt,
        range);
}

// Called at both ends of a replay. At the end the estimated-times mark is left as it was, because
// the replayed data stays on view with those times; connection_opened() clears it when live times
// begin.
void frmMain::setReplaying(bool replaying)
{
    // Times as the replay knows them: recorded, or estimated for a capture.
    if (replaying)
        m_inspectorModel->setTimesEstimated(m_replay->timesEstimated());
    // A replay is a visit of its own.
    if (replaying) {
        VisitSource source;
        source.kind = VisitSource::Replay;
        source.replayFile = m_replay->path();
        source.timesEstimated = m_replay->timesEstimated();
        m_visitControl->replayStarted(source);
    } else {
        m_visitControl->replayEnded();
    }
    // Nothing goes to the repeater while a recording plays.
    ui->Command1->setEnabled(!replaying);
    // The menu action and the button both lead to Command1_Click, so both are switched; that
    // function tests for a running replay as well.
    ui->Connect->setEnabled(!replaying);
    for (QWidget *sender : {static_cast<QWidget *>(ui->Command15), static_cast<QWidget *>(ui->Command18),
                            static_cast<QWidget *>(ui->Command21), static_cast<QWidget *>(ui->Command22),
                            static_cast<QWidget *>(ui->Command24), static_cast<QWidget *>(ui->Check1)})
        sender->setEnabled(!replaying);
    m_statusLine->setReplaying(replaying);
}

// ---- Workflows ----

namespace {
// Goes through the list from top to bottom, so the texts come in list order, not in the order they
// were selected. An empty list or no selection gives an empty result.
QStringList textsOf(const QListWidget *list, bool selectedOnly)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        if (!selectedOnly || list->item(i)->isSelected())
            texts << list->item(i)->text();
    }
    return texts;
}

// Clearing comes before adding, so a change with both replaces the content. With clear unset and
// nothing to append, the list stays as it is, which lets apply() call this for all four lists.
void change(QListWidget *list, const ListChange &c)
{
    if (c.clear)
        list->clear();
    list->addItems(c.append);
}
} // namespace

// Gathers all that a workflow may know of the window, so the workflows need no access to its
// controls. Two lists count only by selection, the discovered and the learned devices; the two
// lists meant for the repeater are taken whole.
WorkflowInputs frmMain::inputs() const
{
    WorkflowInputs in;
    in.connected = portReady();
    in.settlingSeconds = m_connection->settlingSecondsLeft();
    // isHidden() asks whether the frame itself was hidden. isVisible() would also say no while the
    // main window is not on screen yet, and the dashboard would then seem closed.
    in.dashboardShown = !ui->frameZoneOverview->isHidden();
    in.discoveredSelected = textsOf(ui->List2, true);
    in.learnIn = textsOf(ui->List7, false);
    in.learnedSelected = textsOf(ui->List5, true);
    in.toDelete = textsOf(ui->List6, false);
    in.sensorType = ui->Combo1->currentText();
    in.repeaterId = ui->Combo3->currentText();
    in.attenuationChecked = ui->Check1->isChecked();
    return in;
}

// Carries out a workflow's outcome in a fixed order: frames first, because later steps depend on
// whether one was sent, then captions, frames on screen, lists and panels, and the message last,
// when the window is already up to date. Parts the outcome leaves empty change nothing.
void frmMain::apply(const WorkflowOutcome &o)
{
    bool sent = false;
    for (const QByteArray &frame : o.frames) {
        // A frame that could not be sent is skipped and the rest are still tried, so sent means
        // that at least one went out, not that all did.
        if (!SendFrame(frame))
            continue;
        sent = true;
        if (frame == m_state.Frames.CmdSnifferOn || frame == m_state.Frames.CmdSnifferOff)
            m_snifferSetByTool = true;
    }
    using Button = WorkflowOutcome::Button;
    using Frame = WorkflowOutcome::Frame;
    // The last arm takes whatever the others do not name. A new Button value without an arm of its
    // own would silently change the caption of Command12, and the choice of frames below ends in
    // FrameExtendedMode in the same way.
    for (const auto &[button, text] : o.captions) {
        QPushButton *target = button == Button::Command5    ? ui->Command5
                              : button == Button::Command8  ? ui->Command8
                              : button == Button::Command9  ? ui->Command9
                              : button == Button::Command10 ? ui->Command10
                              : button == Button::Command11 ? ui->Command11
                                                            : ui->Command12;
        target->setText(text);
    }
    for (const auto &[frame, shown] : o.shown) {
        QGroupBox *target = frame == Frame::ZoneOverview ? ui->frameZoneOverview
                            : frame == Frame::Delete     ? ui->frameDelete
                            : frame == Frame::Discover   ? ui->frameDiscover
                                                         : ui->FrameExtendedMode;
        target->setVisible(shown);
    }
    change(ui->List2, o.discovered);
    change(ui->List7, o.learnIn);
    change(ui->List5, o.learned);
    change(ui->List6, o.toDelete);
    if (o.sensorType)
        ui->Combo1->setEditText(*o.sensorType);
    if (o.attenuationChecked) {
        // Without the blocker the box's toggled signal would run Check1_Click and apply() again
        // from inside this call, sending a frame for a change that only corrects the display.
        const QSignalBlocker quiet(ui->Check1);
        ui->Check1->setChecked(*o.attenuationChecked);
    }
    // Every value other than Keep clears the panels. ClearWithSensorNumbers then writes the sensor
    // captions as a second step, which has to follow the clearing to remain visible.
    if (o.panels != WorkflowOutcome::Panels::Keep)
        m_dashboard->ClearZonePanels(o.panelZones);
    if (o.panels == WorkflowOutcome::Panels::ClearWithSensorNumbers)
        m_dashboard->captionSensors();
    if (o.startDeviceListTimer)
        Timer5.start();
    // The modes count as known only if a frame really left. If sending failed, the earlier state
    // of the flag stays, and the mode line does not claim a setting that never reached the
    // repeater.
    if (o.setsModes && sent)
        m_modesStale = false;
    if (o.asksRepeaterId && sent)
        m_visitControl->repeaterIdAsked();
    // These three read what the steps above may have changed: the visibility of the dashboard
    // frame and the two mode flags. Called earlier, they would show the state before the outcome.
    syncDashboardAction();
    showModes();
    updateListening();
    if (o.message)
        m_env.messenger->tell(this, o.message->warning ? QMessageBox::Warning : QMessageBox::NoIcon, o.message->text);
}

// ---- Changing the repeater's memory ----

void frmMain::Command13_Click()
{
    // Lines the port holds already came before the question: they are
    // traffic, not the repeater's list.
    m_session.receiveWaiting();
    // The sniffer goes off and the device list is read: silence is not the devices'.
    m_state.Health.stopListening(m_session.clockMs());
    apply(m_workflows->Command13_Click(inputs()));
}

void frmMain::Command15_Click()
{
    changeLearnedList(PlanDelete(textsOf(ui->List6, false), m_state.Zones), DeleteQuestion, &Workflows::Command15_Click,
                      true);
}

void frmMain::Command18_Click()
{
    changeLearnedList(PlanLearn(textsOf(ui->List7, false), m_state.Zones), LearnQuestion, &Workflows::Command18_Click,
                      false);
}

// Shared path for deleting and learning: ask, send, then hand the change to the list flow for
// following up. The handler runs even without devices or a ready port if confirmChange() allows
// it, but then nothing counts as sent, since changing is false.
void frmMain::changeLearnedList(const QList<PlannedDevice> &devices, LearnedListFlow::Question question,
                                WorkflowOutcome (Workflows::*handler)(const WorkflowInputs &), bool deleting)
{
    const bool changing = !devices.isEmpty() && portReady();
    if (!m_listFlow->confirmChange(devices, question, portReady()))
        return;
    // A copy taken before the handler runs, because the handler works on the same state;
    // changeSent() needs the zones as they were to set against the later list.
    const ZoneTable before = m_state.Zones;
    apply((m_workflows.get()->*handler)(inputs()));
    if (changing)
        m_listFlow->changeSent(before, devices, deleting);
}

void frmMain::Command22_Click()
{
    if (m_listFlow->confirmRepeaterId(ui->Combo3->currentText(), portReady()))
        apply(m_workflows->Command22_Click(inputs()));
}

void frmMain::ReadAgain_Click()
{
    // As a click on "Load Rep.dev." would.
    if (m_listFlow->startReading(ui->Command13->isEnabled()))
        ui->Command13->click();
}

// Shows a reply in the status line and in the workflow frames and adds it to the visit.
// Timer5_Timer calls it too, with one text standing for a whole device list. A reply "OK" at noon
// reads "Last reply 12:00:00: OK".
void frmMain::session_reply(const QString &text, qint64 timeMs)
{
    const QString shown = QStringLiteral("Last reply %1: %2")
                              .arg(QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("HH:mm:ss")), text);
    m_statusLine->setLastReply(shown);
    m_frameReplies->show(shown);
    m_visitControl->reply(text, timeMs);
}

void frmMain::showModes()
{
    // Records within the last few seconds, live, while this tool never set sniffer mode.
    const QString text = ModeLineText(m_state, m_modesStale, RecordsUnasked(m_state, linkState()));
    m_statusLine->setModes(text);
}

// ---- Sending ----

bool frmMain::SendFrame(const QByteArray &frame)
{
    return m_session.send(frame);
}

// ---- Receiving: what the session reports ----

void frmMain::session_trafficLines(const QStringList &entries)
{
    AppendBounded(ui->List4, MaxListEntries, entries);
}

void frmMain::session_eventLines(const QStringList &events)
{
    AppendBounded(ui->List1, MaxListEntries, events);
}

void frmMain::session_lampsChanged(quint32 jamming, quint32 attenuation)
{
    ui->Shape3->setFillColor(jamming);
    ui->Shape4->setFillColor(attenuation);
}

void frmMain::session_overrun()
{
    // One box at a time: a flood of overruns must not bury the window in boxes.
    if (m_overrunBox)
        return;
    // The box is remembered so that further overruns are passed over while the pointer is set; a
    // new one can be told once the pointer is null again.
    m_overrunBox = m_env.messenger->tell(this, QMessageBox::NoIcon, QStringLiteral("Buffer Overrun!"));
}

void frmMain::session_logFailed(const QString &path, const QString &error)
{
    m_env.messenger->tell(this, QMessageBox::Warning,
                          QStringLiteral("The traffic log \"%1\" cannot be written: %2\n"
                                         "Reception goes on; the log is tried again with every line.")
                              .arg(QDir::toNativeSeparators(path), error));
}

// ---- Timers ----

void frmMain::Timer3_Timer()
{
    ui->Shape2->setFillColor(Colour::White);
}

// The regular refresh: one pass over the device table gives the summary lines, newly discovered
// devices and the rows for the dashboard, and then modes, listening and inspector are brought up
// to date. Traffic between two ticks changes the state but not these views.
void frmMain::Timer4_Timer()
{
    // Told once, where the technician looks, while the table stays full.
    const bool full = m_state.Devices.deviceCount() >= DeviceTable::Capacity;
    // The status is written only when the condition changes. Written at each tick, it would
    // replace every other message and fill the history; when the table is no longer full, an empty
    // text takes the notice away.
    if (full != m_tableFullShown) {
        m_tableFullShown = full;
        showStatus(full ? DeviceTableFullText : QString());
    }
    DiscoverySwitches switches;
    switches.enableDiscovery = ui->chkEnableDiscovery->isChecked();
    switches.shortRange = ui->chkEnableShortRange->isChecked();
    const RefreshResult result = m_refreshCycle.tick(m_state.Devices, switches, m_env.locale);
    ui->List3->lines()->setLines(result.summary);
    if (switches.enableDiscovery)
        AddDiscovered(ui->List2, result.discovered);
    m_dashboard->startTick();
    // Both flags are read once before the loop, so all rows of this tick are treated alike. The
    // pending clear is reset only after the loop, and if no row was shown it remains for a later
    // tick.
    const ZoneDashboard::ZoneMode mode{IsOn(m_state.SensorListLoaded), IsOn(m_state.ZoneClearPending)};
    for (const ShownRow &shownRow : result.shown)
        m_dashboard->UpdateZonePanels(m_state.Devices, m_state.Zones, mode, shownRow.row, shownRow.statusText,
                                      shownRow.average);
    // The pending clear is done once a row has been shown in zone mode.
    if (mode.sensorListLoaded && !result.shown.isEmpty())
        m_state.ZoneClearPending = False;

    showModes();
    updateListening();
    // The model is refreshed before its counts are read, otherwise the status line would lag one
    // tick behind the inspector.
    m_inspectorModel->refresh(m_session.clockMs());
    m_statusLine->setHealthCounts(HealthCountsText(m_inspectorModel->counts()), m_inspectorModel->counts().devices > 0);
}

void frmMain::updateListening()
{
    // Live only: a replay's listening comes from its records' times.
    if (m_replay->isRunning() || m_session.replaying())
        return;
    // Called after each event that can alter the answer and at every tick, since the time passed
    // since the last record counts too and changes without any event.
    m_state.Health.setListeningAssured(ListeningAssured(m_state, linkState()), m_session.clockMs());
}

LinkState frmMain::linkState() const
{
    // The current time comes from the system clock, not from the session's: this state describes
    // the live link, and updateListening() leaves before using it during a replay.
    return LinkState{portReady(), m_modesStale, m_snifferSetByTool, m_session.lastRecordMs(),
                     QDateTime::currentMSecsSinceEpoch()};
}

void frmMain::clearSessionData()
{
    // What was heard goes; the zone table, loaded by the technician, stays.
    m_state.Devices.ResetDeviceTable();
    m_state.Health.clear();
    ui->List1->Clear();
    ui->List4->Clear();
    ui->List3->lines()->setLines({});
    ui->List2->clear();
    m_dashboard->ClearZonePanels(m_state.Zones);
    // With a sensor list loaded, the panels belong to zones and keep what clearing from the zone
    // table gives them; without one they are captioned by sensor again.
    if (!IsOn(m_state.SensorListLoaded))
        m_dashboard->captionSensors();
    // The table has just been emptied, so the notice must be able to appear again when it next
    // fills up. Resetting the flag here also keeps the next tick from seeing a change and wiping
    // the current status message.
    m_tableFullShown = false;
    m_inspectorModel->refresh(m_session.clockMs());
}

void frmMain::ViewDashboard_Toggled(bool shown)
{
    // Only what is shown changes: nothing goes to the repeater.
    ui->frameZoneOverview->setVisible(shown);
    // The button and the menu action switch the same frame, so the caption follows here. The
    // opposite direction is syncDashboardAction(), which blocks the signal so that ticking the
    // menu does not lead back to this function.
    ui->Command5->setText(shown ? Caption::CloseDashboard : Caption::ShowDashboard);
}

void frmMain::syncDashboardAction()
{
    const QSignalBlocker quiet(ui->ViewDashboard);
    ui->ViewDashboard->setChecked(!ui->frameZoneOverview->isHidden());
}

// Ends the device list reading when its window has run out. A complete list with no entries still
// counts as a reply; no entries and no proper end do not. The list flow hears of the result in
// either case, so it can deal with a reading that failed.
void frmMain::Timer5_Timer()
{
    const ListReading reading = EndListReading(m_state.Reception);
    Timer5.stop();
    // The list's lines are no reply one by one; that it came is.
    if (reading.entriesRead > 0 || reading.whole)
        session_reply(DeviceListReplyText(m_state.Zones, reading), QDateTime::currentMSecsSinceEpoch());
    m_listFlow->listEnded(reading);
}

// ---- Lists and menus ----

void frmMain::Command4_Click()
{
    ui->List1->Clear();
}

void frmMain::DeviceInspector_Click()
{
    if (!m_inspector) {
        InspectorEnvironment env;
        env.messenger = m_env.messenger;
        env.chooseSaveFile = m_env.chooseSaveFile;
        env.choosePrinter = m_env.choosePrinter;
        // The functions given to the inspector run when a report or export is asked for, not now,
        // so they take the visit and the listening time of that moment. The comparison with the
        // last visit is added only when there is a visit.
        env.reportContext = [this] {
            const std::optional<Visit> &visit = m_visitControl->latest();
            ReportContext context{visit, listenedMs(visit), ProducerText(), QDateTime::currentDateTime(), m_env.locale};
            if (visit)
                context.sinceLast = m_archiveControl->sinceLastVisit(*visit);
            return context;
        };
        // Exports are named after the visit and offered where the last one went.
        env.suggestedPath = [this](const QString &what, const QString &suffix) {
            return m_visitControl->exportPath(what, suffix, m_env.folder);
        };
        env.saved = [this](const QString &path) { m_visitControl->exportSaved(path); };
        env.levelsAcrossVisits = [this](const QByteArray &id) {
            const std::optional<Visit> &visit = m_visitControl->latest();
            // Before the first visit there is nothing to look up, so the caller gets an empty list
            // and needs no test of its own.
            return visit ? m_archiveControl->levelsAcrossVisits(*visit, id) : QList<std::pair<QDateTime, int>>();
        };
        m_inspector = new InspectorWindow(*m_inspectorModel, std::move(env), this);
        m_inspector->setAttribute(Qt::WA_DeleteOnClose);
        m_inspector->setWindowTitle(m_visitControl->inspectorTitle());
        // Up to date at once, not only at the next tick.
        m_inspectorModel->refresh(m_session.clockMs());
    }
    // Placed only when it is not on screen, so an inspector the user has moved stays where it is
    // when the menu item is chosen again.
    if (!m_inspector->isVisible())
        PlaceBeside(m_inspector, this);
    m_inspector->show();
    m_inspector->raise();
    m_inspector->activateWindow();
}

void frmMain::Info_Click()
{
    frmAbout about(*m_env.registry, *m_env.launcher, *m_env.messenger, this);
    // The folder is set before the box runs, since this adds the line and enlarges the dialog.
    // exec() returns when the box is closed, so the local object lives long enough.
    about.setFilesFolder(m_env.folder);
    about.exec();
}

} // namespace tavik
