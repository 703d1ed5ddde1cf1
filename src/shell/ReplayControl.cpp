/*
 * Runs a replay on behalf of the window and keeps the replay bar in step with it. start() goes
 * through check, question, stop, clearing and start in that order, and leaves with false at the
 * first refusal. From then on the replay's progress and finished signals drive the bar and the
 * status text, while the bar's buttons act back on the replay.
 */
#include "shell/ReplayControl.h"

#include "controls/Messenger.h"
#include "view/StatusLine.h"

#include <QDir>

namespace tavik {

ReplayControl::ReplayControl(Replay &replay, ReplayBar *bar, Messenger &messenger, QWidget *owner, QLocale locale)
    : QObject(owner)
    , m_replay(replay)
    , m_bar(bar)
    , m_messenger(messenger)
    , m_owner(owner)
    , m_locale(std::move(locale))
{
    connect(&m_replay, &Replay::progress, this, &ReplayControl::showProgress);
    connect(&m_replay, &Replay::finished, this, &ReplayControl::finished);
    connect(m_bar, &ReplayBar::pauseClicked, this, [this] { m_replay.setPaused(!m_replay.isPaused()); });
    connect(m_bar, &ReplayBar::stopClicked, &m_replay, &Replay::stop);
    connect(m_bar, &ReplayBar::speedChosen, &m_replay, &Replay::setSpeed);
}

// heldDevices is tested for being there, not for its number: 0 still brings the question, since
// the lists may hold lines.
bool ReplayControl::start(const QString &path, double speed, std::optional<qsizetype> heldDevices,
                          const std::optional<ReplayRange> &range)
{
    const QString shown = QDir::toNativeSeparators(path);
    QString error;
    // error is captured by reference, so the one lambda reports what probe() wrote as well as what
    // the later start wrote.
    auto refuse = [&] {
        // One arg() call with both texts fills the places in one pass, so a file name containing
        // %2 stays as it is.
        m_messenger.tell(m_owner, QMessageBox::Warning,
                         QStringLiteral("The file \"%1\" cannot be replayed. %2").arg(shown, error));
        return false;
    };
    // A file that cannot be replayed changes nothing, a replay running included.
    if (!Replay::probe(path, &error, range))
        return refuse();
    // A replay starts from empty tables: added to what they hold, it would
    // count packets twice or mix two sites.
    if (heldDevices &&
        m_messenger.ask(m_owner, QMessageBox::Question,
                        QStringLiteral("The tables and lists hold the traffic heard so far (%1 devices). A replay "
                                       "starts from empty tables and lists.\n\nClear them and replay \"%2\"?")
                            .arg(*heldDevices)
                            .arg(shown),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return false;
    // The old replay has to end before the clearing, or its packets could land in the emptied
    // tables.
    m_replay.stop();
    Q_EMIT clearRequested();
    if (!m_replay.start(path, speed, &error, range))
        return refuse();
    // The factor in use, also one the list does not offer (--speed 3).
    m_bar->showSpeed(m_replay.speed(), QStringLiteral("%1x").arg(m_locale.toString(m_replay.speed())));
    Q_EMIT runningChanged(true);
    Q_EMIT status(QStringLiteral("Replay of %1").arg(shown));
    // Fills the bar without waiting for a progress signal. It reads the bar's speed text, so
    // showSpeed() has to come first.
    showProgress();
    return true;
}

void ReplayControl::showProgress()
{
    m_bar->showProgress(m_replay.fraction(), ReplayProgressText(m_replay, m_locale, m_bar->speedText()),
                        m_replay.isPaused());
}

void ReplayControl::finished(bool completed)
{
    Q_EMIT runningChanged(false);
    const ReplayEndReport report = ReplayEndText(m_replay, completed, m_locale);
    Q_EMIT status(report.text);
    if (report.warn)
        m_messenger.tell(m_owner, QMessageBox::Warning, report.text + QLatin1Char('.'));
}

} // namespace tavik
