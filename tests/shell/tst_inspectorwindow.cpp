// The device inspector as the technician meets it: opened from the "View"
// menu, sorted by a header click, filtered by typing, a device picked with
// the mouse, warnings acknowledged, files exported, a replay shown, and every
// control and cell readable through the accessibility interface.

#include "controls/LevelChart.h"
#include "files/TrafficLog.h"
#include "presentation/InspectorModel.h"
#include "support/SnifferLine.h"
#include "support/TestSupport.h"
#include "view/InspectorWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <tuple>

using namespace tavik;
using namespace tavik::test;

namespace {

// Five minutes ago: the window's own ticks judge silence by the clock.
const qint64 T0 = QDateTime::currentMSecsSinceEpoch() - 300 * 1000;

// Three devices: A strong on both paths, B weak with a tamper, C between.
void feedSite(frmMain &window)
{
    QList<QByteArray> lines;
    QList<qint64> times;
    auto add = [&](const QByteArray &id, qint64 second, const QByteArray &level, const QByteArray &status,
                   const QByteArray &path) {
        lines << SnifferLine(id, "s", "0000", status, level, path).line();
        times << T0 + second * 1000;
    };
    for (int i = 0; i < 5; ++i) {
        add("AAAAA", i * 60, "-55", "000", "1");
        add("AAAAA", i * 60, "-62", "000", "2");
        add("CCCCC", i * 60 + 5, "-75", "000", "1");
    }
    add("BBBBB", 30, "-88", "020", "1");
    window.session().feedLines(lines, times);
}

QStringList ids(const QTableView *table)
{
    QStringList texts;
    const QAbstractItemModel *m = table->model();
    for (int row = 0; row < m->rowCount(); ++row)
        texts << m->index(row, InspectorModel::Id).data().toString();
    return texts;
}

void clickHeader(QTableView *table, int column)
{
    QHeaderView *header = table->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

void clickRow(QTableView *table, int row)
{
    table->scrollTo(table->model()->index(row, 0));
    const QRect cell = table->visualRect(table->model()->index(row, InspectorModel::Id));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

QString accessibleName(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The window open on the site, with the model refreshed at the given time.
struct Opened
{
    WindowFixture f;
    InspectorWindow *inspector = nullptr;
    QTableView *table = nullptr;
    bool exposed = false;

    explicit Opened(qint64 nowOffsetSeconds = 300)
    {
        f.window->show();
        feedSite(*f.window);
        fire(f.window.get(), "Timer4");
        f.ui<QAction>("DeviceInspector")->trigger();
        inspector = f.window->inspector();
        table = inspector ? inspector->table() : nullptr;
        if (inspector) {
            exposed = QTest::qWaitForWindowExposed(inspector);
            // Records from the rest of the site keep the tool listening up to then.
            f.state.Health.listenedAt(T0 + nowOffsetSeconds * 1000 - 1000);
            f.window->inspectorModel().refresh(T0 + nowOffsetSeconds * 1000);
        }
    }
};

} // namespace

class TestInspectorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openedFromTheMenu();
    void sortByHeaderAndFilter();
    void problemsOnlyByEveryInput_data();
    void problemsOnlyByEveryInput();
    void pickADevice();
    void overdueLimitTyped();
    void exports();
    void everythingReadable();
    void replayFillsTheInspector();
    void besideTheWindowWithItsKeyColumnsInView();
    void alarmsAreEvents();
    void refreshDrawsWhatARepaintDraws_data();
    void refreshDrawsWhatARepaintDraws();
};

void TestInspectorWindow::openedFromTheMenu()
{
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    feedSite(*f.window);
    fire(f.window.get(), "Timer4");
    // The status line counts what the inspector finds, with the inspector closed.
    QLabel *counts = f.ui<QLabel>("healthCounts");
    QVERIFY(counts->isVisible());
    QCOMPARE(counts->text(), QStringLiteral("Overdue: 0  Warnings: 1  Not learned: 0"));
    QCOMPARE(accessibleName(counts), counts->text());

    QVERIFY(!f.window->inspector());
    // A shortcut works in the active window (which a display without a window
    // manager does not make active by itself).
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.window.get(), Qt::Key_I, Qt::ControlModifier);
    InspectorWindow *inspector = f.window->inspector();
    QVERIFY(inspector);
    QVERIFY(QTest::qWaitForWindowExposed(inspector));
    QCOMPARE(inspector->windowTitle(), QStringLiteral("Device Inspector"));
    QVERIFY(!inspector->isModal());
    QVERIFY(f.window->isEnabled());
    QCOMPARE(inspector->table()->model()->rowCount(), f.state.Devices.deviceCount());
    QCOMPARE(ids(inspector->table()), (QStringList{"AAAAA", "BBBBB", "CCCCC"}));
    // The menu item brings the same window forward, not a second one.
    f.ui<QAction>("DeviceInspector")->trigger();
    QCOMPARE(f.window->inspector(), inspector);
    QCOMPARE(f.window->findChildren<InspectorWindow *>().size(), 1);
    // New devices come at the next tick.
    f.window->session().feedLines({SnifferLine("DDDDD").line()}, {T0 + 301 * 1000});
    fire(f.window.get(), "Timer4");
    QCOMPARE(inspector->table()->model()->rowCount(), 4);
    // Closed, it goes; opened again, it comes back with the same rows.
    inspector->close();
    QTRY_VERIFY(!f.window->inspector());
    f.ui<QAction>("DeviceInspector")->trigger();
    QCOMPARE(f.window->inspector()->table()->model()->rowCount(), 4);
}

void TestInspectorWindow::sortByHeaderAndFilter()
{
    Opened o;
    QVERIFY(o.table && o.exposed);
    clickHeader(o.table, InspectorModel::Level);
    QCOMPARE(ids(o.table), (QStringList{"BBBBB", "CCCCC", "AAAAA"}));
    clickHeader(o.table, InspectorModel::Level);
    QCOMPARE(ids(o.table), (QStringList{"AAAAA", "CCCCC", "BBBBB"}));
    clickHeader(o.table, InspectorModel::Packets);
    QCOMPARE(ids(o.table), (QStringList{"BBBBB", "CCCCC", "AAAAA"}));

    auto *filter = control<QLineEdit>(o.inspector, "inspectorFilter");
    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("ccc"));
    QCOMPARE(ids(o.table), QStringList{"CCCCC"});
    QTest::keyClick(filter, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(filter, Qt::Key_Delete);
    QCOMPARE(o.table->model()->rowCount(), 3);
    QVERIFY(control<QLabel>(o.inspector, "inspectorCounts")->text().startsWith(QStringLiteral("3 devices, 3 shown.")));
}

void TestInspectorWindow::problemsOnlyByEveryInput_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << QStringLiteral("mouse");
    QTest::newRow("space key") << QStringLiteral("key");
    QTest::newRow("accessibility action") << QStringLiteral("accessible");
}

