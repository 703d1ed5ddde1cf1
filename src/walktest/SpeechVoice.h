#pragma once

// The announcements said aloud by the platform's speech engine (on Debian
// speech-dispatcher through its Qt TextToSpeech plugin, on Windows the
// system's own). The engine lives on a thread of its own: starting it may
// take seconds (a speech server spawned), and neither that nor speaking ever
// holds up the window or the serial line.

#include "walktest/Announcements.h"

#include <QStringList>
#include <QThread>
#include <QTimer>

#include <optional>

namespace tavik {

class SpeechEngineWorker;

// The engine to speak with: the one asked for; else speech-dispatcher's
// where it is installed; else the platform's first.
QString ChooseSpeechEngine(const QString &wanted, const QStringList &available);

// Why an installed engine is not used, or empty. The flite plugin of Qt 6.4
// fails from its second announcement on and corrupts memory as it does.
QString SpeechEngineFault(const QString &engine, const QString &qtVersion);

class SpeechVoice : public Voice
{
    Q_OBJECT

public:
    // engine: one of availableEngines(); empty: ChooseSpeechEngine's choice.
    // The engine starts at once on its thread; opened() when it is ready.
    explicit SpeechVoice(const QString &engine = {}, QObject *parent = nullptr);
    ~SpeechVoice() override;

    static QStringList availableEngines();

    bool isOpen() const { return m_open; }
    // Why it cannot speak (no engine, the engine broken, no audio output);
    // empty when it can, or while it starts.
    QString problem() const { return m_problem; }
    QString engine() const { return m_engine; }

    QStringList voices() const { return m_voices; }
    QString voiceName() const { return m_voiceName; }
    // A name the engine does not offer leaves its voice as it is.
    void setVoiceName(const QString &name);
    void setVolume(int percent); // 0 to 100
    void setRate(int step);      // -10 (slowest) to 10 (fastest), 0 the engine's normal pace

    // Said once the engine is open; at once when it cannot speak.
    void say(const Announcement &announcement) override;
    bool speaking() const override { return m_speaking; }

    // How long an engine may take to begin an announcement, and to say it,
    // before it is taken as broken: one that never reports back (a speech
    // server with no sound output) must not hold the queue up.
    static constexpr int StartLimitMs = 10000;
    static constexpr int SpeakLimitMs = 20000;

Q_SIGNALS:
    // The engine is ready, or could not start (problem() says why).
    void opened();
    // The engine broke down: why, and whether an announcement was cut
    // short by it. Nothing more is spoken through it.
    void failed(const QString &why, bool cutShort);

private:
    void engineOpened(const QString &problem, const QStringList &voices, const QString &current);
    void engineState(int state, const QString &error);
    void fail(const QString &why);
    void done();

    QThread m_thread;
    SpeechEngineWorker *m_worker;
    QString m_engine;
    QTimer m_limit;
    QString m_problem;
    QStringList m_voices;
    QString m_voiceName;
    std::optional<Announcement> m_waiting; // said once the engine is open
    bool m_open = false;
    bool m_speaking = false;
    bool m_begun = false; // the engine reported speaking the current one
};

} // namespace tavik
