#pragma once

// The walk test in the tool: the window (made once, raised after), the zones
// to test from the zone table or the devices heard, every packet of the
// session (live or replayed) handed to the test while it runs, each trip
// shown and announced, and the result kept with the visit at Finish.

#include "session/RepeaterSession.h"
#include "shell/ShellEnvironment.h"
#include "view/WalkTestWindow.h"
#include "walktest/Announcements.h"
#include "walktest/WalkTestModel.h"

#include <QPointer>
#include <QTimer>

namespace tavik {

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
    WalkTestControl(const ShellEnvironment &env, ModSniffer &state, RepeaterSession &session, VisitControl &visits,
                    QWidget *owner);
    ~WalkTestControl() override;

    // Visit > Walk Test...
    void show();
    WalkTestWindow *window() const { return m_window; }
    WalkTestModel &model() { return m_model; }
    Announcer &announcer() { return m_announcer; }
    bool running() const { return m_model.test() != nullptr; }

    void start(bool tamperToo);
    void finish();
    void abort();

Q_SIGNALS:
    void status(const QString &text);

private:
    void heard(const ParseOutcome::Heard &packet, qint64 timeMs);

    ShellEnvironment m_env;
    ModSniffer &m_state;
    RepeaterSession &m_session;
    VisitControl &m_visits;
    QWidget *m_owner;
    WalkTestModel m_model;
    Announcer m_announcer;
    BeepVoice m_beeps;
    QPointer<WalkTestWindow> m_window;
};

} // namespace tavik