void TestInspectorWindow::problemsOnlyByEveryInput()
{
    QFETCH(QString, how);
    Opened o;
    auto *box = control<QCheckBox>(o.inspector, "problemsOnly");
    auto toggle = [&] {
        if (how == QLatin1String("mouse")) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        } else if (how == QLatin1String("key")) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
            iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
    };
    toggle();
    QVERIFY(box->isChecked());
    // B has a tamper and a weak level; the others are fine.
    QCOMPARE(ids(o.table), QStringList{"BBBBB"});
    toggle();
    QVERIFY(!box->isChecked());
    QCOMPARE(o.table->model()->rowCount(), 3);
}

void TestInspectorWindow::pickADevice()
{
    Opened o;
    clickRow(o.table, 0); // AAAAA
    QCOMPARE(o.inspector->selectedId(), QByteArray("AAAAA"));
    auto *view = control<LevelChart>(o.inspector, "levelChart");
    QCOMPARE(view->points(view->lineOf(QStringLiteral("Path 1"))).size(), 5);
    const QList<QPointF> path2 = view->points(view->lineOf(QStringLiteral("Path 2")));
    QCOMPARE(path2.size(), 5);
    QCOMPARE(path2.at(0).y(), -62.0);
    QVERIFY(view->marksVisible(view->lineOf(QStringLiteral("Path 2"))));
    QCOMPARE(view->title(), QStringLiteral("Level of AAAAA over time"));
    // The three colour bands and the two paths; the earlier visits' average has no line here.
    QCOMPARE(view->legend(), (QStringList{"Bad", "Good", "Ideal", "Path 1", "Path 2"}));
    QVERIFY(view->timeFrom() <= path2.first().x() && path2.last().x() <= view->timeTo());
    QVERIFY(!control<QCheckBox>(o.inspector, "acrossVisits")->isEnabled());
    QVERIFY(view->accessibleDescription().contains(QStringLiteral("Path 2: 5 packets from -62 to -62 dBm")));
    auto *changes = control<QTreeWidget>(o.inspector, "statusChanges");
    QCOMPARE(changes->topLevelItemCount(), 1);
    auto *acknowledge = control<QPushButton>(o.inspector, "acknowledge");
    QVERIFY(!acknowledge->isEnabled()); // nothing to acknowledge
    // The title names the device; its menu copies it.
    auto *title = control<QLabel>(o.inspector, "deviceTitle");
    QVERIFY2(title->text().startsWith(QStringLiteral("AAAAA: ")), qPrintable(title->text()));
    QApplication::clipboard()->clear();
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(4, 4), title->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(title, &menuAsked);
    QCOMPARE(QApplication::clipboard()->text(), title->text());

    clickRow(o.table, 1); // BBBBB, with its tamper
    QCOMPARE(o.inspector->selectedId(), QByteArray("BBBBB"));
    QVERIFY(control<QLabel>(o.inspector, "deviceWarnings")->text().startsWith(QStringLiteral("Warnings: Tamper")));
    QVERIFY(acknowledge->isEnabled());
    QTest::mouseClick(acknowledge, Qt::LeftButton);
    InspectorModel &model = o.f.window->inspectorModel();
    QCOMPARE(model.healthText(model.rowOf("BBBBB")), QStringLiteral("Weak"));
    QCOMPARE(control<QLabel>(o.inspector, "deviceWarnings")->text(), QStringLiteral("No warnings."));
    QVERIFY(!acknowledge->isEnabled());
    // The selection stays on the device when the table is sorted.
    clickHeader(o.table, InspectorModel::Level);
    QCOMPARE(o.inspector->selectedId(), QByteArray("BBBBB"));
}

