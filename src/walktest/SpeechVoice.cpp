/*
 * Speaks announcements through a text-to-speech engine that lives on a thread of its own, so that
 * a slow engine does not hold up the caller. SpeechVoice posts its requests to the worker, and the
 * worker's opened and stateChanged signals come back to the voice's own thread, where all its
 * flags are kept. An announcement made before the engine is open is held until then. One timer
 * guards each announcement, first its start and then its end. The first failure is final: from
 * then on every announcement is finished at once, unsaid.
 */
#include "walktest/SpeechVoice.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVersionNumber>
#include <QVoice>

#include <algorithm>

namespace tavik {

QString SpeechEngineFault(const QString &engine, const QString &qtVersion)
{
    // Compared number by number, not as text: "6.4.2" is below 6.5, while "6.5.0" and "6.10.0" are
    // not.
    if (engine == QStringLiteral("flite") && QVersionNumber::fromString(qtVersion) < QVersionNumber(6, 5))
        return QStringLiteral("The flite speech plugin of Qt %1 stops after its first announcement (and can take the "
                              "tool down with it), so it is not used.")
            .arg(qtVersion);
    return {};
}

namespace {
QString engineFault(const QString &engine)
{
    return SpeechEngineFault(engine, QString::fromLatin1(qVersion()));
}
} // namespace

QString ChooseSpeechEngine(const QString &wanted, const QStringList &available)
{
    // An engine asked for by name is returned even if absent or faulty; open() then reports what
    // is wrong with it.
    if (!wanted.isEmpty())
        return wanted;
    const QString speechd = QStringLiteral("speechd");
    if (available.contains(speechd) && engineFault(speechd).isEmpty())
        return speechd;
    const auto sound =
        std::find_if(available.begin(), available.end(), [](const QString &e) { return engineFault(e).isEmpty(); });
    if (sound != available.end())
        return *sound;
    // None sound: the first, so that the window says what is wrong with it.
    return available.value(0);
}

// Lives on the voice's thread, with the engine it makes there.
class SpeechEngineWorker : public QObject
{
    Q_OBJECT

public:
    // Emits opened() once on each path: with a problem, or with an empty one and the voices. The
    // voice holds its first announcement until that signal comes.
    void open(const QString &engine)
    {
        const QStringList available = QTextToSpeech::availableEngines();
        QString problem;
        // The name is empty when ChooseSpeechEngine() had no engines to choose from.
        if (available.isEmpty() || engine.isEmpty())
            problem = QStringLiteral("No speech engine is installed.");
        else if (!available.contains(engine))
            problem = QStringLiteral("The speech engine \"%1\" is not installed.").arg(engine);
        else
            problem = engineFault(engine);
        if (!problem.isEmpty()) {
            Q_EMIT opened(problem, {}, {});
            return;
        }
        // Made here and not in a constructor, so that it belongs to the worker's thread; as a
        // child it is deleted with the worker.
        m_engine = new QTextToSpeech(engine, this);
        if (m_engine->state() == QTextToSpeech::Error) {
            Q_EMIT opened(QStringLiteral("The speech engine did not start: %1").arg(m_engine->errorString()), {}, {});
            return;
        }
        // An engine may start without a sound output and fail at the first word; it tells so at once.
        if (m_engine->errorReason() == QTextToSpeech::ErrorReason::Playback) {
            Q_EMIT opened(QStringLiteral("No audio output: %1").arg(m_engine->errorString()), {}, {});
            return;
        }
        // The announcements are English: an English voice, the system's own kind of English where there is one.
        const QList<QLocale> locales = m_engine->availableLocales();
        const QLocale system = QLocale::system();
        const auto english = [&](QLocale::Territory territory) {
            return std::find_if(locales.begin(), locales.end(), [&](const QLocale &l) {
                return l.language() == QLocale::English &&
                       (territory == QLocale::AnyTerritory || l.territory() == territory);
            });
        };
        // On a German system this looks for US English, on a British one for British English.
        // Failing that, any English will do, and without one the engine keeps its own locale.
        auto chosen = english(system.language() == QLocale::English ? system.territory() : QLocale::UnitedStates);
        if (chosen == locales.end())
            chosen = english(QLocale::AnyTerritory);
        if (chosen != locales.end() && m_engine->locale() != *chosen)
            m_engine->setLocale(*chosen);
        // Connected after the locale is set, so state changes during the setup are not reported.
        // The error text is read here, on the engine's thread, and sent along.
        connect(m_engine, &QTextToSpeech::stateChanged, this,
                [this](QTextToSpeech::State s) { Q_EMIT stateChanged(int(s), m_engine->errorString()); });
        QStringList names;
        for (const QVoice &v : m_engine->availableVoices())
            names << v.name();
        Q_EMIT opened({}, names, m_engine->voice().name());
    }

    void say(const QString &text)
    {
        // There is no engine when open() refused the name; the requests below check for the same.
        if (m_engine)
            m_engine->say(text);
    }

    void setVoice(const QString &name)
    {
        if (!m_engine)
            return;
        const QList<QVoice> all = m_engine->availableVoices();
        // The first voice of that name is taken; an unknown name changes nothing.
        const auto it = std::find_if(all.begin(), all.end(), [&](const QVoice &v) { return v.name() == name; });
        if (it != all.end())
            m_engine->setVoice(*it);
    }

    void setVolume(double volume)
    {
        if (m_engine)
            m_engine->setVolume(volume);
    }

    void setRate(double rate)
    {
        if (m_engine)
            m_engine->setRate(rate);
    }

