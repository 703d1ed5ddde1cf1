#include "shell/ArchiveControl.h"

#include "controls/Messenger.h"
#include "files/ToolSettings.h"
#include "presentation/InspectorExport.h"
#include "view/SitesWindow.h"
#include "view/WindowPlacement.h"

#include <QDir>
#include <QMessageBox>

namespace tavik {

ArchiveControl::ArchiveControl(const ShellEnvironment &env, ToolSettings &settings, Snapshot snapshot, Current current,
                               QWidget *owner)
    : QObject(owner)
    , m_env(env)
    , m_settings(settings)
    , m_snapshot(std::move(snapshot))
    , m_current(std::move(current))
    , m_owner(owner)
{
    m_minute.setInterval(m_env.archiveSaveMs);
    connect(&m_minute, &QTimer::timeout, this, &ArchiveControl::saveCurrent);
    m_minute.start();
}

QString ArchiveControl::path() const
{
    return QDir(m_env.folder).filePath(QStringLiteral("archive.sqlite"));
}

ArchiveKeeper *ArchiveControl::keeper()
{
    if (!m_keeper && !m_openFailed) {
        ArchiveOpen opened;
        std::unique_ptr<Archive> local = Archive::openFile(path(), &opened);
        if (!local) {
            m_openFailed = true;
            Q_EMIT status(opened.message);
            return nullptr;
        }
        if (!opened.message.isEmpty())
            Q_EMIT status(opened.message);
        m_keeper = std::make_unique<ArchiveKeeper>(std::move(local));
    }
    return m_keeper.get();
}

void ArchiveControl::showSites()
{
    ArchiveKeeper *k = keeper();
    if (!k) {
        m_env.messenger->tell(m_owner, QMessageBox::Warning,
                              QStringLiteral("The site archive cannot be opened. %1").arg(m_lastError));
        return;
    }
    if (!m_sites) {
        SitesEnvironment env;
        env.messenger = m_env.messenger;
        env.chooseSaveFile = m_env.chooseSaveFile;
        env.locale = m_env.locale;
        env.suggestedPath = [this](const QString &site) {
            return QDir(m_settings.exportFolderOr(m_env.folder))
                .filePath(ExportFileName(site, m_env.now().date(), QStringLiteral("history"), QStringLiteral("csv")));
        };
        env.saved = [this](const QString &file) { Q_EMIT exportSaved(file); };
        m_sites = new SitesWindow(k->local(), std::move(env), m_owner);
        m_sites->setAttribute(Qt::WA_DeleteOnClose);
        PlaceBeside(m_sites, m_owner);
    } else {
        m_sites->reload();
    }
    m_sites->show();
    m_sites->raise();
    m_sites->activateWindow();
}

bool ArchiveControl::save(const ArchivedVisit &visit)
{
    ArchiveKeeper *k = keeper();
    if (!k)
        return false;
    if (!k->save(visit)) {
        if (k->lastError() != m_lastError)
            Q_EMIT status(k->lastError());
        m_lastError = k->lastError();
        return false;
    }
    m_lastError.clear();
    if (m_sites)
        m_sites->reload();
    return true;
}

void ArchiveControl::saveCurrent()
{
    const std::optional<Visit> visit = m_current();
    if (visit && !visit->isReplay() && visit->source.kind == VisitSource::Live)
        save(m_snapshot(*visit));
}

std::optional<VisitComparison> ArchiveControl::sinceLastVisit(const Visit &visit)
{
    if (visit.details.site.trimmed().isEmpty())
        return std::nullopt;
    ArchiveKeeper *k = keeper();
    if (!k)
        return std::nullopt;
    const std::optional<ArchivedVisit> last =
        k->local().lastVisitBefore(SiteText(visit.details), visit.start, visit.id);
    if (!last)
        return std::nullopt;
    return CompareVisits(*last, m_snapshot(visit));
}

void ArchiveControl::visitEnded(const Visit &visit)
{
    // A visit that never heard the repeater is not worth keeping.
    if (visit.source.kind == VisitSource::None)
        return;
    if (!visit.isReplay()) {
        if (save(m_snapshot(visit)))
            Q_EMIT status(
                QStringLiteral("The visit of %1 was saved to the site archive.").arg(SiteText(visit.details)));
        return;
    }
    const std::optional<VisitDetails> details =
        m_env.editVisit(m_owner, VisitDialogPurpose::KeepReplay, visit.details, m_settings.usedSites());
    if (!details)
        return;
    Visit kept = visit;
    kept.details = *details;
    if (save(m_snapshot(kept)))
        Q_EMIT status(
            QStringLiteral("The replay was kept in the site archive as a visit of %1.").arg(SiteText(kept.details)));
}

} // namespace tavik
