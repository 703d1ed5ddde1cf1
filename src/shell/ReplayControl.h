#pragma once

// Starting a replay and showing it: the file is checked before anything
// changes, the technician is asked before the tables holding traffic are
// cleared, and the replay bar follows the replay's progress and end and
// drives its pause, speed and stop.

#include "session/Replay.h"

#include <QLocale>
#include <QObject>

class QWidget;

namespace tavik {

class Messenger;
class ReplayBar;

class ReplayControl : public QObject
{
    Q_OBJECT

public:
    ReplayControl(Replay &replay, ReplayBar *bar, Messenger &messenger, QWidget *owner, QLocale locale);

    // Replays `path` at `speed` (a factor, or Replay::MaxSpeed). heldDevices:
    // the devices the tables hold, or nothing when they and the lists are
    // empty. false, the technician told why, when the file cannot be
    // replayed; false when the technician keeps the tables.
    // range: only that part of the file (a kept visit's records).
    bool start(const QString &path, double speed, std::optional<qsizetype> heldDevices,
               const std::optional<ReplayRange> &range = std::nullopt);

Q_SIGNALS:
    // Yes to a clean start: the tables and lists are to be emptied now.
    void clearRequested();
    void runningChanged(bool running);
    void status(const QString &text);

private:
    void showProgress();
    void finished(bool completed);

    Replay &m_replay;
    ReplayBar *m_bar;
    Messenger &m_messenger;
    QWidget *m_owner;
    QLocale m_locale;
};

} // namespace tavik
