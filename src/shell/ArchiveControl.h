#pragma once

// The visits kept in the site archive: a live visit is saved when it ends
// and every minute while it goes on (a killed tool loses at most a minute);
// a replay only when the technician says so at its end, naming its site.
// The archive (archive.sqlite in the tool's folder) is opened when first
// needed; when it cannot be, the tool says why once and works on without it.
// With a company server chosen, each visit saved also waits in the file for
// the server and is sent on another thread, now and every minute until the
// server holds it; the password, when libpq's password file has none, is
// asked once per run and kept in memory only.

#include "archive/Archive.h"
#include "archive/ServerSender.h"
#include "session/Replay.h"
#include "shell/ShellEnvironment.h"
#include "view/SitesWindow.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QWidget;

namespace tavik {

class ToolSettings;

class ArchiveControl : public QObject
{
    Q_OBJECT

public:
    // snapshot: what the tool holds now of a visit; current: the visit going on.
    using Snapshot = std::function<ArchivedVisit(const Visit &visit)>;
    using Current = std::function<std::optional<Visit>()>;
    ArchiveControl(const ShellEnvironment &env, ToolSettings &settings, Snapshot snapshot, Current current,
                   QWidget *owner);

    ~ArchiveControl() override;

    // The laptop's archive, opened on first use; nullptr when it cannot be.
    Archive *local();
    QString path() const;

    // The company's server the visits go to; none: the laptop's file alone.
    void setServer(const std::optional<ServerSettings> &server);
    // Sends what waits for the server (when there is one and no send goes on).
    void sendWaiting();
    // How many visits wait for the server; 0 without one.
    int waiting();
    bool sending() const { return m_sender && m_sender->busy(); }

    // The last visit of the visit's site before it; none for an unnamed site,
    // a site without an earlier visit, or without an archive.
    std::optional<ArchivedVisit> lastVisitOf(const Visit &visit);
    // The inspector compares with the last visit of the visit going on: told
    // when that changes (a visit begins, or is named).
    void setCompare(std::function<void(const std::optional<LastVisit> &)> compare) { m_compare = std::move(compare); }
    void visitChanged(const std::optional<Visit> &visit);
    // A device's average level at the site's earlier visits, newest first.
    QList<std::pair<QDateTime, int>> levelsAcrossVisits(const Visit &visit, const QByteArray &device);
    // What changed since the last visit of the visit's site in the archive;
    // nothing for an unnamed site, or a site without an earlier visit.
    std::optional<VisitComparison> sinceLastVisit(const Visit &visit);

    void visitEnded(const Visit &visit);
    // Replays the records of a part of the traffic log; false when it did not start.
    using ReplayStarter = std::function<bool(const ReplayRange &range)>;
    void setReplayStarter(ReplayStarter starter) { m_startReplay = std::move(starter); }
    // From the Sites window: a kept visit's records replayed from the log, its report written again.
    void replayVisit(const QUuid &id);
    void openReport(const QUuid &id);
    // Visit > Sites...: the archive's window, made once, raised after.
    void showSites();
    SitesWindow *sitesWindow() const { return m_sites; }
    // Saves the visit going on, if it is live.
    void saveCurrent();

Q_SIGNALS:
    void status(const QString &text);
    // "2 visits waiting" for the status line (empty: none), the tooltip says for which server and why.
    void waitingChanged(const QString &text, const QString &toolTip);
    // An export was written (said, and its folder offered next time, as every export's).
    void exportSaved(const QString &path);

private:
    bool save(const ArchivedVisit &visit);
    void sendFinished(int sent, const QString &error, bool needsPassword);
    void showWaiting();

    ShellEnvironment m_env;
    ToolSettings &m_settings;
    Snapshot m_snapshot;
    Current m_current;
    QWidget *m_owner;
    QTimer m_minute;
    std::unique_ptr<Archive> m_local;
    std::optional<ServerSettings> m_server;
    std::unique_ptr<ServerSender> m_sender;
    QString m_password;           // this run's, typed when the password file has none
    bool m_passwordAsked = false; // asked once per run and server
    QString m_sendError;
    ReplayStarter m_startReplay;
    std::function<void(const std::optional<LastVisit> &)> m_compare;
    QString m_comparedFor; // the visit and site the inspector compares for
    bool m_comparing = false;
    bool m_replayingKept = false; // a kept visit's records: not asked to be kept again
    QPointer<SitesWindow> m_sites;
    bool m_openFailed = false;
    QString m_lastError; // said once, not at every minute
};

} // namespace tavik
