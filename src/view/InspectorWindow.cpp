/*
 * Shows the devices of an InspectorModel in a filtered, sortable table whose first columns stay in
 * view, and below it the level chart, warnings and status changes of the selected device. Rows
 * pass from the model through m_filter to the table, so a table row has to be mapped before it is
 * used on the model. The selection is held as a device ID in m_selected and looked up again for
 * each use, independent of row numbers. A new selection and the model's refreshed signal both lead
 * to showDevice, which compares the record's revision to skip needless work and passes the chart
 * on to showChart at a limited rate. CSV export, report and printing work through the hooks in
 * m_env, several of which have a fallback here.
 */
#include "view/InspectorWindow.h"

#include "ui_InspectorWindow.h"

#include "controls/LevelChart.h"
#include "controls/LineSlot.h"
#include "controls/Messenger.h"
#include "controls/ThinLine.h"
#include "presentation/InspectorModel.h"
#include "presentation/StatusDecoder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavik {

namespace {

// The dBm range of both the sparklines and the chart. The two values must differ, since their
// difference is a divisor in paint, and the chart's band edges at -80.5 and -70.5 must lie between
// them.
constexpr double ChartBottom = -100;
constexpr double ChartTop = -30;

} // namespace

// ---- Sparkline ----

void SparklineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Ground and focus come first, so the line lies on top of them and a device without levels
    // still gets its row colour.
    paintBackground(painter, option, index);
    paintFocus(painter, option);
    const QList<int> levels = index.data(InspectorModel::LevelsRole).value<QList<int>>();
    if (levels.size() < 1)
        return;
    // The newest Points levels are drawn; a shorter history starts at index 0.
    const qsizetype first = qMax<qsizetype>(0, levels.size() - Points);
    // The latest level colours the whole line, so the colour tells the present state and the shape
    // tells the past. It is darkened to stand out from the ground.
    const QColor colour = classQColor(colourClassOf(levels.last())).darker(130);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Maps the levels into a cell, oldest at the left edge and newest at the right. The scale is
    // applied to the finished point: the image below needs device pixels, the painter needs its
    // own units.
    auto pointsIn = [&](const QRectF &cell, qreal scale) {
        const QRectF area = cell.adjusted(3, 3, -3, -3);
        QPolygonF line;
        const qsizetype n = levels.size() - first;
        line.reserve(n);
        for (qsizetype i = first; i < levels.size(); ++i) {
            // A single level goes to the middle; the general formula would divide by n - 1 = 0.
            const double x = n > 1 ? area.left() + area.width() * double(i - first) / double(n - 1) : area.center().x();
            // Levels outside the range are held at the edge instead of leaving the cell. For
            // example -65 gives (-65 + 100) / 70 = 0.5, half the height, while -110 is drawn as
            // -100, on the bottom line.
            const double v = std::clamp(double(levels.at(i)), ChartBottom, ChartTop);
            line << QPointF(x, area.bottom() - area.height() * (v - ChartBottom) / (ChartTop - ChartBottom)) * scale;
        }
        return line;
    };
    // On a screen of about one device pixel to the point, the line is drawn
    // by our own thin line on an image of the cell's size, then laid over the
    // cell: the painter's line costs several times as much, in each row of a
    // table refreshed every second or two. A single packet is a dot, and a
    // finer screen gets the painter's line, one point wide.
    if (levels.size() - first > 1 && ratio < 1.5) {
        // The image is counted in device pixels: at a ratio of 1.25 a cell of 100 by 20 needs 125
        // by 25.
        const QSize pixels = (QSizeF(option.rect.size()) * ratio).toSize();
        if (pixels.isEmpty())
            return;
        // One image serves all rows and is made anew when the cell size changes, which saves an
        // allocation per row.
        if (m_line.size() != pixels)
            m_line = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, drawImage lays the image down at the cell's logical size instead of
        // enlarging it by the ratio.
        m_line.setDevicePixelRatio(ratio);
        // The image still holds the line of the cell painted before, which would show through
        // without this.
        m_line.fill(Qt::transparent);
        drawThinLine(m_line, pointsIn(QRectF(QPointF(0, 0), QSizeF(option.rect.size())), ratio), colour.rgba());
        painter->drawImage(option.rect.topLeft(), m_line);
        return;
    }
    const QPolygonF line = pointsIn(QRectF(option.rect), 1.0);
    // The view hands the same painter to the next cell, so the pen and the antialiasing must not
    // outlast this one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, 1.0));
    // A polyline of one point has no segment to draw, hence the dot.
    if (line.size() == 1)
        painter->drawEllipse(line.first(), 1.5, 1.5);
    else
        painter->drawPolyline(line);
    painter->restore();
}

