/*
 * Saves visits through a local archive that opens on first use, passes them on to a server when
 * one is set, and reads them back for reports, replays and comparisons. A repeating timer and the
 * end of a visit both lead to save(), which queues the visit if a server is set and then starts a
 * send. Results return through sendFinished(), which may ask for a password, reports, and sends
 * again what has arrived meanwhile. Code that needs the archive goes through local() and must cope
 * with nullptr. Errors are remembered so that the timer does not repeat the same message at each
 * turn.
 */
#include "shell/ArchiveControl.h"

#include "controls/Messenger.h"
#include "files/ToolSettings.h"
#include "presentation/InspectorExport.h"
#include "report/HandoverReport.h"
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
    // Saving comes first so that the visit's newest state is in the archive before the send. The
    // separate sendWaiting() covers the turns where no live visit is saved, which is how a failed
    // send gets tried again.
    connect(&m_minute, &QTimer::timeout, this, [this] {
        saveCurrent();
        sendWaiting();
    });
    m_minute.start();
    // Set directly and not through setServer(), so constructing the object neither opens the
    // archive nor sends anything.
    m_server = m_settings.archiveServer();
}

ArchiveControl::~ArchiveControl() = default;

QString ArchiveControl::path() const
{
    return QDir(m_env.folder).filePath(QStringLiteral("archive.sqlite"));
}

Archive *ArchiveControl::local()
{
    // A failed opening is remembered for the life of this object: later calls return nullptr at
    // once, without another try or message.
    if (!m_local && !m_openFailed) {
        ArchiveOpen opened;
        std::unique_ptr<Archive> local = Archive::openFile(path(), &opened);
        if (!local) {
            m_openFailed = true;
            Q_EMIT status(opened.message);
            return nullptr;
        }
        if (!opened.message.isEmpty())
            Q_EMIT status(opened.message);
        // Must be set before sendWaiting(), which calls local() again: with m_local filled that
        // inner call returns it instead of opening the file a second time.
        m_local = std::move(local);
        // What an earlier run left waiting goes now.
        sendWaiting();
    }
    return m_local.get();
}

void ArchiveControl::setServer(const std::optional<ServerSettings> &server)
{
    // An unchanged server keeps its sender, the typed password and the fact that it was asked for.
    // A different one starts afresh, so the password of one server is not used for the next. With
    // none, showWaiting() clears the status text and nothing is sent.
    if (server == m_server)
        return;
    m_server = server;
    m_sender.reset();
    m_password.clear();
    m_passwordAsked = false;
    m_sendError.clear();
    showWaiting();
    sendWaiting();
}

int ArchiveControl::waiting()
{
    // Without a server the archive is not even opened. The count is read from the archive's queue
    // at each call, so there is no separate counter to keep in step.
    Archive *archive = m_server ? local() : nullptr;
    return archive ? int(archive->queued().size()) : 0;
}

void ArchiveControl::sendWaiting()
{
    if (!m_server || !local() || waiting() == 0)
        return;
    if (!m_sender) {
        // The sender gets the path of the file, not m_local, and is made at the first send to a
        // server, then reused until setServer() drops it.
        m_sender = std::make_unique<ServerSender>(path(), *m_server, m_env.serverTimeoutSeconds);
        connect(m_sender.get(), &ServerSender::finished, this, &ArchiveControl::sendFinished);
    }
    // The password is empty at first; a server that wants one is noticed by needsPassword in
    // sendFinished(), which stores the answer and calls this again.
    m_sender->send(m_password);
}

void ArchiveControl::sendFinished(int sent, const QString &error, bool needsPassword)
{
    if (needsPassword && !m_passwordAsked) {
        // Asked once per run: a cancelled or wrong password leaves the
        // visits waiting on the laptop until the next run or another server.
        m_passwordAsked = true;
        const std::optional<QString> password = m_env.askPassword(
            m_owner, QStringLiteral("The password of %1 for the company archive on %2 (kept for this run only):")
                         .arg(m_server->user, m_server->host));
        if (password && !password->isEmpty()) {
            // A password typed in leads straight to a new attempt, and the error of the first one
            // is not reported. A cancelled or empty answer falls through to the normal reporting
            // below.
            m_password = *password;
            sendWaiting();
            return;
        }
    }
    if (sent > 0)
        Q_EMIT status(
            QStringLiteral("%1 sent to the company archive on %2.")
                .arg(sent == 1 ? QStringLiteral("1 visit") : QStringLiteral("%1 visits").arg(sent), m_server->host));
    // The same error is said once, however many timer turns repeat it. A send without error
    // empties m_sendError, so a later failure is said again. A final full stop is cut because the
    // text adds its own: "No route." becomes "No route. The visits wait...".
    if (!error.isEmpty() && error != m_sendError)
        Q_EMIT status(QStringLiteral("%1. The visits wait on this laptop and are sent when the server takes them.")
                          .arg(error.endsWith(QLatin1Char('.')) ? error.chopped(1) : error));
    // Stored before showWaiting(), which puts it in the tooltip. After an error the next attempt
    // is left to the timer or the next save, so a dead server is not tried in a tight loop.
    m_sendError = error;
    showWaiting();
    // Visits saved while this send went on go next.
    if (error.isEmpty() && waiting() > 0)
        sendWaiting();
}

