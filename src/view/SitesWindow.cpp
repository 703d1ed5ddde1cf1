/*
 * Browses the site archive in two linked tables and exports a site's visits. Control runs one way:
 * reload() fills the sites, the chosen site fills the visits through showVisits(), and the chosen
 * visit sets the buttons through visitChosen(). The selection in the tables is the only record of
 * what is chosen; currentSite() and currentVisit() read it back from column 0. Opening a report,
 * replaying and choosing a file are left to the functions in the environment.
 */
#include "view/SitesWindow.h"

#include "common/FileAccess.h"
#include "controls/Messenger.h"
#include "presentation/InspectorExport.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavik {

namespace {

// Both tables select one whole row at a time, which lets the callers treat the selected cells as a
// single site or visit. Sorting is on from the start, so code that fills a table must switch it
// off first.
QTableWidget *table(QWidget *parent, const char *name, const QString &accessibleName, const QStringList &headers)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setAccessibleName(accessibleName);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSortingEnabled(true);
    return t;
}

// Both roles are set on the item in column 0 of the visits, the start time, and are read back from
// that column only. They travel with the item when the table is sorted, so no row number has to be
// remembered.
constexpr int VisitIdRole = Qt::UserRole + 1;
constexpr int HasRecordsRole = Qt::UserRole + 2;

QTableWidgetItem *item(const QString &text, const QVariant &sortKey = {})
{
    auto *i = new QTableWidgetItem(text);
    if (sortKey.isValid())
        i->setData(Qt::UserRole, sortKey);
    return i;
}

} // namespace

