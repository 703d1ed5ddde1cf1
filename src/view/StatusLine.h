#pragma once

// The status line below the main window's controls: the newest message (cut
// with "..." when it does not fit, every message kept with its time), the
// repeater's last reply, "Read the list again", the modes as this tool set
// them, the open port or the settling pause, the inspector's counts, and the
// replay bar while a recording plays. The window calls its setters; the line
// decides what is shown and how the width is shared.

#include "presentation/MessageHistory.h"

#include <QList>
#include <QPair>
#include <QStatusBar>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tavik {

class ElidedLabel;

// The replay's controls: progress, what it reached, Pause/Resume, speed, Stop.
class ReplayBar : public QWidget
{
    Q_OBJECT

public:
    // speeds: the texts offered with their factors.
    ReplayBar(const QList<QPair<QString, double>> &speeds, QWidget *parent = nullptr);

    // fraction: 0 to 1; text: "42 %, 12,345 records, ..."
    void showProgress(double fraction, const QString &text, bool paused);
    // Shows the factor in use, adding it when the list does not offer it.
    void showSpeed(double factor, const QString &text);
    QString speedText() const;

Q_SIGNALS:
    void pauseClicked();
    void stopClicked();
    void speedChosen(double factor);

private:
    QProgressBar *m_progress;
    QLabel *m_info;
    QPushButton *m_pause;
    QComboBox *m_speed;
    QPushButton *m_stop;
};

class StatusLine : public QStatusBar
{
    Q_OBJECT

public:
    StatusLine(const QList<QPair<QString, double>> &replaySpeeds, QWidget *parent = nullptr);

    // The newest message; empty clears the line and is not kept.
    void setMessage(const QDateTime &time, const QString &text);
    QString message() const;
    const MessageHistory &history() const { return m_history; }

    // "Last reply 12:45:10: ID 0A"
    void setLastReply(const QString &text);
    QString lastReply() const;
    void setModes(const QString &text);
    QString modes() const;
    // The open port or "Settling, 4 s"; empty hides the piece.
    void setPort(const QString &text, const QString &toolTip);
    QString port() const;
    // "Site: Harbour office", cut when long; details: every line of the visit.
    void setSite(const QString &text, const QString &details);
    QString site() const;
    // "Logging to RepeaterLog.txt" or "Not logging"; the tooltip says more.
    void setLogging(const QString &text, const QString &toolTip);
    QString logging() const;
    // "2 visits waiting" for the company's archive server; empty hides the piece.
    void setArchiveWaiting(const QString &text, const QString &toolTip);
    QString archiveWaiting() const;
    // The inspector's counts, shown while devices are known.
    void setHealthCounts(const QString &text, bool shown);
    QString healthCounts() const;
    void offerReadAgain(bool shown);
    // During a replay the bar takes the room of the modes, the reply and the counts.
    void setReplaying(bool replaying);
    ReplayBar *replayBar() const { return m_replayBar; }

Q_SIGNALS:
    void readAgainRequested();
    // A click on the message: the technician wants them all.
    void messagesRequested();

private:
    void shareWidth();

    MessageHistory m_history;
    ElidedLabel *m_message;
    QLabel *m_lastReply;
    QPushButton *m_readAgain;
    QLabel *m_modes;
    QLabel *m_port;
    ElidedLabel *m_site;
    QLabel *m_logging;
    QLabel *m_archiveWaiting;
    QLabel *m_healthCounts;
    bool m_countsWanted = false;
    ReplayBar *m_replayBar;
    bool m_replaying = false;
};

} // namespace tavik
