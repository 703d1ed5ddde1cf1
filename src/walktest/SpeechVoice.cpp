#include "walktest/SpeechVoice.h"

#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

namespace tavik {

SpeechVoice::SpeechVoice(const QString &engine, QObject *parent)
    : Voice(parent)
    , m_engine(engine.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(engine, this))
{
    if (QTextToSpeech::availableEngines().isEmpty())
        m_problem = QStringLiteral("No speech engine is installed.");
    else if (!engine.isEmpty() && !QTextToSpeech::availableEngines().contains(engine))
        m_problem = QStringLiteral("The speech engine \"%1\" is not installed.").arg(engine);
    else if (m_engine->state() == QTextToSpeech::Error)
        m_problem = QStringLiteral("The speech engine did not start: %1").arg(m_engine->errorString());
    // The engine may start without an audio output and fail at the first
    // word; it tells so at once.
    else if (m_engine->errorReason() == QTextToSpeech::ErrorReason::Playback)
        m_problem = QStringLiteral("No audio output: %1").arg(m_engine->errorString());

    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_engine->stop();
        done();
    });
    connect(m_engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) { engineStateChanged(s); });
}

SpeechVoice::~SpeechVoice() = default;

QStringList SpeechVoice::availableEngines()
{
    return QTextToSpeech::availableEngines();
}

QString SpeechVoice::problem() const
{
    return m_problem;
}

QStringList SpeechVoice::voices() const
{
    QStringList names;
    if (m_problem.isEmpty()) {
        for (const QVoice &v : m_engine->availableVoices())
            names << v.name();
    }
    return names;
}

QString SpeechVoice::voiceName() const
{
    return m_problem.isEmpty() ? m_engine->voice().name() : QString();
}

void SpeechVoice::setVoiceName(const QString &name)
{
    if (!m_problem.isEmpty())
        return;
    const QList<QVoice> all = m_engine->availableVoices();
    const auto it = std::find_if(all.begin(), all.end(), [&](const QVoice &v) { return v.name() == name; });
    if (it != all.end())
        m_engine->setVoice(*it);
}

void SpeechVoice::setVolume(int percent)
{
    m_engine->setVolume(std::clamp(percent, 0, 100) / 100.0);
}

void SpeechVoice::setRate(int step)
{
    m_engine->setRate(std::clamp(step, -10, 10) / 10.0);
}

void SpeechVoice::say(const Announcement &announcement)
{
    if (!m_problem.isEmpty() || announcement.text.isEmpty()) {
        // Nothing to say it with: done at once, but never inside the caller's call.
        m_speaking = true;
        QTimer::singleShot(0, this, &SpeechVoice::done);
        return;
    }
    m_speaking = true;
    m_limit.start(StartLimitMs);
    m_engine->say(announcement.text);
}

void SpeechVoice::engineStateChanged(int state)
{
    switch (state) {
    case QTextToSpeech::Speaking:
        if (m_speaking)
            m_limit.start(SpeakLimitMs);
        break;
    case QTextToSpeech::Ready: done(); break;
    case QTextToSpeech::Error: {
        // Told first, so that what waits goes to another voice, not to this one.
        const bool first = m_problem.isEmpty();
        const bool wasSpeaking = m_speaking;
        m_problem = QStringLiteral("The voice stopped: %1").arg(m_engine->errorString());
        m_limit.stop();
        m_speaking = false;
        if (first)
            Q_EMIT failed(m_problem);
        if (wasSpeaking)
            Q_EMIT finished();
        break;
    }
    default: break;
    }
}

void SpeechVoice::done()
{
    m_limit.stop();
    if (!m_speaking)
        return;
    m_speaking = false;
    Q_EMIT finished();
}

} // namespace tavik