void TestInspectorWindow::overdueLimitTyped()
{
    Opened o(340); // A's last transmission at 240 s, C's at 245 s; a minute apart
    InspectorModel &model = o.f.window->inspectorModel();
    QCOMPARE(model.counts().overdue, 0);
    auto *minutes = control<QSpinBox>(o.inspector, "overdueMinutes");
    QCOMPARE(minutes->value(), 65);
    minutes->setFocus();
    QTest::keyClick(minutes, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(minutes, QStringLiteral("2"));
    QTest::keyClick(minutes, Qt::Key_Enter);
    QCOMPARE(model.overdueLimitMs(), 2 * 60 * 1000);
    // B, heard once at 30 s, is silent for more than two minutes.
    QCOMPARE(model.counts().overdue, 1);
    QCOMPARE(model.healthText(model.rowOf("BBBBB")), QStringLiteral("Overdue, Tamper, Weak"));
}

void TestInspectorWindow::exports()
{
    Opened o;
    InspectorModel &model = o.f.window->inspectorModel();
    o.f.saveFile = QDir(o.f.dir.path()).filePath(QStringLiteral("devices.csv"));
    QTest::mouseClick(control<QPushButton>(o.inspector, "exportCsv"), Qt::LeftButton);
    QFile csv(o.f.saveFile);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray written = csv.readAll();
    QList<int> shown;
    for (int r = 0; r < o.inspector->filter()->rowCount(); ++r)
        shown << o.inspector->filter()->mapToSource(o.inspector->filter()->index(r, 0)).row();
    QCOMPARE(written, InspectorCsv(model, shown));
    QCOMPARE(written.count("\r\n"), 4); // the header and three devices
    // Named after the visit (none here) and the day, in the tool's folder; said where it went.
    QCOMPARE(QFileInfo(o.f.suggestedFile).fileName(),
             QStringLiteral("unnamed site %1 devices.csv").arg(QDate::currentDate().toString(Qt::ISODate)));
    QCOMPARE(o.f.window->statusText(), QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(o.f.saveFile)));
    // The rows in the order shown: sorted by ID, descending.
    o.inspector->table()->sortByColumn(InspectorModel::Id, Qt::DescendingOrder);
    QTest::mouseClick(control<QPushButton>(o.inspector, "exportCsv"), Qt::LeftButton);
    // Written anew and renamed into place: read the new file.
    csv.close();
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QVERIFY2(lines.at(1) > lines.at(2) && lines.at(2) > lines.at(3), lines.at(1).constData());
    // The next export is offered in the folder of the last one.
    QCOMPARE(QFileInfo(o.f.suggestedFile).absolutePath(), QFileInfo(o.f.saveFile).absolutePath());

    // The handover report of a visit begun from the Visit menu: named after
    // it, with every device, printed as well as exported.
    QVERIFY2(CanReadPdf(), "pdftotext is missing (poppler-utils): run setup.sh");
    o.f.visitAnswer = VisitDetails{QStringLiteral("Dock \"7\", north"),
                                   QStringLiteral("Harbour Estates"),
                                   QStringLiteral("J. Smith"),
                                   {},
                                   QStringLiteral("R-42")};
    o.f.ui<QAction>("NewVisit")->trigger();
    o.f.saveFile = QDir(o.f.dir.path()).filePath(QStringLiteral("handover report.pdf"));
    QTest::mouseClick(control<QPushButton>(o.inspector, "exportReport"), Qt::LeftButton);
    QCOMPARE(QFileInfo(o.f.suggestedFile).fileName(),
             QStringLiteral("Dock -7-, north %1 report.pdf").arg(QDate::currentDate().toString(Qt::ISODate)));
    o.f.printFile = QDir(o.f.dir.path()).filePath(QStringLiteral("printed.pdf"));
    QTest::mouseClick(control<QPushButton>(o.inspector, "printReport"), Qt::LeftButton);
    QVERIFY(o.f.messenger.told.isEmpty());
    for (const QString &file : {o.f.saveFile, o.f.printFile}) {
        const PdfText pdf = ReadPdf(file);
        for (const QString &text :
             {QStringLiteral("Handover report"), QStringLiteral("Dock \"7\", north"), QStringLiteral("Harbour Estates"),
              QStringLiteral("J. Smith"), QStringLiteral("R-42"), QStringLiteral("AAAAA"), QStringLiteral("BBBBB"),
              QStringLiteral("CCCCC"), QStringLiteral("Page 1 of %1").arg(pdf.pages)})
            QVERIFY2(pdf.text.contains(text), qPrintable(file + QLatin1String(": ") + text + pdf.text));
    }
    // The print dialog cancelled: nothing printed, nothing said.
    QFile::remove(o.f.printFile);
    o.f.printFile.clear();
    QTest::mouseClick(control<QPushButton>(o.inspector, "printReport"), Qt::LeftButton);
    QVERIFY(o.f.messenger.told.isEmpty());

    // A pipe in the file's place is refused and said so; nothing hangs.
    o.f.saveFile = QDir(o.f.dir.path()).filePath(QStringLiteral("pipe.csv"));
    QCOMPARE(mkfifo(QFile::encodeName(o.f.saveFile).constData(), 0600), 0);
    QTest::mouseClick(control<QPushButton>(o.inspector, "exportCsv"), Qt::LeftButton);
    QCOMPARE(o.f.messenger.told.size(), 1);
    QVERIFY(o.f.messenger.told.at(0).contains(QStringLiteral("was not written")));
    // Cancelled in the file dialog: nothing written, nothing said.
    o.f.saveFile.clear();
    QTest::mouseClick(control<QPushButton>(o.inspector, "exportReport"), Qt::LeftButton);
    QCOMPARE(o.f.messenger.told.size(), 1);
}

