#pragma once

// The walk test in the tool: the window (made once, raised after), the zones
// to test from the zone table or the devices heard, every packet of the
// session (live or replayed) handed to the test while it runs, each trip
// shown and announced, and the result kept with the visit at Finish. The voice
// is made when the walk test is first opened, and its choices are kept in the
// tool's settings.

#include "files/ToolSettings.h"
#include "session/RepeaterSession.h"
#include "shell/ShellEnvironment.h"
#include "view/WalkTestWindow.h"
#include "walktest/Announcements.h"
#include "walktest/WalkTestModel.h"

#include <QPointer>
#include <QTimer>

namespace tavik {

class SpeechVoice;
class ToolSettings;
class VisitControl;

// Confirms by beeps where no speech engine is: one for a pass, two for a weak one.
class BeepVoice : public Voice
{
    Q_OBJECT

public:
    explicit BeepVoice(QObject *parent = nullptr);
    void say(const Announcement &announcement) override;
    bool speaking() const override { return m_beeps > 0; }
    int beeps() const { return m_total; } // how many so far

private:
    void beep();

    QTimer m_gap;
    int m_beeps = 0;
    int m_total = 0;
};

class WalkTestControl : public QObject
{
    Q_OBJECT

public:
    WalkTestControl(const ShellEnvironment &env, ToolSettings &settings, ModSniffer &state, RepeaterSession &session,
                    VisitControl &visits, QWidget *owner);
    ~WalkTestControl() override;

    // Visit > Walk Test...
    void show();
    WalkTestWindow *window() const { return m_window; }
    WalkTestModel &model() { return m_model; }
    Announcer &announcer() { return m_announcer; }
    // The speech engine once made; none before the walk test was first opened.
    SpeechVoice *speech() const { return m_speech; }
    BeepVoice &beeps() { return m_beeps; }
    // Why the zones are confirmed by beeps; empty while a voice speaks them.
    QString voiceNote() const { return m_voiceNote; }
    bool running() const { return m_model.test() != nullptr; }

    void start(bool tamperToo);
    void finish();
    void abort();

Q_SIGNALS:
    void status(const QString &text);

private:
    void heard(const ParseOutcome::Heard &packet, qint64 timeMs);
    void makeVoice();
    void useBeeps(const QString &why, bool cutShort);
    void showVoice();
    void keepSpeech(const SpeechChoice &choice);

    ShellEnvironment m_env;
    ToolSettings &m_settings;
    ModSniffer &m_state;
    RepeaterSession &m_session;
    VisitControl &m_visits;
    QWidget *m_owner;
    WalkTestModel m_model;
    Announcer m_announcer;
    BeepVoice m_beeps;
    SpeechVoice *m_speech = nullptr;
    QString m_voiceNote;
    QPointer<WalkTestWindow> m_window;
};

} // namespace tavik