QSize SparklineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index);
    // Two pixels for each level that can be drawn, the same width the window gives the History
    // column.
    return QSize(Points * 2, option.fontMetrics.height() + 6);
}

// ---- Columns kept in view ----

FrozenColumnsTable::FrozenColumnsTable(QWidget *parent)
    : CellTableView(parent)
    , m_frozen(new CellTableView(this))
{
    m_frozen->setObjectName(QStringLiteral("inspectorTableKept"));
    // Keyboard input stays with the outer table, whose moveCursor knows about the covered cells.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    // The kept header cannot be dragged; its widths come from the outer table through setModel and
    // the sectionResized connection below.
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still works: its value is what keeps the two views at the same row.
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both views must scroll by pixel, because the connections below pass the raw bar value across
    // and it has to mean the same distance on either side.
    m_frozen->setVerticalScrollMode(ScrollPerPixel);
    m_frozen->setFrameShape(QFrame::NoFrame);
    // Its header and rows fill it: the table's own cells under it are not drawn.
    m_frozen->setAttribute(Qt::WA_OpaquePaintEvent);
    // The kept view is a sibling of the viewport and has to lie above it to cover the columns
    // scrolled beneath.
    viewport()->stackUnder(m_frozen);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column < m_frozenColumns) {
            m_frozen->setColumnWidth(column, size);
            updateFrozenGeometry();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { m_frozen->setRowHeight(row, size); });
    // These two connections form a ring, which comes to rest because a bar emits valueChanged only
    // when its value really changes.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Sorting from either header sorts the table.
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The order is worked out from the outer header, which holds the sort in force. A column
        // already sorted ascending turns descending; a descending one, or another column, becomes
        // ascending.
        const Qt::SortOrder order = horizontalHeader()->sortIndicatorSection() == column &&
                                            horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortByColumn(column, order);
    });
    // Carries the arrow back to the kept header after a sort started from either side.
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, m_frozen->horizontalHeader(),
            &QHeaderView::setSortIndicator);
}

void FrozenColumnsTable::setModel(QAbstractItemModel *model)
{
    // This call gives the table a new selection model, so the sharing below has to come after it,
    // and again for every new model.
    QTableView::setModel(model);
    m_frozen->setModel(model);
    // With one selection model for both views, a row selected in one is selected in the other, and
    // a single connection hears both.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->horizontalHeader()->setSortIndicatorShown(true);
    // The kept view has the whole model and hides what it does not keep: with m_frozenColumns at
    // 3, columns 0 to 2 show. The count is read here, so the window sets it before the model.
    for (int column = 0; column < model->columnCount(); ++column) {
        m_frozen->setColumnHidden(column, column >= m_frozenColumns);
        if (column < m_frozenColumns)
            m_frozen->setColumnWidth(column, columnWidth(column));
    }
    updateFrozenGeometry();
}

// Adds up the outer table's widths. A hidden column has width 0 and so takes no room.
int FrozenColumnsTable::frozenWidth() const
{
    int width = 0;
    for (int column = 0; column < m_frozenColumns; ++column)
        width += columnWidth(column);
    return width;
}

void FrozenColumnsTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // No layout manages the kept view; it has to be placed again by hand whenever the table's size
    // changes.
    updateFrozenGeometry();
}

void FrozenColumnsTable::updateFrozenGeometry()
{
    // Rows of unequal height would drift apart further down the table, so the kept view takes over
    // the outer table's default height.
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    // Begins inside the frame, right of the row header, and spans column header and viewport
    // together, so that headers and rows line up. The horizontal scroll bar below stays uncovered.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
}

QModelIndex FrozenColumnsTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // Moving left, a cell under the kept columns is scrolled out from under them.
    if (cursorAction == MoveLeft && current.column() >= m_frozenColumns &&
        visualRect(current).topLeft().x() < frozenWidth()) {
        // Scrolls back by the covered part. With 200 pixels kept and the cell at x = 150, the bar
        // goes down by 50 and the cell's left edge lands at 200.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(current).topLeft().x() -
                                        frozenWidth());
    }
    return current;
}

void FrozenColumnsTable::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A cell in a kept column is covered by the kept view, so scrolling to its own place would
    // needlessly move the table sideways to the start. The first scrolling column of the same row
    // stands in for it, which brings the row into view. An invalid index does nothing.
    if (index.column() >= m_frozenColumns)
        QTableView::scrollTo(index, hint);
    else if (index.isValid())
        QTableView::scrollTo(index.sibling(index.row(), m_frozenColumns), hint);
}

