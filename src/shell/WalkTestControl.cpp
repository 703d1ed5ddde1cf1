/*
 * Runs the walk test: start() fills the model with zones and sets a watcher on the session,
 * heard() passes packets to the model and its outcomes to the window and the announcer, and
 * finish() or abort() takes the watcher away. The test lives in the model, not in the window, so
 * code here checks m_window before using it. Announcements go to a speech engine made on first
 * need, or to BeepVoice once that engine has failed.
 */
#include "shell/WalkTestControl.h"

#include "shell/VisitControl.h"
#include "view/WindowPlacement.h"
#include "walktest/SpeechVoice.h"
#include "walktest/WalkTest.h"

#include <QApplication>

namespace tavik {

BeepVoice::BeepVoice(QObject *parent)
    : Voice(parent)
{
    m_gap.setInterval(250);
    connect(&m_gap, &QTimer::timeout, this, &BeepVoice::beep);
}

// The first beep sounds at once and the timer brings the rest. A weak pass beeps at 0 and 250 ms,
// and the tick at 500 ms finds nothing left and emits finished(). A call during earlier beeps
// replaces the count still left.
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

WalkTestControl::WalkTestControl(const ShellEnvironment &env, ToolSettings &settings, ModSniffer &state,
                                 RepeaterSession &session, VisitControl &visits, QWidget *owner)
    : QObject(owner)
    , m_env(env)
    , m_settings(settings)
    , m_state(state)
    , m_session(session)
    , m_visits(visits)
    , m_owner(owner)
{
    // The stored mute applies before there is a voice, so it also holds for a test started without
    // opening the window.
    m_announcer.setMuted(m_settings.speech().muted);
}

// The session is the window's and goes first: the window stops its watcher.
WalkTestControl::~WalkTestControl() = default;

// The engine is made when first needed, not at the tool's start, and starts
// on its own thread; what is announced meanwhile waits for it.
void WalkTestControl::makeVoice()
{
    if (m_speech)
        return;
    // Made at most once. The connections follow directly, before the volume and the rate are set
    // and the announcer gets the voice.
    m_speech = new SpeechVoice(m_env.speechEngine, this);
    connect(m_speech, &SpeechVoice::failed, this, &WalkTestControl::useBeeps);
    connect(m_speech, &SpeechVoice::opened, this, [this] {
        // An engine that opened with a problem is given no voice name.
        if (!m_speech->problem().isEmpty())
            return;
        const SpeechChoice choice = m_settings.speech();
        if (!choice.voice.isEmpty())
            m_speech->setVoiceName(choice.voice);
        showVoice();
    });
    // Volume and rate are handed over without waiting for the engine; the stored voice name waits
    // for opened().
    const SpeechChoice choice = m_settings.speech();
    m_speech->setVolume(choice.volume);
    m_speech->setRate(choice.rate);
    m_announcer.setVoice(m_speech);
}

void WalkTestControl::useBeeps(const QString &why, bool cutShort)
{
    // A note that is not empty also marks that beeps are in use: showVoice() and the voice choice
    // test it. Nothing here empties it again, so the beeps stay for as long as this object lives.
    m_voiceNote = QStringLiteral("%1 Each zone is confirmed by a beep instead (two for a weak signal). For a voice, "
                                 "check the sound output, and install a speech engine with its Qt plugin (on Debian: "
                                 "speech-dispatcher, speech-dispatcher-espeak-ng and qt6-speech-speechd-plugin).")
                      .arg(why);
    // The voice is changed before the announcement is repeated, or the repeat would go to the
    // broken engine.
    m_announcer.setVoice(&m_beeps);
    // What the voice was saying when it broke down is beeped instead.
    if (cutShort && !m_announcer.said().isEmpty())
        m_announcer.announce(m_announcer.said().last());
    showVoice();
}

void WalkTestControl::showVoice()
{
    if (!m_window)
        return;
    const SpeechChoice choice = m_settings.speech();
    // Three states come out of this: an open engine shows its voices, one not yet open shows
    // "Starting the voice...", and with a note set both are false and "Beeps" is shown.
    const bool speaks = m_voiceNote.isEmpty() && m_speech && m_speech->isOpen();
    const bool starting = m_voiceNote.isEmpty() && m_speech && !m_speech->isOpen();
    m_window->setVoices(speaks ? m_speech->voices() : QStringList(), speaks ? m_speech->voiceName() : QString(),
                        starting ? QStringLiteral("Starting the voice...") : QStringLiteral("Beeps"));
    m_window->setVolume(choice.volume);
    m_window->setRate(choice.rate);
    m_window->setMuted(choice.muted);
    m_window->setVoiceNote(m_voiceNote);
}

void WalkTestControl::keepSpeech(const SpeechChoice &choice)
{
    if (!m_settings.setSpeech(choice))
        Q_EMIT status(m_settings.error());
}

void WalkTestControl::show()
{
    // A running test keeps the zones it started with; otherwise the list follows the tables at
    // each opening.
    if (!running())
        m_model.setZones(WalkZonesOf(m_state.Zones, m_state.Devices));
    // Must come before the window: its volume and rate handlers use m_speech without a check.
    makeVoice();
    // Closing deletes the window, and the QPointer then becomes null by itself. The next call
    // makes a new one, and showRunning(running()) below gives it the state of a test that may
    // still be going on.
    if (!m_window) {
        m_window = new WalkTestWindow(m_model, m_owner);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_window, &WalkTestWindow::startRequested, this, &WalkTestControl::start);
        connect(m_window, &WalkTestWindow::finishRequested, this, &WalkTestControl::finish);
        connect(m_window, &WalkTestWindow::abortRequested, this, &WalkTestControl::abort);
        connect(m_window, &WalkTestWindow::mutedChanged, this, [this](bool muted) {
            m_announcer.setMuted(muted);
            // The stored choice is read afresh and one field of it changed, so that the voice,
            // volume and rate kept earlier are not overwritten with old values. The handlers below
            // do the same.
            SpeechChoice choice = m_settings.speech();
            choice.muted = muted;
            keepSpeech(choice);
        });
        connect(m_window, &WalkTestWindow::voiceChosen, this, [this](const QString &name) {
            if (!m_voiceNote.isEmpty() || !m_speech)
                return;
            m_speech->setVoiceName(name);
            SpeechChoice choice = m_settings.speech();
            // The name is read back from the engine, so what is stored is the voice it reports and
            // not merely the one asked for.
            choice.voice = m_speech->voiceName();
            keepSpeech(choice);
        });
        connect(m_window, &WalkTestWindow::volumeChanged, this, [this](int percent) {
            m_speech->setVolume(percent);
            SpeechChoice choice = m_settings.speech();
            choice.volume = percent;
            keepSpeech(choice);
        });
        connect(m_window, &WalkTestWindow::rateChanged, this, [this](int step) {
            m_speech->setRate(step);
            SpeechChoice choice = m_settings.speech();
            choice.rate = step;
            keepSpeech(choice);
        });
        connect(m_window, &WalkTestWindow::tryVoiceRequested, this, [this] {
            m_announcer.announce(
                {QStringLiteral("This is the walk test's voice: zone 7, front door, passed."), true, false});
        });
        showVoice();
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
    makeVoice();
    // Zones first, then the test, then the watcher: a packet that reaches heard() must find a
    // test, because heard() dereferences m_model.test().
    m_model.setZones(WalkZonesOf(m_state.Zones, m_state.Devices));
    m_model.start(tamperToo, m_session.clockMs());
    m_session.setPacketWatcher([this](const ParseOutcome::Heard &packet, qint64 timeMs) { heard(packet, timeMs); });
    if (m_window)
        m_window->showRunning(true);
    Q_EMIT status(QStringLiteral("Walk test started: %1 zones to test.").arg(m_model.zones().size()));
}

void WalkTestControl::heard(const ParseOutcome::Heard &packet, qint64 timeMs)
{
    // The model judges the packet; Nothing means there is neither a line to show nor a word to
    // say.
    const WalkTest::Heard h = m_model.heard(packet.id, packet.type, packet.status, packet.level, timeMs);
    if (h.outcome == WalkTest::Outcome::Nothing)
        return;
    if (m_window)
        m_window->showHeard(h);
    // Some outcomes may have no announcement; these are shown in the window only.
    if (const std::optional<Announcement> a = AnnouncementOf(*m_model.test(), h))
        m_announcer.announce(*a);
}

void WalkTestControl::finish()
{
    const WalkTest *test = m_model.test();
    if (!test)
        return;
    // The result is taken as a copy before stop(), since test points to what the model holds. It
    // uses the session's clock, as start() did, so both times are on one scale.
    const WalkTestResult result = test->result(m_session.clockMs());
    // Removed before the test stops, so that no later packet reaches heard() without a test.
    m_session.setPacketWatcher({});
    m_model.stop();
    if (m_window)
        m_window->showRunning(false);
    const QString summary = WalkTestSummary(result);
    // The summary is told in both cases; without a visit it is the only trace of the result that
    // this method leaves.
    Q_EMIT status(m_visits.setWalkTest(result) ? QStringLiteral("%1; kept with the visit.").arg(summary)
                                               : QStringLiteral("%1; there is no visit to keep it with.").arg(summary));
}

void WalkTestControl::abort()
{
    if (!running())
        return;
    // As in finish(), the watcher goes first. No result is read, and the zones are then set again
    // from the tables as they are now.
    m_session.setPacketWatcher({});
    m_model.setZones(WalkZonesOf(m_state.Zones, m_state.Devices));
    if (m_window)
        m_window->showRunning(false);
    Q_EMIT status(QStringLiteral("Walk test aborted; nothing kept."));
}

} // namespace tavik
