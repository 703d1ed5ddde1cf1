/*
 * Ties the visit book to the Visit menu, the visit dialog and the status line. Connection and
 * replay events, and the dialog's answers, change m_book; show() then brings the status line and
 * the actions in step with it and emits changed(), and ended() when a visit has newly ended. Site
 * names and the export folder go to the settings, and a failed save there is reported through
 * status().
 */
#include "shell/VisitControl.h"

#include "files/ToolSettings.h"
#include "view/StatusLine.h"

#include "presentation/InspectorExport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace tavik {

VisitControl::VisitControl(const ShellEnvironment &env, ToolSettings &settings, StatusLine *statusLine, Actions actions,
                           QWidget *owner)
    : QObject(owner)
    , m_env(env)
    , m_settings(settings)
    , m_statusLine(statusLine)
    , m_actions(actions)
    , m_owner(owner)
{
    connect(m_actions.newVisit, &QAction::triggered, this, &VisitControl::newVisit);
    connect(m_actions.details, &QAction::triggered, this, &VisitControl::editDetails);
    connect(m_actions.end, &QAction::triggered, this, [this] {
        m_book.end(m_env.now());
        show();
    });
    // Gives the status line and the actions their first state; without it End would keep whatever
    // state it came with until the first event.
    show();
}

void VisitControl::beforeConnect(bool portOpen)
{
    if (portOpen || !m_book.connectNeedsVisit())
        return;
    // A skipped dialog returns nothing, and value_or() turns that into empty details. A visit
    // therefore begins either way, and Connect has one to belong to.
    begin(m_env.editVisit(m_owner, VisitDialogPurpose::AtConnect, {}, m_settings.usedSites()).value_or(VisitDetails{}));
}

void VisitControl::connected(const VisitSource &source)
{
    m_portOpen = true;
    m_book.connected(source, m_env.now());
    show();
}

void VisitControl::disconnected()
{
    m_portOpen = false;
    // A replay's visit does not hang on the port, so a closing port leaves it to replayEnded().
    if (m_book.current() && !m_book.current()->isReplay())
        m_book.end(m_env.now());
    show();
}

void VisitControl::replayStarted(const VisitSource &source)
{
    // Set before show(), which reads it to disable New Visit and Details.
    m_replaying = true;
    m_book.replayStarted(source, m_env.now());
    show();
}

void VisitControl::replayEnded()
{
    m_replaying = false;
    m_book.replayEnded(m_env.now());
    show();
}

void VisitControl::repeaterIdAsked()
{
    m_book.repeaterIdAsked(QDateTime::currentMSecsSinceEpoch());
}

void VisitControl::reply(const QString &text, qint64 timeMs)
{
    // The answer to "Request Repeater ID Code" is the visit's repeater.
    if (m_book.reply(text, timeMs))
        show();
}

QString VisitControl::exportPath(const QString &what, const QString &suffix, const QString &dataFolder) const
{
    const std::optional<Visit> &v = latest();
    // Without any visit the name is made from an empty site and today's date.
    return QDir(m_settings.exportFolderOr(dataFolder))
        .filePath(ExportFileName(v ? v->details.site : QString(), (v ? v->start : m_env.now()).date(), what, suffix));
}

void VisitControl::exportSaved(const QString &path)
{
    Q_EMIT status(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)));
    // Said after the save, so that the technician sees it.
    if (!m_settings.setExportFolder(QFileInfo(path).absolutePath()))
        Q_EMIT status(m_settings.error());
}

QString VisitControl::inspectorTitle() const
{
    const std::optional<Visit> &v = m_book.current();
    return v ? QStringLiteral("Device Inspector - %1").arg(VisitTitle(*v, m_env.locale))
             : QStringLiteral("Device Inspector");
}

void VisitControl::newVisit()
{
    const std::optional<VisitDetails> details =
        m_env.editVisit(m_owner, VisitDialogPurpose::NewVisit, {}, m_settings.usedSites());
    // Cancel leaves the visit going on untouched; it is replaced only once the dialog was
    // accepted.
    if (!details)
        return;
    begin(*details);
    // Emitted after begin(), so that a receiver already finds the new visit in the book.
    if (m_portOpen)
        Q_EMIT begunOnOpenPort();
}

void VisitControl::editDetails()
{
    // With no visit to edit, Details acts as New Visit.
    if (!m_book.current()) {
        newVisit();
        return;
    }
    const std::optional<VisitDetails> details =
        m_env.editVisit(m_owner, VisitDialogPurpose::Details, m_book.current()->details, m_settings.usedSites());
    if (!details)
        return;
    m_book.setDetails(*details);
    rememberSite(details->site);
    show();
}

void VisitControl::begin(const VisitDetails &details)
{
    m_book.begin(details, m_env.now());
    rememberSite(details.site);
    show();
}

void VisitControl::rememberSite(const QString &site)
{
    // A blank name is not offered again in later dialogs. The addUsedSite() call is skipped for
    // it, so no error is reported either.
    if (!site.trimmed().isEmpty() && !m_settings.addUsedSite(site))
        Q_EMIT status(m_settings.error());
}

void VisitControl::show()
{
    const std::optional<Visit> &v = m_book.current();
    m_statusLine->setSite(v ? QStringLiteral("Site: %1").arg(SiteText(v->details)) : QString(),
                          v ? VisitSummaryText(*v, m_env.locale) : QString());
    // A replay is a visit of its own: no other begins or ends under it.
    m_actions.newVisit->setEnabled(!m_replaying);
    m_actions.details->setEnabled(!m_replaying);
    // End is for a live visit only; a replay's visit ends through replayEnded().
    m_actions.end->setEnabled(v && !v->isReplay());
    Q_EMIT changed();
    // last() goes on returning the same visit at later calls, so the ID decides whether its end
    // was already told. It is stored before the signal: a receiver that leads back into show()
    // does not cause a second ended() for the same visit.
    if (m_book.last() && m_book.last()->id != m_endedId) {
        m_endedId = m_book.last()->id;
        Q_EMIT ended(*m_book.last());
    }
}

} // namespace tavik