// ---- The window ----

InspectorWindow::InspectorWindow(InspectorModel &model, InspectorEnvironment env, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui::InspectorWindow>())
    , m_model(model)
    , m_env(std::move(env))
{
    // Has to come first: the widget pointers taken below exist only after it.
    ui->setupUi(this);
    // From here on chooseSaveFile can be called without a test, as both exports do. An empty path
    // stands for a cancelled dialog.
    if (!m_env.chooseSaveFile) {
        m_env.chooseSaveFile = [](QWidget *owner, const QString &caption, const QString &suggested,
                                  const QString &filter) {
            return QFileDialog::getSaveFileName(owner, caption, suggested, filter);
        };
    }
    // These members are plain pointers to widgets that belong to the window's own widget tree;
    // nothing here deletes them.
    m_filterText = ui->inspectorFilter;
    m_problemsOnly = ui->problemsOnly;
    m_overdueMinutes = ui->overdueMinutes;
    m_acknowledge = ui->acknowledge;
    m_acknowledgeAll = ui->acknowledgeAll;
    m_exportCsv = ui->exportCsv;
    m_exportReport = ui->exportReport;
    m_printReport = ui->printReport;
    m_table = ui->inspectorTable;
    m_chart = ui->levelChart;
    m_deviceTitle = ui->deviceTitle;
    // The title's packet count changes at every refresh. Held in a slot of its
    // own, it does not have the details and the splitters laid out again each
    // time; as plain text it is drawn once (a selectable label lays its text
    // out as a document and has the window drawn a second time). Its menu
    // copies it.
    LineSlot::hold(m_deviceTitle);
    auto *copyTitle = new QAction(QStringLiteral("&Copy"), m_deviceTitle);
    copyTitle->setObjectName(QStringLiteral("copyDeviceTitle"));
    connect(copyTitle, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(m_deviceTitle->text()); });
    m_deviceTitle->addAction(copyTitle);
    m_deviceTitle->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_statusChanges = ui->statusChanges;
    m_warnings = ui->deviceWarnings;
    m_counts = ui->inspectorCounts;
    m_acrossVisits = ui->acrossVisits;
    m_acrossText = ui->acrossVisitsText;
    // Stays disabled until showAcrossVisits has an average to draw.
    m_acrossVisits->setEnabled(false);

    m_filter = new InspectorFilter(this);
    m_filter->setSourceModel(&m_model);
    // Set before valueChanged is connected further down, so a limit that is not a whole number of
    // minutes is not written back rounded. 3,900,000 ms shows as 65.
    m_overdueMinutes->setValue(int(m_model.overdueLimitMs() / 60000));

    // The table.
    m_table->setFrozenColumns(InspectorModel::KeptInView);
    m_table->frozenView()->setAccessibleName(QStringLiteral("Devices: ID, zone and health, kept in view"));
    // Comes after setFrozenColumns, which setModel relies on, and before the connection to
    // selectionModel() below, since the selection model is made here.
    m_table->setModel(m_filter);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(InspectorModel::Id, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // A view does not own its delegate, so each delegate gets its view as parent and is deleted
    // with it.
    m_table->setItemDelegate(new PlainCellDelegate(m_table));
    m_table->setItemDelegateForColumn(InspectorModel::History, new SparklineDelegate(m_table));
    CellTableView *kept = m_table->frozenView();
    kept->setItemDelegate(new PlainCellDelegate(kept));
    // Every cell is drawn by those delegates, its row's colour included.
    m_table->setCellsFillTheirGround(true);
    kept->setCellsFillTheirGround(true);
    kept->setSelectionBehavior(QAbstractItemView::SelectRows);
    kept->setSelectionMode(QAbstractItemView::SingleSelection);
    kept->setAlternatingRowColors(true);
    kept->setWordWrap(false);
    // Wide enough for what each column holds, so nothing is cut; the times of
    // the session's day go without their date.
    const QFontMetrics fm = m_table->fontMetrics();
    // Sample texts set the widths, not the present rows, so the columns hold still while packets
    // come in. History and the path columns follow after the loop.
    const struct
    {
        int column;
        const char *widest;
    } widths[] = {{InspectorModel::Id, "WWWWW"},
                  {InspectorModel::Zone, "not learned xx"},
                  {InspectorModel::Health, "Overdue, Tamper, Low battery"},
                  {InspectorModel::Type, "unknown (09)"},
                  {InspectorModel::Status, " 8  4 -B-S-T-A1-A2-"},
                  {InspectorModel::Level, "-100 dBm (Ideal)"},
                  {InspectorModel::Packets, "1,000,000"},
                  {InspectorModel::FirstHeard, "88:88:88"},
                  {InspectorModel::LastHeard, "88:88:88, 59 min 59 s ago"},
                  {InspectorModel::LastAlarm, "Last alarm"},
                  {InspectorModel::Interval, "59 min 59 s"},
                  {InspectorModel::SinceLast, "missing since 2026-12-31"}};
    for (const auto &w : widths)
        m_table->setColumnWidth(w.column, fm.horizontalAdvance(QLatin1String(w.widest)) + 16);
    m_table->setColumnWidth(InspectorModel::History, SparklineDelegate::Points * 2);
    // Relies on the path columns having consecutive numbers from Path1Latest to Path2Worst. Their
    // heading is taken as the widest text.
    for (int c = InspectorModel::Path1Latest; c <= InspectorModel::Path2Worst; ++c)
        m_table->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("Path 1 worst")) + 16);

    // The chart of the selected device, over the dashboard's colour bands.
    m_chart->setTitle(QStringLiteral("Level over time"));
    m_chart->setLevelAxis(ChartBottom, ChartTop, 10, QStringLiteral("dBm"));
    m_chart->setTimeCaption(QStringLiteral("Time"));
    // The edges lie at half a dBm so that no whole level falls on one: -81 is in Bad, -80 to -71
    // in Good, and -70 in Ideal.
    m_chart->setBands({{ChartBottom, -80.5, classQColor(ColourClass::Bad, 48), QStringLiteral("Bad")},
                       {-80.5, -70.5, classQColor(ColourClass::Good, 48), QStringLiteral("Good")},
                       {-70.5, ChartTop, classQColor(ColourClass::Ideal, 48), QStringLiteral("Ideal")}});
    // The paths one pixel wide: a wider line through hundreds of packets is
    // outlined and filled, some fifty times the cost of drawing it directly.
    const QColor pathColours[2] = {QColor(0, 70, 160), QColor(140, 0, 140)};
    // Keeps the number addLine returns for later setPoints calls; index 0 is path 1.
    for (int p = 0; p < 2; ++p)
        m_paths[p] = m_chart->addLine(QStringLiteral("Path %1").arg(p + 1), QPen(pathColours[p], 1.0));
    m_acrossLine =
        m_chart->addLine(QStringLiteral("Average of earlier visits"), QPen(QColor(60, 60, 60), 1.5, Qt::DashLine));

    // The selected device's status changes: the time column as wide as a time.
    m_statusChanges->setColumnWidth(
        0,
        m_statusChanges->fontMetrics().horizontalAdvance(m_model.timeText(QDateTime::currentMSecsSinceEpoch())) + 24);
    ui->lower->setStretchFactor(0, 3);
    ui->lower->setStretchFactor(1, 2);
    ui->lower->setSizes({720, 480});
    ui->split->setStretchFactor(0, 3);
    ui->split->setStretchFactor(1, 2);
    ui->split->setSizes({420, 300});

    // Connected before updateCounts on the same signal: slots run in the order of connection, so
    // the count is taken after the filter has changed. The check box below keeps the same order in
    // its lambda.
    connect(m_filterText, &QLineEdit::textChanged, m_filter, &InspectorFilter::setText);
    connect(m_filterText, &QLineEdit::textChanged, this, &InspectorWindow::updateCounts);
    connect(m_problemsOnly, &QCheckBox::toggled, this, [this](bool on) {
        m_filter->setProblemsOnly(on);
        updateCounts();
    });
    // Widened to 64 bits before multiplying: as a 32-bit int, 35,792 minutes in milliseconds would
    // already overflow.
    connect(m_overdueMinutes, &QSpinBox::valueChanged, this,
            [this](int minutes) { m_model.setOverdueLimitMs(qint64(minutes) * 60 * 1000); });
    connect(m_acrossVisits, &QCheckBox::toggled, this, &InspectorWindow::drawAcrossVisits);
    connect(m_acknowledge, &QPushButton::clicked, this, &InspectorWindow::acknowledgeSelected);
    connect(m_acknowledgeAll, &QPushButton::clicked, this, [this] { m_model.acknowledgeAll(); });
    connect(m_exportCsv, &QPushButton::clicked, this, &InspectorWindow::exportCsv);
    connect(m_exportReport, &QPushButton::clicked, this, &InspectorWindow::exportReport);
    connect(m_printReport, &QPushButton::clicked, this, &InspectorWindow::printReport);
    connect(&m_model, &InspectorModel::refreshed, this, &InspectorWindow::modelRefreshed);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &InspectorWindow::selectionChanged);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &InspectorWindow::updateCounts);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &InspectorWindow::updateCounts);
    // A reset clears the selection without a selectionChanged signal, so the details are brought
    // up to date from here.
    connect(m_filter, &QAbstractItemModel::modelReset, this, &InspectorWindow::selectionChanged);
    // What changed since the last visit is read beside the health, not at the far end.
    m_table->horizontalHeader()->moveSection(m_table->horizontalHeader()->visualIndex(InspectorModel::SinceLast),
                                             InspectorModel::KeptInView);
    // "Since last visit" only when there is a last visit of the site to compare with.
    auto showSinceLast = [this] { m_table->setColumnHidden(InspectorModel::SinceLast, !m_model.lastVisit()); };
    // Checked again at each reset, as the model may then have a last visit where it had none, or
    // the reverse.
    connect(m_filter, &QAbstractItemModel::modelReset, this, showSinceLast);
    showSinceLast();

    showDevice(true);
    updateCounts();
    // The table has the focus: a cursor blinking in the filter box would draw
    // the window twice a second.
    m_table->setFocus();
}

