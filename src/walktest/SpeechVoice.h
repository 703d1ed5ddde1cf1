#pragma once

// The announcements said aloud by the platform's speech engine (on Debian the
// flite or speech-dispatcher plugin of Qt TextToSpeech, on Windows its own).
// Speaking runs beside the event loop: say() returns at once.

#include "walktest/Announcements.h"

#include <QStringList>
#include <QTimer>

class QTextToSpeech;

namespace tavik {

class SpeechVoice : public Voice
{
    Q_OBJECT

public:
    // engine: one of availableEngines(); empty: the platform's default. An
    // engine that is not installed leaves problem() set.
    explicit SpeechVoice(const QString &engine = {}, QObject *parent = nullptr);
    ~SpeechVoice() override;

    static QStringList availableEngines();

    // Why it cannot speak (no engine, the engine broken, no audio output);
    // empty when it can.
    QString problem() const;

    QStringList voices() const;
    QString voiceName() const;
    // A name the engine does not offer leaves its default voice.
    void setVoiceName(const QString &name);
    void setVolume(int percent); // 0 to 100
    void setRate(int step);      // -10 (slowest) to 10 (fastest), 0 the engine's normal pace

    void say(const Announcement &announcement) override;
    bool speaking() const override { return m_speaking; }

    // How long an engine may stay silent after say(), and may speak one
    // announcement, before it is taken as done: an engine that never reports
    // back must not hold the queue up.
    static constexpr int StartLimitMs = 5000;
    static constexpr int SpeakLimitMs = 30000;

Q_SIGNALS:
    // The engine broke down while in use (the audio output went away): what
    // it said; nothing more is spoken through it.
    void failed(const QString &why);

private:
    void engineStateChanged(int state);
    void done();

    QTextToSpeech *m_engine;
    QTimer m_limit;
    QString m_problem;
    bool m_speaking = false;
};

} // namespace tavik