// The archive is held by reference and must outlive the window. The environment is moved in, so
// the caller's copy is spent.
SitesWindow::SitesWindow(Archive &archive, SitesEnvironment env, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_archive(archive)
    , m_env(std::move(env))
{
    setObjectName(QStringLiteral("SitesWindow"));
    setWindowTitle(QStringLiteral("Sites"));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("sitesFilter"));
    m_filter->setAccessibleName(QStringLiteral("Filter sites"));
    m_filter->setPlaceholderText(QStringLiteral("Part of a site's name"));
    m_filter->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(m_filter);
    m_sites = table(this, "sitesTable", QStringLiteral("Sites"),
                    {QStringLiteral("Site"), QStringLiteral("Visits"), QStringLiteral("Last visit")});
    m_visits = table(this, "visitsTable", QStringLiteral("Visits of the site"),
                     {QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Technician"),
                      QStringLiteral("Devices"), QStringLiteral("Problems"), QStringLiteral("Kind")});
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("sitesSummary"));
    m_export = new QPushButton(QStringLiteral("&Export History CSV..."), this);
    m_export->setObjectName(QStringLiteral("exportHistory"));
    m_export->setToolTip(QStringLiteral("The chosen site's visits as a CSV file"));
    m_report = new QPushButton(QStringLiteral("Open &Report..."), this);
    m_report->setObjectName(QStringLiteral("openVisitReport"));
    m_report->setToolTip(QStringLiteral("The chosen visit's handover report, as it was saved, written to a PDF file"));
    m_replay = new QPushButton(QStringLiteral("Re&play Visit"), this);
    m_replay->setObjectName(QStringLiteral("replayVisit"));
    m_replay->setToolTip(QStringLiteral("The chosen visit's records replayed from the traffic log"));
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("sitesClose"));

    auto *top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(m_filter);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_sites);
    split->addWidget(m_visits);
    split->setStretchFactor(1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_report);
    buttons->addWidget(m_replay);
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    // The newest visit first.
    m_visits->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    connect(m_filter, &QLineEdit::textChanged, this, &SitesWindow::filter);
    connect(m_sites, &QTableWidget::itemSelectionChanged, this, &SitesWindow::showVisits);
    connect(m_export, &QPushButton::clicked, this, &SitesWindow::exportHistory);
    connect(m_visits, &QTableWidget::itemSelectionChanged, this, &SitesWindow::visitChosen);
    // The visit is looked up at the click, not when the button was enabled. An environment without
    // this function makes the click do nothing.
    connect(m_report, &QPushButton::clicked, this, [this] {
        if (!currentVisit().isNull() && m_env.openReport)
            m_env.openReport(currentVisit());
    });
    connect(m_replay, &QPushButton::clicked, this, [this] {
        if (!currentVisit().isNull() && m_env.replayVisit)
            m_env.replayVisit(currentVisit());
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(820, 460);
    // Comes last: filling the tables uses the summary label and the buttons, and relies on the
    // selection signals connected above.
    reload();
}

// The chosen site is remembered by name, because its row number can change when the sites are read
// again and sorted.
void SitesWindow::reload()
{
    const QString chosen = currentSite();
    const QList<SiteSummary> sites = m_archive.sites();
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // next cells would land in another site's row.
    m_sites->setSortingEnabled(false);
    m_sites->setRowCount(int(sites.size()));
    for (int row = 0; row < sites.size(); ++row) {
        const SiteSummary &s = sites.at(row);
        m_sites->setItem(row, 0, item(s.name));
        // The count is stored as a value in the display role instead of as text, so the column
        // sorts 2 before 10; as text, 10 would come first.
        auto *count = item(QString());
        count->setData(Qt::DisplayRole, s.visits);
        m_sites->setItem(row, 1, count);
        m_sites->setItem(
            row, 2, item(s.lastVisit.isValid() ? m_env.locale.toString(s.lastVisit, QLocale::ShortFormat) : QString()));
    }
    m_sites->setSortingEnabled(true);
    m_sites->resizeColumnsToContents();
    // An archive error takes the place of the count, so that a failed read does not pass for an
    // archive with few sites.
    m_summary->setText(m_archive.lastError().isEmpty()
                           ? (sites.size() == 1 ? QStringLiteral("1 site in the archive")
                                                : QStringLiteral("%1 sites in the archive").arg(sites.size()))
                           : m_archive.lastError());
    // Rows are hidden by number, and those numbers now stand for other sites, so the filter is
    // applied again.
    filter(m_filter->text());
    for (int row = 0; row < m_sites->rowCount(); ++row) {
        if (m_sites->item(row, 0)->text() == chosen || (chosen.isEmpty() && row == 0)) {
            m_sites->selectRow(row);
            break;
        }
    }
    // Selecting a row that is selected already sends no signal, yet its visits may have changed,
    // so they are read again here in any case.
    showVisits();
}

// A selected row yields an item for each of its cells; the name is the one in column 0. The result
// is empty when nothing is selected.
QString SitesWindow::currentSite() const
{
    const QList<QTableWidgetItem *> chosen = m_sites->selectedItems();
    for (QTableWidgetItem *i : chosen) {
        if (i->column() == 0)
            return i->text();
    }
    return QString();
}

// Only hides and shows rows; the archive is not read again. Case and outer blanks do not count,
// and an empty text matches every name, which brings all rows back.
void SitesWindow::filter(const QString &text)
{
    for (int row = 0; row < m_sites->rowCount(); ++row)
        m_sites->setRowHidden(row, !m_sites->item(row, 0)->text().contains(text.trimmed(), Qt::CaseInsensitive));
}

// Without a chosen site the archive is not asked: the table is emptied and the export is disabled.
void SitesWindow::showVisits()
{
    const QString site = currentSite();
    const QList<VisitSummary> visits = site.isEmpty() ? QList<VisitSummary>() : m_archive.visitsOf(site);
    m_visits->setSortingEnabled(false);
    m_visits->setRowCount(int(visits.size()));
    for (int row = 0; row < visits.size(); ++row) {
        const VisitSummary &v = visits.at(row);
        QTableWidgetItem *start = item(m_env.locale.toString(v.start, QLocale::ShortFormat));
        start->setData(VisitIdRole, v.id);
        // A visit can be replayed when it was live and its log range is not empty. A range from 0
        // to 500 qualifies; 500 to 500 holds nothing, and a negative start is refused whatever the
        // end.
        start->setData(HasRecordsRole, !v.replay && v.logTo > v.logFrom && v.logFrom >= 0);
        m_visits->setItem(row, 0, start);
        m_visits->setItem(
            row, 1,
            item(v.end.isValid() ? m_env.locale.toString(v.end, QLocale::ShortFormat) : QStringLiteral("going on")));
        m_visits->setItem(row, 2, item(v.technician));
        auto *devices = item(QString());
        devices->setData(Qt::DisplayRole, v.devices);
        m_visits->setItem(row, 3, devices);
        auto *problems = item(QString());
        problems->setData(Qt::DisplayRole, v.problems);
        m_visits->setItem(row, 4, problems);
        m_visits->setItem(row, 5, item(v.replay ? QStringLiteral("replay") : QStringLiteral("live")));
    }
    m_visits->setSortingEnabled(true);
    if (m_visits->horizontalHeader()->sortIndicatorSection() == 0)
        m_visits->sortItems(0, m_visits->horizontalHeader()->sortIndicatorOrder());
    m_visits->resizeColumnsToContents();
    m_export->setEnabled(!site.isEmpty());
    if (m_visits->rowCount() > 0)
        m_visits->selectRow(0);
    // Called directly because an empty table, or a first row that was selected before, may send no
    // selection signal, and the buttons would keep the state of the previous site's visit.
    visitChosen();
}

QUuid SitesWindow::currentVisit() const
{
    const QList<QTableWidgetItem *> chosen = m_visits->selectedItems();
    for (QTableWidgetItem *i : chosen) {
        if (i->column() == 0)
            return i->data(VisitIdRole).toUuid();
    }
    return {};
}

// The two buttons follow different rules: a report can be asked for with any chosen visit, replays
// included, while replaying also needs records in the log.
void SitesWindow::visitChosen()
{
    const QUuid visit = currentVisit();
    m_report->setEnabled(!visit.isNull());
    bool records = false;
    for (QTableWidgetItem *i : m_visits->selectedItems()) {
        if (i->column() == 0)
            records = i->data(HasRecordsRole).toBool();
    }
    m_replay->setEnabled(records);
    // Said where a reader finds it, not only by a greyed button.
    const QString why = visit.isNull() || records
                            ? QString()
                            : QStringLiteral("The traffic log holds no records of this visit (it was a replay, or "
                                             "the log was off).");
    // With nothing to explain, the description goes back to the tooltip, so the reason given for
    // an earlier visit does not linger.
    m_replay->setAccessibleDescription(why.isEmpty() ? m_replay->toolTip() : why);
}

// The environment must supply chooseSaveFile and messenger, which are used without a check;
// suggestedPath and saved may be left empty. An empty path means the user cancelled, and the
// method ends without a message.
void SitesWindow::exportHistory()
{
    const QString site = currentSite();
    if (site.isEmpty())
        return;
    const QString suggested = m_env.suggestedPath ? m_env.suggestedPath(site) : QStringLiteral("history.csv");
    const QString path =
        m_env.chooseSaveFile(this, QStringLiteral("Export History"), suggested, QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    QString error = RefuseExportTarget(path).error;
    // The file is written only if the target was not refused. The visits come from the archive, so
    // the table's sorting and date format do not affect the CSV. Either failure ends in the one
    // warning below, and saved is called only after success.
    if (error.isEmpty() && !saveWhole(path, SiteHistoryCsv(site, m_archive.visitsOf(site)), &error))
        error = QStringLiteral("The file cannot be written: %1").arg(error);
    if (!error.isEmpty())
        m_env.messenger->tell(this, QMessageBox::Warning,
                              QStringLiteral("\"%1\" was not written. %2").arg(QDir::toNativeSeparators(path), error));
    else if (m_env.saved)
        m_env.saved(path);
}

} // namespace tavik