// Defined here because deleting ui needs the complete Ui::InspectorWindow type, which comes from
// the generated header included above.
InspectorWindow::~InspectorWindow() = default;

void InspectorWindow::selectDevice(const QByteArray &id)
{
    const int sourceRow = m_model.rowOf(id);
    // The index is invalid for an ID the model does not have and also for a device the filter
    // hides. In both cases the present selection stays.
    const QModelIndex index = m_filter->mapFromSource(m_model.index(sourceRow, 0));
    if (!index.isValid())
        return;
    m_table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->setCurrentIndex(index);
    m_table->scrollTo(index);
}

void InspectorWindow::modelRefreshed()
{
    // Hidden or minimised, nothing is drawn; showing it again catches up.
    if (!isVisible() || isMinimized())
        return;
    // "12 s ago" follows the clock without a signal per row: its column is drawn again.
    if (!m_table->isColumnHidden(InspectorModel::LastHeard))
        m_table->viewport()->update(QRect(m_table->columnViewportPosition(InspectorModel::LastHeard), 0,
                                          m_table->columnWidth(InspectorModel::LastHeard),
                                          m_table->viewport()->height()));
    // Without force this ends at once when the selected record's revision is the one already
    // shown.
    showDevice(false);
    // Catches up on a redraw that showDevice put off. If the device then falls silent, its
    // revision no longer changes and showDevice returns early, so without this step the chart
    // would stay behind its last packets.
    if (m_chartStale && m_chartClock.elapsed() >= ChartIntervalMs) {
        if (const DeviceRecord *d = m_model.record(m_model.rowOf(m_selected)))
            showChart(*d, false);
    }
    updateCounts();
}

void InspectorWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Refreshes were skipped while the window was hidden, so everything is filled in again
    // whatever the revision says.
    showDevice(true);
    updateCounts();
}

void InspectorWindow::selectionChanged()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // Takes the ID through the filter's own index, so no mapping is needed. An empty ID means
    // nothing is selected.
    m_selected = rows.isEmpty() ? QByteArray() : rows.first().data(InspectorModel::IdRole).toByteArray();
    showDevice(true);
}

// Fills the details from the record of m_selected. The revision tells of changes within one
// device; force is for the cases it cannot tell, such as another device with the same revision or
// a window shown again.
void InspectorWindow::showDevice(bool force)
{
    const int row = m_model.rowOf(m_selected);
    const DeviceRecord *d = row >= 0 ? m_model.record(row) : nullptr;
    // No device counts as revision 0, so repeated refreshes without a selection also end early.
    const quint64 revision = d ? d->revision : 0;
    if (!force && revision == m_shownRevision)
        return;
    m_shownRevision = revision;
    m_acknowledge->setEnabled(d && d->problemBits() != NoWarning);
    if (!d) {
        // Forgetting both IDs makes the next device count as new, even if it is the one shown
        // before, so its list, title and axis are built afresh.
        m_shownId.clear();
        m_chartId.clear();
        m_chartStale = false;
        m_deviceTitle->setText(QStringLiteral("No device selected."));
        m_warnings->clear();
        m_statusChanges->clear();
        for (const int line : m_paths)
            m_chart->setPoints(line, {});
        // An empty ID clears the average, its text and its line, and disables the check box.
        showAcrossVisits({});
        m_chart->setTitle(QStringLiteral("Level over time"));
        m_chart->setAccessibleDescription(QStringLiteral("No device selected."));
        return;
    }

    // A busy device's chart follows every few seconds, not at every tick:
    // each time costs about a quarter of what the table's repaint costs.
    if (force || d->id != m_chartId || !m_chartClock.isValid() || m_chartClock.elapsed() >= ChartIntervalMs)
        showChart(*d, force);
    else
        m_chartStale = true;
    const QString id = QString::fromLatin1(d->id);
    m_deviceTitle->setText(QStringLiteral("%1: %2 packets, %3 kept; zone %4")
                               .arg(id)
                               .arg(d->packets)
                               .arg(d->history.size())
                               .arg(m_model.zoneText(row).isEmpty() ? QStringLiteral("-") : m_model.zoneText(row)));
    QStringList warnings;
    // Lists the warnings the record still holds, limited to the kinds in ProblemWarnings; these
    // are what the Acknowledge button is about.
    for (const Warning w : AllWarnings) {
        if (const auto &sticky = d->warning(w); sticky && (w & ProblemWarnings))
            warnings << QStringLiteral("%1 (first %2, last %3)")
                            .arg(QString::fromLatin1(WarningName(w)), m_model.timeText(sticky->firstMs),
                                 m_model.timeText(sticky->lastMs));
    }
    QString shown = warnings.isEmpty() ? QStringLiteral("No warnings.")
                                       : QStringLiteral("Warnings: ") + warnings.join(QStringLiteral("; "));
    // Alarms and buttons are events: when, not a problem to acknowledge.
    if (d->lastEventMs > 0)
        shown += QStringLiteral(" Last alarm or button: %1.").arg(m_model.timeText(d->lastEventMs));
    m_warnings->setText(shown);

    // The list is built again only when a change came.
    const std::pair<qsizetype, qint64> changes{d->statusChanges.size(),
                                               d->statusChanges.isEmpty() ? 0 : d->statusChanges.last().timeMs};
    // Count and newest time together stand for the whole list: the time gives away a new entry
    // even if the count is the same. The ID is compared too, as two devices could match in both.
    const bool sameChanges = !force && d->id == m_shownId && changes == m_shownChanges;
    // Stored before the early return, so the next call compares with the state seen now.
    m_shownId = d->id;
    m_shownChanges = changes;
    if (sameChanges)
        return;
    m_statusChanges->clear();
    QList<QTreeWidgetItem *> items;
    // Runs backwards to put the newest change on top. The items are collected first and added in
    // one go, which spares the tree an update per row.
    for (qsizetype i = d->statusChanges.size() - 1; i >= 0; --i) {
        const StatusChange &c = d->statusChanges.at(i);
        const QString text = c.status.isEmpty() ? QStringLiteral("(none)") : DecodeStatus(c.status, d->type);
        items << new QTreeWidgetItem(QStringList{m_model.timeText(c.timeMs), text});
    }
    m_statusChanges->addTopLevelItems(items);
}