    void stop()
    {
        if (m_engine)
            m_engine->stop();
    }

Q_SIGNALS:
    // An empty problem means the engine is ready.
    void opened(const QString &problem, const QStringList &voices, const QString &current);
    void stateChanged(int state, const QString &error);

private:
    QTextToSpeech *m_engine = nullptr;
};

// The worker gets no parent, since an object with one cannot be moved to another thread. Its
// signals are connected before the thread starts, so the outcome of open() cannot be missed.
SpeechVoice::SpeechVoice(const QString &engine, QObject *parent)
    : Voice(parent)
    , m_worker(new SpeechEngineWorker)
    , m_engine(ChooseSpeechEngine(engine, QTextToSpeech::availableEngines()))
{
    m_worker->moveToThread(&m_thread);
    // Without a parent the worker needs this to be deleted, once its thread has ended.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SpeechEngineWorker::opened, this, &SpeechVoice::engineOpened);
    connect(m_worker, &SpeechEngineWorker::stateChanged, this, &SpeechVoice::engineState);
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        // Posted to the worker's thread; fail() does not wait for the engine to stop.
        QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->stop(); });
        // m_begun tells which of the two limits ran out, as the timer serves both.
        fail(m_begun ? QStringLiteral("The speech engine did not finish an announcement within %1 s: is there a "
                                      "sound output?")
                           .arg(SpeakLimitMs / 1000)
                     : QStringLiteral("The speech engine did not begin an announcement within %1 s: is there a "
                                      "sound output?")
                           .arg(StartLimitMs / 1000));
    });
    m_thread.setObjectName(QStringLiteral("speech"));
    m_thread.start();
    // The name is captured by value, because the call runs later on the other thread.
    QMetaObject::invokeMethod(m_worker, [w = m_worker, e = m_engine] { w->open(e); });
}

SpeechVoice::~SpeechVoice()
{
    // The thread must have ended before its member object is destroyed, so this waits for an
    // engine call still running.
    m_thread.quit();
    m_thread.wait();
}

QStringList SpeechVoice::availableEngines()
{
    return QTextToSpeech::availableEngines();
}

void SpeechVoice::setVoiceName(const QString &name)
{
    // The list is empty until the engine has opened, so a name set before opened() is ignored.
    if (!m_voices.contains(name))
        return;
    m_voiceName = name;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, name] { w->setVoice(name); });
}

void SpeechVoice::setVolume(int percent)
{
    // 0 to 100 percent becomes 0.0 to 1.0; 150 counts as 100.
    const double volume = std::clamp(percent, 0, 100) / 100.0;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, volume] { w->setVolume(volume); });
}

void SpeechVoice::setRate(int step)
{
    // Steps -10 to 10 become -1.0 to 1.0, with 0 the normal rate; 5 gives 0.5.
    const double rate = std::clamp(step, -10, 10) / 10.0;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, rate] { w->setRate(rate); });
}

void SpeechVoice::say(const Announcement &announcement)
{
    // Set on every path, even when nothing will be heard, so that the caller keeps its queue back
    // until finished() comes.
    m_speaking = true;
    m_begun = false;
    if (!m_problem.isEmpty() || announcement.text.isEmpty()) {
        // Nothing to say it with: done at once, but never inside the caller's call.
        QTimer::singleShot(0, this, &SpeechVoice::done);
        return;
    }
    // There is room for one: a second call before the engine opens would replace the first, so
    // callers wait for finished().
    if (!m_open) {
        m_waiting = announcement;
        return;
    }
    // Runs until the engine reports that it speaks; engineState() then restarts it with the longer
    // task's own limit.
    m_limit.start(StartLimitMs);
    QMetaObject::invokeMethod(m_worker, [w = m_worker, text = announcement.text] { w->say(text); });
}

void SpeechVoice::engineOpened(const QString &problem, const QStringList &voices, const QString &current)
{
    // Must be set before say() below, which would otherwise put the announcement back to wait.
    m_open = true;
    m_voices = voices;
    m_voiceName = current;
    // Emptied in either case; if the engine failed to open, fail() finishes the waiting
    // announcement.
    const std::optional<Announcement> waiting = std::exchange(m_waiting, std::nullopt);
    if (!problem.isEmpty())
        fail(problem);
    Q_EMIT opened();
    if (problem.isEmpty() && waiting && m_speaking)
        say(*waiting);
}

void SpeechVoice::engineState(int state, const QString &error)
{
    switch (state) {
    case QTextToSpeech::Speaking:
        // A late report, after the announcement was given up, must not start the timer again.
        if (m_speaking) {
            m_begun = true;
            m_limit.start(SpeakLimitMs);
        }
        break;
    // Also comes when nothing is being said, for instance after a stop; done() ignores it then.
    case QTextToSpeech::Ready: done(); break;
    case QTextToSpeech::Error:
        fail(QStringLiteral("The voice stopped%1")
                 .arg(error.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + error));
        break;
    default: break;
    }
}

// Told before the announcement's end, so that what waits goes to another voice.
void SpeechVoice::fail(const QString &why)
{
    // The first reason stands. Later errors, such as one following a timeout, are not announced
    // again.
    if (!m_problem.isEmpty())
        return;
    m_problem = why;
    // Noted before the flag is cleared: it tells listeners whether an announcement was lost, and
    // whether finished() is still owed.
    const bool cutShort = m_speaking;
    m_limit.stop();
    m_speaking = false;
    Q_EMIT failed(why, cutShort);
    if (cutShort)
        Q_EMIT finished();
}

void SpeechVoice::done()
{
    m_limit.stop();
    if (!m_speaking)
        return;
    // Cleared before the signal, because the announcer's sayNext() runs on it and returns at once
    // if the voice still seems to speak.
    m_speaking = false;
    Q_EMIT finished();
}

} // namespace tavik

#include "SpeechVoice.moc"
