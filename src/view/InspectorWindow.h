#pragma once

// The device inspector: every device of the installation in a sortable,
// filterable table with a sparkline of its levels; for the selected device a
// chart of its level over time per receiver path over the dashboard's colour
// bands, its status changes and its warnings; acknowledgement, the overdue
// limit, and the exports. Non-modal; it shows the model the main window keeps
// up to date.

#include "controls/CellTableView.h"
#include "controls/PlainCellDelegate.h"
#include "presentation/InspectorExport.h"
#include "report/HandoverReport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace Ui {
class InspectorWindow;
}

namespace tavik {

struct DeviceRecord;
class InspectorFilter;
class InspectorModel;
class LevelChart;
class Messenger;

// Paints a device's levels as a small line, in the colour of its class.
class SparklineDelegate : public PlainCellDelegate
{
    Q_OBJECT

public:
    // The newest packets drawn.
    static constexpr int Points = 60;
    using PlainCellDelegate::PlainCellDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    mutable QImage m_line; // the line of the cell being drawn
};

struct InspectorEnvironment
{
    Messenger *messenger = nullptr;
    // The file to write; empty when the user cancelled. Default: a file dialog.
    std::function<QString(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)>
        chooseSaveFile;
    // The visit, its listening time and the producer, for the handover report.
    std::function<ReportContext()> reportContext;
    // Sets the printer up for the report; false when the user cancelled.
    // Default: the print dialog.
    std::function<bool(QPrinter &printer, QWidget *parent)> choosePrinter;
    // Where an export is offered: a folder and a name ("devices", "csv");
    // default: the name alone.
    std::function<QString(const QString &what, const QString &suffix)> suggestedPath;
    // An export was written to this file.
    std::function<void(const QString &path)> saved;
    // The device's average level at the site's earlier visits, newest first;
    // empty without an archive or an earlier visit that heard it.
    std::function<QList<std::pair<QDateTime, int>>(const QByteArray &id)> levelsAcrossVisits;
};

// A table whose first columns stay in view while the others scroll
// sideways: a second view over the same model and selection covers them.
class FrozenColumnsTable : public CellTableView
{
    Q_OBJECT

public:
    explicit FrozenColumnsTable(QWidget *parent = nullptr);
    // How many of the first columns stay in view; set before the model.
    void setFrozenColumns(int columns) { m_frozenColumns = columns; }
    void setModel(QAbstractItemModel *model) override;
    CellTableView *frozenView() const { return m_frozen; }
    int frozenWidth() const;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void updateFrozenGeometry();

    int m_frozenColumns = 0;
    CellTableView *m_frozen;
};

class InspectorWindow : public QWidget
{
    Q_OBJECT

public:
    InspectorWindow(InspectorModel &model, InspectorEnvironment env, QWidget *parent = nullptr);
    ~InspectorWindow() override;

    QTableView *table() const { return m_table; }
    InspectorFilter *filter() const { return m_filter; }
    // The device the chart and the status changes show; empty when none.
    QByteArray selectedId() const { return m_selected; }
    void selectDevice(const QByteArray &id);

    void exportCsv();
    void exportReport();
    void printReport();
    // Writes the report with a progress dialog (shown when it takes a while).
    ExportResult writeReport(const std::function<ExportResult(const ExportProgress &)> &write);

    // How often the chart of a device heard all the time is drawn again.
    static constexpr qint64 ChartIntervalMs = 5000;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void modelRefreshed();
    void selectionChanged();
    void showDevice(bool force);
    void showChart(const DeviceRecord &d, bool force);
    // The earlier visits' levels of the device shown, and their line on the chart.
    void showAcrossVisits(const QByteArray &id);
    void drawAcrossVisits();
    void updateCounts();
    void acknowledgeSelected();

    std::unique_ptr<Ui::InspectorWindow> ui;
    InspectorModel &m_model;
    InspectorEnvironment m_env;
    InspectorFilter *m_filter;
    QLineEdit *m_filterText;
    QCheckBox *m_problemsOnly;
    QSpinBox *m_overdueMinutes;
    QPushButton *m_acknowledge;
    QPushButton *m_acknowledgeAll;
    QPushButton *m_exportCsv;
    QPushButton *m_exportReport;
    QPushButton *m_printReport;
    FrozenColumnsTable *m_table;
    LevelChart *m_chart;
    int m_paths[2] = {-1, -1}; // the chart's lines
    int m_acrossLine = -1;
    QCheckBox *m_acrossVisits;
    QLabel *m_acrossText;
    QByteArray m_acrossId;
    std::optional<double> m_acrossAverage;
    QLabel *m_deviceTitle;
    QTreeWidget *m_statusChanges;
    QLabel *m_warnings;
    QLabel *m_counts;
    QByteArray m_selected;
    quint64 m_shownRevision = ~quint64(0);
    QElapsedTimer m_chartClock;
    QByteArray m_chartId; // the device the chart shows
    bool m_chartStale = false;
    QByteArray m_shownId;
    qint64 m_shownFrom = 0;
    qint64 m_shownTo = 0;
    std::pair<qsizetype, qint64> m_shownChanges;
};

} // namespace tavik