// Draws the kept history of one device. Called by showDevice, and by modelRefreshed for a redraw
// that was put off.
void InspectorWindow::showChart(const DeviceRecord &d, bool force)
{
    // The waiting time counts from the start of this drawing, and nothing is owed any longer.
    m_chartClock.start();
    m_chartStale = false;
    // The chart: both paths over the span of the kept history.
    QList<QPointF> points[2];
    // The path character gives the array index: '1' is 0 and '2' is 1. A packet with any other
    // path is left out, as it would index past the array.
    for (const Packet &p : d.history) {
        if (p.path == '1' || p.path == '2')
            points[p.path - '1'].append(QPointF(double(p.timeMs), double(p.level)));
    }
    QStringList description;
    for (int p = 0; p < 2; ++p) {
        // Marks on every packet while they are few enough to tell apart.
        m_chart->setMarksVisible(m_paths[p], points[p].size() <= 60);
        // Set before the test for an empty path, so that a path without packets loses the line of
        // the device shown before.
        m_chart->setPoints(m_paths[p], points[p]);
        if (points[p].isEmpty())
            continue;
        // Lowest and highest level go into the text description, which gives screen readers what
        // the lines show.
        double low = points[p].first().y(), high = low;
        for (const QPointF &pt : points[p]) {
            low = qMin(low, pt.y());
            high = qMax(high, pt.y());
        }
        description << QStringLiteral("Path %1: %2 packets from %3 to %4 dBm, latest %5 dBm")
                           .arg(p + 1)
                           .arg(points[p].size())
                           .arg(low)
                           .arg(high)
                           .arg(points[p].last().y());
    }
    // The span of the kept packets, with room on both sides. The axes stay
    // while the new packets fit: then only the plot is drawn again.
    const qint64 first = d.history.isEmpty() ? d.firstHeardMs : d.history.first().timeMs;
    // Never earlier than first, so the span below cannot be negative.
    const qint64 last = qMax(d.lastHeardMs, first);
    if (force || d.id != m_chartId || first < m_shownFrom || last > m_shownTo) {
        // A span of 20 minutes gets 1 minute on the left and 5 on the right, so about 5 minutes of
        // new packets fit before the axis moves. A single packet gets the minimum: 2 seconds
        // before it and 10 after.
        const qint64 margin = qMax<qint64>(2000, (last - first) / 20);
        m_shownFrom = first - margin;
        m_shownTo = last + qMax<qint64>(10000, (last - first) / 4);
        // Over more than a day the time of day alone would be ambiguous, so the labels then carry
        // the date.
        m_chart->setTimeAxis(m_shownFrom, m_shownTo,
                             m_shownTo - m_shownFrom > 24 * 3600 * 1000 ? QStringLiteral("dd.MM. HH:mm")
                                                                        : QStringLiteral("HH:mm:ss"));
    }
    const QString id = QString::fromLatin1(d.id);
    if (d.id != m_chartId)
        m_chart->setTitle(QStringLiteral("Level of %1 over time").arg(id));
    m_chart->setAccessibleDescription(description.isEmpty() ? QStringLiteral("No levels.")
                                                            : description.join(QStringLiteral("; ")));

    // Updated after the comparisons above, which need the ID of the chart drawn before.
    m_chartId = d.id;
    // The earlier visits are asked for when the device changes. For the same device the average
    // line is just drawn again, as the time axis it spans may have moved.
    if (d.id != m_acrossId)
        showAcrossVisits(d.id);
    else
        drawAcrossVisits();
}

