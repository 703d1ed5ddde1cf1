#include "shell/WalkTestControl.h"

#include "shell/VisitControl.h"
#include "view/WindowPlacement.h"
#include "walktest/WalkTest.h"

#include <QApplication>

namespace tavik {

BeepVoice::BeepVoice(QObject *parent)
    : Voice(parent)
{
    m_gap.setInterval(250);
    connect(&m_gap, &QTimer::timeout, this, &BeepVoice::beep);
}

void BeepVoice::say(const Announcement &announcement)
{
    // A pass one beep, a weak one two; anything else one short one.
    m_beeps = announcement.pass && announcement.weak ? 2 : 1;
    beep();
}

void BeepVoice::beep()
{
    if (m_beeps <= 0) {
        m_gap.stop();
        Q_EMIT finished();
        return;
    }
    QApplication::beep();
    ++m_total;
    --m_beeps;
    m_gap.start();
}

WalkTestControl::WalkTestControl(const ShellEnvironment &env, ModSniffer &state, RepeaterSession &session,
                                 VisitControl &visits, QWidget *owner)
    : QObject(owner)
    , m_env(env)
    , m_state(state)
    , m_session(session)
    , m_visits(visits)
    , m_owner(owner)
{
    m_announcer.setVoice(&m_beeps);
}

// The session is the window's and goes first: the window stops its watcher.
WalkTestControl::~WalkTestControl() = default;

void WalkTestControl::show()
{
    if (!running())
        m_model.setZones(WalkZonesOf(m_state.Zones, m_state.Devices));
    if (!m_window) {
        m_window = new WalkTestWindow(m_model, m_owner);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setVoiceNote(QStringLiteral(
            "No speech engine: each zone is confirmed by a beep (two for a weak signal). For a voice, install the "
            "Qt speech plugin of an offline engine (on Debian: qt6-speech-flite-plugin)."));
        connect(m_window, &WalkTestWindow::startRequested, this, &WalkTestControl::start);
        connect(m_window, &WalkTestWindow::finishRequested, this, &WalkTestControl::finish);
        connect(m_window, &WalkTestWindow::abortRequested, this, &WalkTestControl::abort);
        connect(m_window, &WalkTestWindow::mutedChanged, &m_announcer, &Announcer::setMuted);
        m_window->setMuted(m_announcer.muted());
        m_window->showRunning(running());
        PlaceBeside(m_window, m_owner);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WalkTestControl::start(bool tamperToo)
{
    if (running())
        return;
    m_model.setZones(WalkZonesOf(m_state.Zones, m_state.Devices));
    m_model.start(tamperToo, m_session.clockMs());
    m_session.setPacketWatcher([this](const ParseOutcome::Heard &packet, qint64 timeMs) { heard(packet, timeMs); });
    if (m_window)
        m_window->showRunning(true);
    Q_EMIT status(QStringLiteral("Walk test started: %1 zones to test.").arg(m_model.zones().size()));
}

void WalkTestControl::heard(const ParseOutcome::Heard &packet, qint64 timeMs)
{
    const WalkTest::Heard h = m_model.heard(packet.id, packet.type, packet.status, packet.level, timeMs);
    if (h.outcome == WalkTest::Outcome::Nothing)
        return;
    if (m_window)
        m_window->showHeard(h);
    if (const std::optional<Announcement> a = AnnouncementOf(*m_model.test(), h))
        m_announcer.announce(*a);
}

void WalkTestControl::finish()
{
    const WalkTest *test = m_model.test();
    if (!test)
        return;
    const WalkTestResult result = test->result(m_session.clockMs());
    m_session.setPacketWatcher({});
    m_model.stop();
    if (m_window)
        m_window->showRunning(false);
    const QString summary = WalkTestSummary(result);
    Q_EMIT status(m_visits.setWalkTest(result) ? QStringLiteral("%1; kept with the visit.").arg(summary)
                                               : QStringLiteral("%1; there is no visit to keep it with.").arg(summary));
}

void WalkTestControl::abort()
{
    if (!running())
        return;
    m_session.setPacketWatcher({});
    m_model.setZones(WalkZonesOf(m_state.Zones, m_state.Devices));
    if (m_window)
        m_window->showRunning(false);
    Q_EMIT status(QStringLiteral("Walk test aborted; nothing kept."));
}

} // namespace tavik