void TestInspectorWindow::everythingReadable()
{
    Opened o;
    // Every cell, the sparkline's too, reads as text.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(o.table);
    QVERIFY(table && table->tableInterface());
    QAccessibleTableInterface *cells = table->tableInterface();
    QCOMPARE(cells->rowCount(), 3);
    QCOMPARE(cells->columnCount(), int(InspectorModel::ColumnCount));
    for (int row = 0; row < cells->rowCount(); ++row) {
        for (int column = 0; column < cells->columnCount(); ++column) {
            QAccessibleInterface *cell = cells->cellAt(row, column);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), o.table->model()->index(row, column).data().toString());
        }
    }
    QVERIFY(cells->cellAt(0, InspectorModel::History)->text(QAccessible::Name).contains(QStringLiteral("packets")));
    QCOMPARE(cells->columnDescription(InspectorModel::LastHeard), QStringLiteral("Last heard"));

    clickRow(o.table, 1);
    for (const char *name :
         {"inspectorFilter", "problemsOnly", "overdueMinutes", "acknowledge", "acknowledgeAll", "exportCsv",
          "exportReport", "levelChart", "statusChanges", "inspectorCounts", "deviceTitle", "deviceWarnings"}) {
        QWidget *w = control(o.inspector, name);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(iface, name);
        const QString text = iface->text(QAccessible::Name) + iface->text(QAccessible::Description);
        QVERIFY2(!text.trimmed().isEmpty(), name);
    }
    QCOMPARE(accessibleName(o.inspector), QStringLiteral("Device Inspector"));
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(o.f.ui<QMenu>("View"));
    QVERIFY(menu && menu->childCount() == 3);
    QCOMPARE(menu->child(0)->text(QAccessible::Name), QStringLiteral("Device Inspector"));
    QCOMPARE(menu->child(1)->text(QAccessible::Name), QStringLiteral("Dashboard"));
    QCOMPARE(menu->child(2)->text(QAccessible::Name), QStringLiteral("Messages"));
    // The columns kept in view are read too.
    QAccessibleInterface *kept = QAccessible::queryAccessibleInterface(
        o.inspector->table()->findChild<QTableView *>(QStringLiteral("inspectorTableKept")));
    QVERIFY(kept);
    QCOMPARE(kept->text(QAccessible::Name), QStringLiteral("Devices: ID, zone and health, kept in view"));
}