// Fetches the device's levels from earlier visits, writes them out as text and keeps their average
// for drawAcrossVisits.
void InspectorWindow::showAcrossVisits(const QByteArray &id)
{
    m_acrossId = id;
    m_acrossAverage.reset();
    const QList<std::pair<QDateTime, int>> levels =
        id.isEmpty() || !m_env.levelsAcrossVisits ? QList<std::pair<QDateTime, int>>() : m_env.levelsAcrossVisits(id);
    QStringList visits;
    double sum = 0;
    // Each entry counts the same, however many packets lie behind it: -60 and -70 give -65.
    for (const auto &[start, level] : levels) {
        visits << QStringLiteral("%1: %2 dBm").arg(start.toString(QStringLiteral("yyyy-MM-dd"))).arg(level);
        sum += level;
    }
    if (!levels.isEmpty())
        m_acrossAverage = sum / double(levels.size());
    QString text;
    // Without a hook or a device the text stays empty; with both but no levels it says so. The
    // average is read only in the branch where levels exist, and so has been set.
    if (!id.isEmpty() && m_env.levelsAcrossVisits)
        text = levels.isEmpty() ? QStringLiteral("No earlier visit of the site heard it.")
                                : QStringLiteral("Average at earlier visits: %1 (together %2 dBm).")
                                      .arg(visits.join(QStringLiteral(", ")))
                                      .arg(qRound(*m_acrossAverage));
    m_acrossText->setText(text);
    m_acrossText->setAccessibleName(text.isEmpty() ? QStringLiteral("Earlier visits") : text);
    m_acrossVisits->setEnabled(m_acrossAverage.has_value());
    drawAcrossVisits();
}

// The average is a level line of two points, from one end of the time axis to the other. It
// depends on m_shownFrom and m_shownTo, so showChart sets the axis before calling this.
void InspectorWindow::drawAcrossVisits()
{
    if (m_acrossAverage && m_acrossVisits->isChecked())
        m_chart->setPoints(m_acrossLine, {QPointF(double(m_shownFrom), *m_acrossAverage),
                                          QPointF(double(m_shownTo), *m_acrossAverage)});
    else
        m_chart->setPoints(m_acrossLine, {});
}

void InspectorWindow::updateCounts()
{
    // These totals come from the model, whatever the filter hides; the number shown comes from the
    // filter. That is why changes to the filter also lead here.
    const HealthCounts c = m_model.counts();
    QString text = QStringLiteral("%1 devices, %2 shown. Overdue: %3, warnings: %4, not learned: %5, weak: %6.")
                       .arg(c.devices)
                       .arg(m_filter->rowCount())
                       .arg(c.overdueJudged ? QString::number(c.overdue) : QStringLiteral("not judged"))
                       .arg(c.warned)
                       .arg(c.notLearned)
                       .arg(c.weak);
    if (m_model.timesEstimated())
        text += QStringLiteral(" Times estimated: the capture holds none.");
    m_counts->setText(text);
    m_counts->setAccessibleName(text);
}

