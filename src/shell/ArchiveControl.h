#pragma once

// The visits kept in the site archive: a live visit is saved when it ends
// and every minute while it goes on (a killed tool loses at most a minute);
// a replay only when the technician says so at its end, naming its site.
// The archive (archive.sqlite in the tool's folder) is opened when first
// needed; when it cannot be, the tool says why once and works on without it.

#include "archive/ArchiveKeeper.h"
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

    // The archive, opened on first use; nullptr when it cannot be.
    ArchiveKeeper *keeper();
    QString path() const;

    // What changed since the last visit of the visit's site in the archive;
    // nothing for an unnamed site, or a site without an earlier visit.
    std::optional<VisitComparison> sinceLastVisit(const Visit &visit);

    void visitEnded(const Visit &visit);
    // Visit > Sites...: the archive's window, made once, raised after.
    void showSites();
    SitesWindow *sitesWindow() const { return m_sites; }
    // Saves the visit going on, if it is live.
    void saveCurrent();

Q_SIGNALS:
    void status(const QString &text);
    // An export was written (said, and its folder offered next time, as every export's).
    void exportSaved(const QString &path);

private:
    bool save(const ArchivedVisit &visit);

    ShellEnvironment m_env;
    ToolSettings &m_settings;
    Snapshot m_snapshot;
    Current m_current;
    QWidget *m_owner;
    QTimer m_minute;
    std::unique_ptr<ArchiveKeeper> m_keeper;
    QPointer<SitesWindow> m_sites;
    bool m_openFailed = false;
    QString m_lastError; // said once, not at every minute
};

} // namespace tavik