void TestInspectorWindow::replayFillsTheInspector()
{
    WindowFixture f;
    QByteArray bytes;
    const QDateTime start(QDate(2011, 3, 3), QTime(9, 15, 0));
    for (int i = 0; i < 200; ++i) {
        const QByteArray line = SnifferLine(QByteArray::number(0x10000 + i % 20, 16), "s", "0000", "000", "-60").line();
        bytes += '"' + LogText(start.addSecs(i * 3).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), line) + "\"\r\n";
    }
    const QString path = QDir(f.dir.path()).filePath(QStringLiteral("recorded.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    f.window->show();
    f.ui<QAction>("DeviceInspector")->trigger();
    QVERIFY(f.window->startReplay(path, Replay::MaxSpeed));
    QTRY_VERIFY(!f.window->replay().isRunning());
    fire(f.window.get(), "Timer4");
    InspectorModel &model = f.window->inspectorModel();
    QCOMPARE(f.window->inspector()->table()->model()->rowCount(), 20);
    const int row = model.rowOf("10000");
    QCOMPARE(model.record(row)->firstHeardMs, start.toMSecsSinceEpoch());
    QCOMPARE(model.record(row)->lastHeardMs, start.addSecs(180 * 3).toMSecsSinceEpoch());
    QCOMPARE(model.record(row)->medianIntervalMs().value(), 60 * 1000);
    // Judged at the recording's end, not at today's date: nothing is overdue.
    QCOMPARE(model.nowMs(), start.addSecs(199 * 3).toMSecsSinceEpoch());
    QCOMPARE(model.counts().overdue, 0);
    QCOMPARE(model.data(model.index(row, InspectorModel::LastHeard)).toString(),
             model.timeText(start.addSecs(540).toMSecsSinceEpoch()) + QStringLiteral(", 57 s ago"));
}

void TestInspectorWindow::besideTheWindowWithItsKeyColumnsInView()
{
    Opened o;
    QVERIFY(o.exposed);
    const QRect screen = o.inspector->screen()->availableGeometry();
    QVERIFY2(screen.contains(o.inspector->frameGeometry()),
             qPrintable(QStringLiteral("%1 %2").arg(o.inspector->frameGeometry().width()).arg(screen.width())));
    // Scrolled to the far right, the ID, zone and health stay in view.
    o.table->horizontalScrollBar()->setValue(o.table->horizontalScrollBar()->maximum());
    QVERIFY(o.table->horizontalScrollBar()->maximum() > 0);
    auto *kept = o.table->findChild<QTableView *>(QStringLiteral("inspectorTableKept"));
    QVERIFY(kept && kept->isVisible());
    for (int column = 0; column < InspectorModel::KeptInView; ++column)
        QVERIFY(!kept->isColumnHidden(column));
    QVERIFY(kept->isColumnHidden(InspectorModel::KeptInView));
    const QRect id = kept->visualRect(kept->model()->index(0, InspectorModel::Id));
    QVERIFY(kept->viewport()->rect().contains(id));
    QCOMPARE(kept->model()->index(0, InspectorModel::Health).data().toString().isEmpty(), false);
    // A click in the kept columns picks the device as a click anywhere in its row.
    const QModelIndex health = kept->model()->index(1, InspectorModel::Health);
    QTest::mouseClick(kept->viewport(), Qt::LeftButton, {}, kept->visualRect(health).center());
    QCOMPARE(o.inspector->selectedId(), health.siblingAtColumn(InspectorModel::Id).data().toByteArray());
    // Nothing cut: every column is as wide as what it shows.
    for (int column : {int(InspectorModel::Type), int(InspectorModel::FirstHeard), int(InspectorModel::LastHeard),
                       int(InspectorModel::Health)}) {
        for (int row = 0; row < o.table->model()->rowCount(); ++row) {
            const QString text = o.table->model()->index(row, column).data().toString();
            QVERIFY2(o.table->fontMetrics().horizontalAdvance(text) + 6 <= o.table->columnWidth(column),
                     qPrintable(text));
        }
    }
}

void TestInspectorWindow::alarmsAreEvents()
{
    // A motion detector reporting motion is no problem; its last alarm is shown.
    WindowFixture f;
    f.window->show();
    const qint64 at = QDateTime::currentMSecsSinceEpoch() - 10 * 1000;
    f.window->session().feedLines(
        {SnifferLine("AAAAA", "s", "0000", "008").line(), SnifferLine("BBBBB", "s", "0000", "020").line()}, {at, at});
    fire(f.window.get(), "Timer4");
    f.ui<QAction>("DeviceInspector")->trigger();
    InspectorWindow *inspector = f.window->inspector();
    QVERIFY(inspector);
    InspectorModel &model = f.window->inspectorModel();
    const int a = model.rowOf("AAAAA");
    QCOMPARE(model.healthText(a), QStringLiteral("OK"));
    QCOMPARE(model.data(model.index(a, InspectorModel::LastAlarm)).toString(), model.timeText(at));
    QVERIFY(model.data(model.index(a, InspectorModel::LastAlarm), Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("Alarm or button")));
    QCOMPARE(model.counts().warned, 1);
    auto *problems = control<QCheckBox>(inspector, "problemsOnly");
    problems->setFocus();
    QTest::keyClick(problems, Qt::Key_Space);
    QCOMPARE(ids(inspector->table()), QStringList{"BBBBB"});
}

void TestInspectorWindow::refreshDrawsWhatARepaintDraws_data()
{
    // Scrolled sideways until this column shows beside the kept ones.
    QTest::addColumn<int>("inView");
    QTest::newRow("first columns") << int(InspectorModel::Type);
    QTest::newRow("history") << int(InspectorModel::History);
    QTest::newRow("paths") << int(InspectorModel::Path1Latest);
    QTest::newRow("packets") << int(InspectorModel::Packets);
}

// A refresh repaints the rows that changed, under and beside the columns kept
// in view; what the window shows then is what a repaint of all of it shows.
void TestInspectorWindow::refreshDrawsWhatARepaintDraws()
{
    QFETCH(int, inView);
    Opened o;
    QVERIFY(o.exposed);
    // The chart shows a device the refresh leaves as it was.
    clickRow(o.table, ids(o.table).indexOf(QStringLiteral("CCCCC")));
    QCoreApplication::processEvents();
    o.table->scrollTo(o.table->model()->index(0, inView));
    QCoreApplication::processEvents();
    QVERIFY(o.table->viewport()->rect().contains(o.table->visualRect(o.table->model()->index(0, inView))));
    QCoreApplication::processEvents();
    QTest::qWait(20);
    // A heard again, stronger; B with a new warning and weaker: their rows
    // change. Then both heard once more, with nothing but their levels new.
    for (const auto &[second, a, b] : {std::tuple(290, "-41", "-97"), std::tuple(295, "-43", "-95")}) {
        const qint64 at = T0 + second * 1000;
        o.f.window->session().feedLines({SnifferLine("AAAAA", "s", "0000", "000", a, "1").line(),
                                         SnifferLine("BBBBB", "s", "0000", "028", b, "1").line()},
                                        {at, at});
        o.f.window->inspectorModel().refresh(T0 + 300 * 1000);
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    QScreen *screen = o.inspector->screen();
    const QImage shown = screen->grabWindow(o.inspector->winId()).toImage();
    o.table->viewport()->repaint();
    auto *kept = o.table->findChild<QTableView *>(QStringLiteral("inspectorTableKept"));
    QVERIFY(kept);
    kept->viewport()->repaint();
    const QImage fresh = screen->grabWindow(o.inspector->winId()).toImage();
    QCOMPARE(shown.size(), fresh.size());
    int differs = -1;
    for (int y = 0; y < shown.height() && differs < 0; ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                differs = y;
                break;
            }
    QVERIFY2(differs < 0,
             qPrintable(QStringLiteral("the window differs from a repaint from pixel row %1").arg(differs)));
    // And the change is there to read.
    const int b = ids(o.table).indexOf(QStringLiteral("BBBBB"));
    QVERIFY(o.table->model()->index(b, InspectorModel::Level).data().toString().startsWith(QStringLiteral("-9")));
    if (inView != InspectorModel::History)
        return;
    // The sparklines of A, which changed, and of C, selected: a line across
    // the cell inside its margin of three pixels, over the cell's ground.
    const QImage cells = o.table->viewport()->grab().toImage();
    for (const QString &id : {QStringLiteral("AAAAA"), QStringLiteral("CCCCC")}) {
        const QRect cell =
            o.table->visualRect(o.table->model()->index(ids(o.table).indexOf(id), InspectorModel::History));
        const QRgb ground = cells.pixel(cell.topLeft() + QPoint(1, 1));
        const QRect inner = cell.adjusted(2, 2, -2, -2);
        int inked = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (cells.pixel(x, y) != ground) {
                    QVERIFY2(inner.contains(x, y),
                             qPrintable(QStringLiteral("%1: pixel %2, %3").arg(id).arg(x).arg(y)));
                    ++inked;
                }
        QVERIFY2(inked >= cell.width() - 6, qPrintable(QStringLiteral("%1: %2 pixels").arg(id).arg(inked)));
    }
}

QTEST_MAIN(TestInspectorWindow)
#include "tst_inspectorwindow.moc"