void InspectorWindow::acknowledgeSelected()
{
    // Looked up by ID at the moment of the click; if the model no longer has the device, nothing
    // happens.
    const int row = m_model.rowOf(m_selected);
    if (row >= 0)
        m_model.acknowledge(row);
}

void InspectorWindow::exportCsv()
{
    const QString suggested = m_env.suggestedPath
                                  ? m_env.suggestedPath(QStringLiteral("devices"), QStringLiteral("csv"))
                                  : QStringLiteral("devices.csv");
    const QString path =
        m_env.chooseSaveFile(this, QStringLiteral("Export CSV"), suggested, QStringLiteral("CSV files (*.csv)"));
    // An empty path means the dialog was cancelled, which needs no message.
    if (path.isEmpty())
        return;
    // The rows as the table shows them: sorted and filtered.
    QList<int> rows;
    // The writer works on the model, so each visible row is turned into its model row, in the
    // order of the table.
    for (int r = 0; r < m_filter->rowCount(); ++r)
        rows << m_filter->mapToSource(m_filter->index(r, 0)).row();
    const ExportResult result = WriteInspectorCsv(m_model, path, rows);
    // The messenger is used without a test, so the environment has to supply one, while the saved
    // hook may be left out.
    if (!result.ok)
        m_env.messenger->tell(
            this, QMessageBox::Warning,
            QStringLiteral("\"%1\" was not written. %2").arg(QDir::toNativeSeparators(path), result.error));
    else if (m_env.saved)
        m_env.saved(path);
}

// Runs a report writer with a progress dialog around it. The writer calls the function it is given
// as it goes along, and a false return asks it to stop. Export and printing share this.
ExportResult InspectorWindow::writeReport(const std::function<ExportResult(const ExportProgress &)> &write)
{
    // Shown only when the writing takes longer than a moment.
    QProgressDialog progress(QStringLiteral("Writing the handover report..."), QStringLiteral("Cancel"), 0,
                             m_model.rowCount(), this);
    // Matters for cancelling too: for a modal dialog, setValue handles waiting events, and a click
    // on Cancel is noticed that way while the writer is busy.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAccessibleName(QStringLiteral("Report progress"));
    const ExportResult result = write([&](int done, int) {
        // Progress is measured against the model's row count, given as the dialog's maximum.
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    progress.reset();
    return result;
}

void InspectorWindow::exportReport()
{
    const QString suggested = m_env.suggestedPath ? m_env.suggestedPath(QStringLiteral("report"), QStringLiteral("pdf"))
                                                  : QStringLiteral("handover-report.pdf");
    const QString path =
        m_env.chooseSaveFile(this, QStringLiteral("Export Report"), suggested, QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    // Without the hook the report is written with a default context.
    const ReportContext context = m_env.reportContext ? m_env.reportContext() : ReportContext{};
    const ExportResult result = writeReport(
        [&](const ExportProgress &progress) { return WriteHandoverReport(m_model, context, path, progress); });
    // Three outcomes: a failure is told, a cancelled report ends silently, and a finished one goes
    // to the saved hook if there is one.
    if (!result.ok && !result.cancelled)
        m_env.messenger->tell(
            this, QMessageBox::Warning,
            QStringLiteral("\"%1\" was not written. %2").arg(QDir::toNativeSeparators(path), result.error));
    else if (result.ok && m_env.saved)
        m_env.saved(path);
}

void InspectorWindow::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    // Paper, margins and document name are set before the printer is chosen, so the dialog starts
    // from them and the user can still change the page there.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
    const ReportContext context = m_env.reportContext ? m_env.reportContext() : ReportContext{};
    printer.setDocName(ReportTitle(context));
    // The lambda is called on the spot, and only without a hook; either way the result is whether
    // to go on, and the choices are left in printer.
    const bool chosen = m_env.choosePrinter ? m_env.choosePrinter(printer, this) : [&] {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Print Report"));
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!chosen)
        return;
    const ExportResult result = writeReport(
        [&](const ExportProgress &progress) { return PrintHandoverReport(m_model, context, printer, progress); });
    // Success needs no message here, as there is no file to report; a cancelled print is silent as
    // well.
    if (!result.ok && !result.cancelled)
        m_env.messenger->tell(this, QMessageBox::Warning,
                              QStringLiteral("The report was not printed. %1").arg(result.error));
}

} // namespace tavik