void ArchiveControl::showWaiting()
{
    const int n = waiting();
    if (n == 0 || !m_server) {
        Q_EMIT waitingChanged(QString(), QString());
        return;
    }
    QString tip =
        QStringLiteral("Saved on this laptop, waiting for the company archive %1.").arg(ServerText(*m_server));
    if (!m_sendError.isEmpty())
        tip += QLatin1Char('\n') + m_sendError;
    Q_EMIT waitingChanged(n == 1 ? QStringLiteral("1 visit waiting") : QStringLiteral("%1 visits waiting").arg(n), tip);
}

void ArchiveControl::showSites()
{
    Archive *archive = local();
    if (!archive) {
        m_env.messenger->tell(m_owner, QMessageBox::Warning,
                              QStringLiteral("The site archive cannot be opened. %1").arg(m_lastError));
        return;
    }
    if (!m_sites) {
        SitesEnvironment env;
        env.messenger = m_env.messenger;
        env.chooseSaveFile = m_env.chooseSaveFile;
        env.locale = m_env.locale;
        // Worked out when the window calls it, so the folder and the date are those of the export,
        // not of the window's opening.
        env.suggestedPath = [this](const QString &site) {
            return QDir(m_settings.exportFolderOr(m_env.folder))
                .filePath(ExportFileName(site, m_env.now().date(), QStringLiteral("history"), QStringLiteral("csv")));
        };
        env.saved = [this](const QString &file) { Q_EMIT exportSaved(file); };
        env.openReport = [this](const QUuid &id) { openReport(id); };
        env.replayVisit = [this](const QUuid &id) { replayVisit(id); };
        m_sites = new SitesWindow(*archive, std::move(env), m_owner);
        // Closing deletes the window and the QPointer turns null, so the next call builds a new
        // one. While it is open it is reloaded and raised, and stays where the user moved it.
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
    Archive *archive = local();
    if (!archive)
        return false;
    // The second argument says whether the visit is to wait for a server, so visits saved without
    // one are not queued by this call.
    if (!archive->save(visit, m_server.has_value())) {
        // With a full disk, for example, three failing saves with the same text give one message;
        // a successful save clears m_lastError and the next failure is said again.
        if (archive->lastError() != m_lastError)
            Q_EMIT status(archive->lastError());
        m_lastError = archive->lastError();
        return false;
    }
    m_lastError.clear();
    if (m_sites)
        m_sites->reload();
    if (m_server) {
        showWaiting();
        sendWaiting();
    }
    return true;
}

void ArchiveControl::saveCurrent()
{
    const std::optional<Visit> visit = m_current();
    // Replays are left out here; they are saved in visitEnded(), after the user agrees.
    if (visit && !visit->isReplay() && visit->source.kind == VisitSource::Live)
        save(m_snapshot(*visit));
}

void ArchiveControl::replayVisit(const QUuid &id)
{
    Archive *archive = local();
    const std::optional<ArchivedVisit> visit = archive ? archive->visit(id) : std::nullopt;
    if (!visit)
        return;
    // The range is half open, so a start of 500 with an end of 500 holds no records and is
    // refused, as is a negative start.
    if (visit->source.kind == VisitSource::Replay || visit->logFrom < 0 || visit->logTo <= visit->logFrom) {
        m_env.messenger->tell(m_sites ? static_cast<QWidget *>(m_sites) : m_owner, QMessageBox::Information,
                              QStringLiteral("The traffic log holds no records of this visit (it was a replay, or "
                                             "the log was off)."));
        return;
    }
    // Becomes true only when the replay really started; otherwise the next replay to end would
    // wrongly go without the question in visitEnded().
    m_replayingKept = m_startReplay && m_startReplay({visit->logFrom, visit->logTo});
}

void ArchiveControl::openReport(const QUuid &id)
{
    Archive *archive = local();
    const std::optional<ArchivedVisit> visit = archive ? archive->visit(id) : std::nullopt;
    QWidget *parent = m_sites ? static_cast<QWidget *>(m_sites) : m_owner;
    if (!visit) {
        m_env.messenger->tell(parent, QMessageBox::Warning,
                              QStringLiteral("The visit cannot be read from the archive. %1")
                                  .arg(archive ? archive->lastError() : m_lastError));
        return;
    }
    const QString suggested = QDir(m_settings.exportFolderOr(m_env.folder))
                                  .filePath(ExportFileName(SiteText(visit->details), visit->start.date(),
                                                           QStringLiteral("report"), QStringLiteral("pdf")));
    const QString path =
        m_env.chooseSaveFile(parent, QStringLiteral("Open Report"), suggested, QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    ReportContext context = ArchivedReportContext(*visit);
    context.producer = ProducerText();
    context.written = m_env.now();
    context.locale = m_env.locale;
    // Compares with the visit before the reported one, not with the newest in the archive, so an
    // old report shows what had changed at that time.
    if (const std::optional<ArchivedVisit> last =
            archive->lastVisitBefore(SiteText(visit->details), visit->start, visit->id))
        context.sinceLast = CompareVisits(*last, *visit);
    const ExportResult result = WriteHandoverReport(ReportDevicesOf(*visit), context, path);
    if (!result.ok)
        m_env.messenger->tell(
            parent, QMessageBox::Warning,
            QStringLiteral("\"%1\" was not written. %2").arg(QDir::toNativeSeparators(path), result.error));
    else
        Q_EMIT exportSaved(path);
}

std::optional<ArchivedVisit> ArchiveControl::lastVisitOf(const Visit &visit)
{
    // Tested before local(), so an unnamed visit does not cause the archive to be opened.
    if (visit.details.site.trimmed().isEmpty())
        return std::nullopt;
    Archive *archive = local();
    if (!archive)
        return std::nullopt;
    return archive->lastVisitBefore(SiteText(visit.details), visit.start, visit.id);
}

std::optional<VisitComparison> ArchiveControl::sinceLastVisit(const Visit &visit)
{
    const std::optional<ArchivedVisit> last = lastVisitOf(visit);
    if (!last)
        return std::nullopt;
    return CompareVisits(*last, m_snapshot(visit));
}

void ArchiveControl::visitChanged(const std::optional<Visit> &visit)
{
    // An ended visit's comparison stays in view until the next begins.
    if (!visit || !m_compare)
        return;
    // The key holds the site as well as the id, so naming or renaming a visit looks up its last
    // visit again, while other changes return early.
    const QString key = visit->id.toString() + SiteText(visit->details);
    if (key == m_comparedFor)
        return;
    m_comparedFor = key;
    const std::optional<ArchivedVisit> last = lastVisitOf(*visit);
    std::optional<LastVisit> compared;
    if (last) {
        compared = LastVisitOf(*last);
        // A live visit's devices are those heard since it began, as it is saved.
        if (visit->source.kind != VisitSource::Replay)
            compared->thisVisitFromMs = visit->start.toMSecsSinceEpoch();
    }
    // An empty comparison is passed on only to clear one shown before. If visit A had an earlier
    // visit and B has none, B clears it once and m_comparing turns false.
    if (last || m_comparing)
        m_compare(compared);
    m_comparing = last.has_value();
}

QList<std::pair<QDateTime, int>> ArchiveControl::levelsAcrossVisits(const Visit &visit, const QByteArray &device)
{
    if (visit.details.site.trimmed().isEmpty())
        return {};
    Archive *archive = local();
    return archive ? archive->levelsOf(SiteText(visit.details), device, visit.id) : QList<std::pair<QDateTime, int>>();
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
    // A kept visit replayed is kept already.
    if (std::exchange(m_replayingKept, false))
        return;
    const std::optional<VisitDetails> details =
        m_env.editVisit(m_owner, VisitDialogPurpose::KeepReplay, visit.details, m_settings.usedSites());
    if (!details)
        return;
    // The details entered go into a copy; the visit passed in stays as it was.
    Visit kept = visit;
    kept.details = *details;
    if (save(m_snapshot(kept)))
        Q_EMIT status(
            QStringLiteral("The replay was kept in the site archive as a visit of %1.").arg(SiteText(kept.details)));
}

} // namespace tavik
