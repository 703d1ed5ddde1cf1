#pragma once

// The visits of a run, shown and asked for: the Visit menu's three actions,
// the question at a Connect without a visit, the site in the status line, and
// what the connection and the replays tell of the visit going on.

#include "shell/ShellEnvironment.h"
#include "visits/Visit.h"

#include <QObject>

class QAction;
class QWidget;

namespace tavik {

class StatusLine;
class ToolSettings;

class VisitControl : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        QAction *newVisit;
        QAction *details;
        QAction *end;
    };
    VisitControl(const ShellEnvironment &env, ToolSettings &settings, StatusLine *statusLine, Actions actions,
                 QWidget *owner);

    const VisitBook &book() const { return m_book; }
    // The traffic log's size now, noted as a live visit begins.
    void setLogSize(std::function<qint64()> logSize) { m_book.setLogSize(std::move(logSize)); }
    // The visit going on, else the one that ended last.
    const std::optional<Visit> &latest() const { return m_book.current() ? m_book.current() : m_book.last(); }

    // Before Connect: which site, when no live visit goes on (Skip: unnamed).
    void beforeConnect(bool portOpen);
    // The port opened (a reconnection continues the visit).
    void connected(const VisitSource &source);
    // The port closed for good: Disconnect, a drop not waited for or given up, Quit.
    void disconnected();
    void replayStarted(const VisitSource &source);
    void replayEnded();
    void repeaterIdAsked();
    // A finished walk test, kept with the visit; false without a visit.
    bool setWalkTest(const WalkTestResult &result) { return m_book.setWalkTest(result); }
    void reply(const QString &text, qint64 timeMs);

    // Where an export of the latest visit is offered: the folder of the last
    // export (else dataFolder), named after the site and the visit's day.
    QString exportPath(const QString &what, const QString &suffix, const QString &dataFolder) const;
    // An export was written: its folder is offered next time, and it is said where it went.
    void exportSaved(const QString &path);

    // "Device Inspector - Harbour office, 13.12.26 14:02"
    QString inspectorTitle() const;

Q_SIGNALS:
    void status(const QString &text);
    // The visit or its details changed (titles follow it).
    void changed();
    // New Visit on an open port: the port's source is to be given again.
    void begunOnOpenPort();
    // A visit ended (End Visit, Disconnect, Quit, a replay's end, the next visit).
    void ended(const tavik::Visit &visit);

private:
    void newVisit();
    void editDetails();
    void begin(const VisitDetails &details);
    void rememberSite(const QString &site);
    void show();

    ShellEnvironment m_env;
    ToolSettings &m_settings;
    StatusLine *m_statusLine;
    Actions m_actions;
    QWidget *m_owner;
    VisitBook m_book;
    bool m_portOpen = false;
    bool m_replaying = false;
    QUuid m_endedId; // the last visit told as ended
};

} // namespace tavik
