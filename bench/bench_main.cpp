// Benchmarks of the receive path, the parser, the decoder and the refresh tick.
// Run: bash scripts/bench.sh

#include "archive/Archive.h"
#include "controls/LevelChart.h"
#include "controls/Messenger.h"
#include "controls/TextListView.h"
#include "data/SnifferFormat.h"
#include "data/SnifferParser.h"
#include "files/TrafficLog.h"
#include "link/LineAssembler.h"
#include "presentation/InspectorExport.h"
#include "presentation/InspectorModel.h"
#include "presentation/RefreshCycle.h"
#include "presentation/StatusDecoder.h"
#include "report/HandoverReport.h"
#include "serial/PortList.h"
#include "session/RepeaterSession.h"
#include "session/Replay.h"
#include "shell/SysInfo.h"
#include "shell/frmMain.h"
#include "state/ModSniffer.h"
#include "support/PgServer.h"
#include "view/InspectorWindow.h"
#include "view/ListBoxes.h"
#include "view/SitesWindow.h"
#include "view/ZoneDashboard.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

using namespace tavik;

namespace {

QByteArray sniffer(int device, int n = 0)
{
    SnifferRecordText r;
    r.id = QByteArray::number(0x10000 + device, 16).toUpper();
    r.type = "12";
    r.level = -40 - (device % 50);
    r.path = (n % 2) ? '2' : '1';
    r.message = "5A5A";
    r.status = "000";
    r.col4 = QByteArray::number(n).rightJustified(10, '0');
    return FormatSnifferLine(r);
}

QByteArray stream(int lines)
{
    QByteArray s;
    for (int i = 0; i < lines; ++i)
        s += sniffer(i % 30, i);
    return s;
}

void BM_Assembler(benchmark::State &state)
{
    const QByteArray data = stream(1000);
    const qsizetype chunk = state.range(0);
    LineAssembler assembler;
    QList<QByteArray> lines;
    lines.reserve(1100);
    for (auto _ : state) {
        for (qsizetype at = 0; at < data.size(); at += chunk) {
            lines.clear();
            assembler.append(QByteArrayView(data).sliced(at, std::min(chunk, data.size() - at)), lines);
            benchmark::DoNotOptimize(lines.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel("lines");
}
BENCHMARK(BM_Assembler)->Arg(64)->Arg(4096);

// Assembler plus the traffic list, as the receive handler does it, with the
// list empty or near its bound at the start. The list shows every chunk at once.
void BM_AssemblerAndTrafficList(benchmark::State &state)
{
    const QByteArray data = stream(1000);
    TextListView list;
    list.resize(900, 500);
    QStringList fill;
    for (int i = 0; i < state.range(0); ++i)
        fill << QStringLiteral("x");
    list.addItems(fill);
    LineAssembler assembler;
    QList<QByteArray> lines;
    for (auto _ : state) {
        for (qsizetype at = 0; at < data.size(); at += 4096) {
            lines.clear();
            assembler.append(QByteArrayView(data).sliced(at, std::min<qsizetype>(4096, data.size() - at)), lines);
            QStringList shown;
            for (const QByteArray &line : lines)
                shown << QString::fromLatin1(line.first(line.size() - 2));
            list.addItems(shown);
        }
        state.PauseTiming();
        if (list.ListCount() > state.range(0) + 20000) {
            list.Clear();
            list.addItems(fill);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AssemblerAndTrafficList)->Arg(0)->Arg(31000);

// The size and font of the main window's traffic list.
void asInTheMainWindow(TextListView *list)
{
    list->resize(969, 532);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    list->setFont(font);
}

// Drawing the traffic list: the whole viewport of the main window's list, as
// after a resize. Argument 0: the layouts of its lines already cached; 1: new
// lines each time, laid out as they are drawn, as at line rate; 2: the same on
// the window. Items are rows.
void BM_TrafficListPaint(benchmark::State &state)
{
    TextListView list;
    asInTheMainWindow(&list);
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QString::fromLatin1(sniffer(i % 30, i).chopped(2));
    list.addItems(lines);
    list.show();
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    const int rows = list.viewport()->height() / list.rowHeight(0) + 1;
    // 2: new lines drawn on the window's own pixels, as the window repaints
    // them (a picture is drawn by the painter alone, the window's pixels from sprites).
    const bool fresh = state.range(0) >= 1;
    const bool onWindow = state.range(0) == 2;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(); // shown, with pixels of its own
    int round = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            // Lines never seen before: another sequence number each round.
            lines.clear();
            for (int i = 0; i < 40; ++i)
                lines << QString::fromLatin1(sniffer(i % 30, 1000 + round * 40 + i).chopped(2));
            list.Clear();
            list.addItems(lines);
            ++round;
            state.ResumeTiming();
        }
        if (onWindow)
            list.viewport()->repaint();
        else
            list.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetLabel("rows");
}
BENCHMARK(BM_TrafficListPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One screen update of the traffic list at line rate: the main window's list
// kept at its end takes a burst of 14 new lines, scrolls and draws them as the
// window does (the new rows where they differ from the rows drawn there
// before). Items are lines.
void BM_TrafficListUpdate(benchmark::State &state)
{
    TextListView list;
    asInTheMainWindow(&list);
    list.show();
    constexpr int Burst = 14;
    int n = 0;
    const auto burst = [&] {
        QStringList lines;
        for (int i = 0; i < Burst; ++i, ++n)
            lines << QString::fromLatin1(sniffer(n % 30, n).chopped(2));
        return lines;
    };
    for (int i = 0; i < 10; ++i) {
        list.addItems(burst());
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList lines = burst();
        state.ResumeTiming();
        list.addItems(lines);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * Burst);
}
BENCHMARK(BM_TrafficListUpdate)->Unit(benchmark::kMicrosecond);

// Drawing the inspector's level chart after new points: two paths of 250
// packets each whose level changes from packet to packet, over the kept bands,
// grid, axes and legend. Argument: the paths' pen width in tenths of a pixel
// (10, as the inspector draws them; 15 for the price of a wider pen).
void BM_LevelChartPaint(benchmark::State &state)
{
    LevelChart chart;
    chart.resize(720, 300);
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    chart.setTitle(QStringLiteral("Level of 3C011 over time"));
    chart.setLevelAxis(-100, -30, 10, QStringLiteral("dBm"));
    chart.setTimeCaption(QStringLiteral("Time"));
    chart.setBands({{-100, -80.5, QColor(255, 0, 0, 48), QStringLiteral("Bad")},
                    {-80.5, -70.5, QColor(255, 160, 0, 48), QStringLiteral("Good")},
                    {-70.5, -30, QColor(0, 200, 0, 48), QStringLiteral("Ideal")}});
    chart.setTimeAxis(t0 - 3000, t0 + 75000, QStringLiteral("HH:mm:ss"));
    const double width = double(state.range(0)) / 10;
    const int paths[2] = {chart.addLine(QStringLiteral("Path 1"), QPen(QColor(0, 70, 160), width)),
                          chart.addLine(QStringLiteral("Path 2"), QPen(QColor(140, 0, 140), width))};
    QList<QPointF> points[2];
    for (int i = 0; i < 250; ++i) {
        points[0] << QPointF(double(t0 + i * 240), -50 - (i * 7) % 23);
        points[1] << QPointF(double(t0 + i * 240 + 120), -64 - (i * 11) % 19);
    }
    chart.setPoints(paths[0], points[0]);
    chart.setPoints(paths[1], points[1]);
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image); // the kept ground is drawn once
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_LevelChartPaint)->Arg(10)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_ParseSnifferLine(benchmark::State &state)
{
    const int devices = int(state.range(0));
    ModSniffer s;
    QList<QByteArray> lines;
    for (int i = 0; i < devices; ++i)
        lines << sniffer(i, i);
    for (const QByteArray &line : lines)
        ParseRepeaterLine(s, line);
    qsizetype i = 0;
    for (auto _ : state) {
        ParseOutcome o;
        ParseSnifferLine(s.Devices, lines.at(i), o);
        benchmark::DoNotOptimize(o);
        if (++i == lines.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseSnifferLine)->Arg(10)->Arg(100)->Arg(1000);

void BM_DecodeStatus(benchmark::State &state)
{
    const QList<QPair<QByteArray, QByteArray>> cases = {
        {"08A", "05"}, {"016", "01"}, {"000", "12"}, {"1006400", "09"}, {"9", "05"}};
    const QLocale locale;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeStatus(cases[i].first, cases[i].second, locale));
        if (++i == cases.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeStatus);

// One refresh tick with 1000 shown devices, 50 of them changed since the last: summary
// made, discovery fed, 48 panels filled.
void BM_RefreshTick(benchmark::State &state)
{
    ModSniffer s;
    for (int i = 0; i < 1000; ++i)
        ParseRepeaterLine(s, sniffer(i, i));
    QWidget frame;
    ZoneDashboard dashboard(&frame);
    dashboard.InitZonePanels();
    TextListView summary;
    QListWidget discovered;
    RefreshCycle cycle;
    int tick = 0;
    for (auto _ : state) {
        // Levels move a little between ticks, as on a live site.
        state.PauseTiming();
        for (int i = 0; i < 50; ++i)
            ParseRepeaterLine(s, sniffer((tick * 50 + i) % 1000, tick + i + 1));
        ++tick;
        state.ResumeTiming();
        const RefreshResult r = cycle.tick(s.Devices, {true, false});
        summary.lines()->setLines(r.summary);
        AddDiscovered(&discovered, r.discovered);
        dashboard.startTick();
        for (const ShownRow &row : r.shown)
            dashboard.UpdateZonePanels(s.Devices, s.Zones, {}, row.row, row.statusText, row.average);
    }
}
BENCHMARK(BM_RefreshTick)->Unit(benchmark::kMillisecond);

double residentMB();

// Replays the file at full speed through the session; false (and the
// benchmark told) when it does not start.
bool replayWhole(benchmark::State &state, RepeaterSession &session, const QString &path, int records)
{
    Replay replay(session);
    QString error;
    if (!replay.start(path, Replay::MaxSpeed, &error)) {
        state.SkipWithError(qPrintable(error));
        return false;
    }
    while (replay.isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (replay.recordsDone() != records)
        state.SkipWithError("records lost");
    return true;
}

// Replay at full speed, end to end: the file read in pieces, records parsed,
// lines through the session's road into the device table, and the traffic and
// event lists (the main window's list views) filled. Items: records.
// A traffic log of `records` sniffer records in the tool's own log format.
void writeTrafficLog(const QString &path, int records)
{
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk;
        for (int i = 0; i < records; ++i) {
            const QString time = QStringLiteral("03.03.2011 09:%1:%2")
                                     .arg(i / 60000 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(i / 1000 % 60, 2, 10, QLatin1Char('0'));
            chunk += '"' + LogText(time, sniffer(i % 1000, i)) + "\"\r\n";
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
}

void BM_ReplayFullSpeed(benchmark::State &state)
{
    const int records = int(state.range(0));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("replay.txt"));
    writeTrafficLog(path, records);
    for (auto _ : state) {
        ModSniffer s;
        RepeaterSession session(s, QString(), QLocale());
        TextListView traffic, events;
        traffic.setUpdateInterval(250);
        events.setUpdateInterval(250);
        QObject::connect(&session, &RepeaterSession::trafficLines, &traffic, &TextListView::addItems);
        QObject::connect(&session, &RepeaterSession::eventLines, &events, &TextListView::addItems);
        if (!replayWhole(state, session, path, records))
            return;
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ReplayFullSpeed)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

class QuietMessenger : public Messenger
{
public:
    QMessageBox::StandardButton ask(QWidget *, QMessageBox::Icon, const QString &, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton) override
    {
        return QMessageBox::Ok;
    }
    QWidget *tell(QWidget *, QMessageBox::Icon, const QString &) override { return nullptr; }
};

// Replay at full speed into the real window, shown, as the technician starts
// it (Replay Log..., or --replay FILE --speed max): the lists, the lamps, the
// device table, the inspector's model, the walk test's watch and the status
// line all take every record. Timed from the start to the last record.
void BM_ReplayIntoWindow(benchmark::State &state)
{
    const int records = int(state.range(0));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("replay.txt"));
    writeTrafficLog(path, records);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        ModSniffer s;
        QuietMessenger messenger;
        RegistryReader registry;
        ProgramLauncher launcher;
        ShellEnvironment env;
        env.folder = folder.path();
        env.messenger = &messenger;
        env.registry = &registry;
        env.launcher = &launcher;
        env.speechEngine = QStringLiteral("none");
        // No visit asked for: the replay starts at once.
        env.editVisit = [](QWidget *, VisitDialogPurpose, const VisitDetails &, const QStringList &) {
            return std::optional<VisitDetails>();
        };
        auto window = std::make_unique<frmMain>(s, env);
        window->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!window->startReplay(path, Replay::MaxSpeed)) {
            state.SkipWithError("the replay did not start");
            return;
        }
        while (window->replay().isRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.PauseTiming();
        if (window->replay().recordsDone() != records)
            state.SkipWithError("records lost");
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ReplayIntoWindow)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Replay at full speed of every form a recording takes, 400,000 records a
// second apart: the tool's log with numeric dates, with month names (LANG=C),
// a capture without times, and a log whose records all share one stamp.
// Counters: records/s, and the resident memory at the end (MB).
void BM_ReplayForms(benchmark::State &state)
{
    const int form = int(state.range(0));
    constexpr int records = 400000;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("replay.txt"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk;
        const QDateTime start(QDate(2026, 12, 13), QTime(8, 0, 0));
        for (int i = 0; i < records; ++i) {
            const QByteArray line = sniffer(i % 1000, i);
            if (form == 2) {
                chunk += line;
            } else {
                const QDateTime at = form == 3 ? start : start.addSecs(i);
                const QString time = form == 1 ? QLocale::c().toString(at, QStringLiteral("d MMM yyyy HH:mm:ss"))
                                               : at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
                chunk += '"' + LogText(time, line) + "\"\r\n";
            }
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
    for (auto _ : state) {
        ModSniffer s;
        RepeaterSession session(s, QString(), QLocale::c());
        if (!replayWhole(state, session, path, records))
            return;
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["resident_MB"] = residentMB();
}
BENCHMARK(BM_ReplayForms)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// Resident memory of the process, in MB.
double residentMB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
    }
    return 0;
}

// 1000 devices with full histories (500 packets each, both paths), fed at
// 50 ms apart per device.
struct FullSite
{
    ModSniffer s;
    qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    qint64 line = 0;
    FullSite()
    {
        for (int round = 0; round < int(DeviceHealth::HistoryLimit); ++round) {
            for (int i = 0; i < 1000; ++i)
                feed(i);
        }
    }
    void feed(int device)
    {
        ParseRepeaterLine(s, sniffer(device, int(line)), t0 + line * 7);
        ++line;
    }
};

// A packet of a device of full history read, and its median interval asked
// for, as the inspector's refresh asks it of each device heard since the last.
void BM_MedianAfterPacket(benchmark::State &state)
{
    FullSite site;
    int device = 0;
    for (auto _ : state) {
        site.feed(device);
        const DeviceRecord *d = site.s.Health.device(QByteArray::number(0x10000 + device, 16).toUpper());
        benchmark::DoNotOptimize(d->medianIntervalMs());
        device = (device + 1) % 1000;
    }
    state.counters["RSS_MB"] = residentMB();
}
BENCHMARK(BM_MedianAfterPacket)->Unit(benchmark::kMicrosecond);

// One refresh tick of the inspector's table on 1000 devices of full history,
// with 50 devices heard since the last tick, sorted by level through the
// filter. Arg 1: the window open on it with a device's chart showing, and
// the repaint the tick causes. Counter RSS_MB: the whole process.
void BM_InspectorRefresh(benchmark::State &state)
{
    FullSite site;
    InspectorModel model(site.s.Devices, site.s.Zones, site.s.Health);
    std::unique_ptr<InspectorWindow> window;
    InspectorFilter filter;
    filter.setSourceModel(&model);
    filter.sort(InspectorModel::Level);
    model.refresh(site.t0 + site.line * 7);
    if (state.range(0)) {
        window = std::make_unique<InspectorWindow>(model, InspectorEnvironment{});
        window->show();
        window->table()->sortByColumn(InspectorModel::Level, Qt::AscendingOrder);
        window->selectDevice("10007");
        QCoreApplication::processEvents();
    }
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 50; ++i)
            site.feed((tick * 50 + i) % 1000 == 0 ? 7 : (tick * 50 + i) % 1000);
        ++tick;
        state.ResumeTiming();
        model.refresh(site.t0 + site.line * 7);
        if (window)
            QCoreApplication::processEvents();
    }
    state.counters["RSS_MB"] = residentMB();
}
BENCHMARK(BM_InspectorRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Drawing the inspector's table as a refresh tick leaves it: the 31 devices
// of a site each heard a few times since the tick before, so every row's
// level, packets and sparkline are new. Both views are drawn (the columns
// kept in view and the ones that scroll): argument 0 whole, 1 the cells the
// tick announces, as the window repaints them. Items are rows shown.
void BM_InspectorTablePaint(benchmark::State &state)
{
    ModSniffer s;
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 600 * 1000;
    qint64 line = 0;
    auto feed = [&](int device) {
        SnifferRecordText r;
        r.id = QByteArray::number(0x10000 + device, 16).toUpper();
        r.type = "12";
        r.level = -45 - int((line * 7 + device) % 40);
        r.path = (line % 2) ? '2' : '1';
        r.message = "5A5A";
        r.status = "000";
        r.col4 = QByteArray::number(line).rightJustified(10, '0');
        ParseRepeaterLine(s, FormatSnifferLine(r), t0 + line * 20);
        ++line;
    };
    for (int round = 0; round < 80; ++round)
        for (int i = 0; i < 31; ++i)
            feed(i);
    InspectorModel model(s.Devices, s.Zones, s.Health);
    model.refresh(t0 + line * 20);
    InspectorWindow window(model, InspectorEnvironment{});
    window.show();
    QCoreApplication::processEvents();
    auto *table = qobject_cast<FrozenColumnsTable *>(window.table());
    QWidget *views[2] = {table->viewport(), table->frozenView()->viewport()};
    CellTableView *tables[2] = {table, table->frozenView()};
    QImage images[2] = {QImage(views[0]->size(), QImage::Format_RGB32), QImage(views[1]->size(), QImage::Format_RGB32)};
    // The cells the tick announces, as each view repaints them.
    const bool announced = state.range(0) == 1;
    QRegion changed[2];
    QObject::connect(table->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                         for (int v = 0; v < 2; ++v)
                             changed[v] |= tables[v]->cellsRect(topLeft, bottomRight);
                     });
    for (auto _ : state) {
        state.PauseTiming();
        changed[0] = changed[1] = QRegion();
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 31; ++i)
                feed(i);
        model.refresh(t0 + line * 20);
        state.ResumeTiming();
        for (int v = 0; v < 2; ++v)
            views[v]->render(&images[v], QPoint(), announced ? changed[v] : QRegion());
        benchmark::DoNotOptimize(images[0].bits());
    }
    const int rows = qMin(model.rowCount(), views[0]->height() / table->rowHeight(0) + 1);
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetLabel(
        QStringLiteral("%1 rows, %2 x %3").arg(rows).arg(views[0]->width()).arg(views[0]->height()).toStdString());
}
BENCHMARK(BM_InspectorTablePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Sorting the inspector's 1000 rows by a column, through the filter the window uses.
void BM_InspectorSort(benchmark::State &state)
{
    FullSite site;
    InspectorModel model(site.s.Devices, site.s.Zones, site.s.Health);
    model.refresh(site.t0 + site.line * 7);
    InspectorFilter filter;
    filter.setSourceModel(&model);
    const int columns[] = {InspectorModel::Id,        InspectorModel::Level,    InspectorModel::Status,
                           InspectorModel::LastHeard, InspectorModel::Interval, InspectorModel::Health};
    int i = 0;
    for (auto _ : state) {
        filter.sort(columns[i % 6], i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        ++i;
    }
}
BENCHMARK(BM_InspectorSort)->Unit(benchmark::kMillisecond);

// The handover report of 1000 devices of full history, 48 of them learned,
// written as a PDF file (the A4 pages laid out by the text engine).
void BM_HandoverReport(benchmark::State &state)
{
    FullSite site;
    for (int zone = 0; zone < ZoneTable::Panels; ++zone) {
        site.s.Zones.ZoneID[size_t(zone)] = QByteArray::number(0x10000 + zone * 20, 16).toUpper();
        site.s.Zones.ZoneLabel[size_t(zone)] = QStringLiteral("Zone %1, ground floor").arg(zone + 1);
    }
    InspectorModel model(site.s.Devices, site.s.Zones, site.s.Health);
    model.refresh(site.t0 + site.line * 7);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    ReportContext context;
    context.visit = Visit{};
    context.visit->details.site = QStringLiteral("Harbour office");
    context.visit->start = QDateTime::currentDateTime().addSecs(-3600);
    for (auto _ : state) {
        if (!WriteHandoverReport(model, context, path).ok)
            state.SkipWithError("the report was not written");
    }
    state.counters["KB"] = double(QFileInfo(path).size()) / 1024.0;
}
BENCHMARK(BM_HandoverReport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The CSV of the same 1000 devices, written to a file.
void BM_InspectorCsv(benchmark::State &state)
{
    FullSite site;
    InspectorModel model(site.s.Devices, site.s.Zones, site.s.Health);
    model.refresh(site.t0 + site.line * 7);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("devices.csv"));
    for (auto _ : state) {
        if (!WriteInspectorCsv(model, path).ok)
            state.SkipWithError("the CSV was not written");
    }
}
BENCHMARK(BM_InspectorCsv)->Unit(benchmark::kMillisecond);

// Saving a visit of 1000 devices of full history to the site archive's
// SQLite file (saved again each time, as the minute's save does).
// The full site's visit as the archive keeps it.
ArchivedVisit fullSiteVisit()
{
    FullSite site;
    InspectorModel model(site.s.Devices, site.s.Zones, site.s.Health);
    model.refresh(site.t0 + site.line * 7);
    Visit visit;
    visit.details.site = QStringLiteral("Harbour office");
    visit.start = QDateTime::fromMSecsSinceEpoch(site.t0);
    visit.source.kind = VisitSource::Replay;
    return SnapshotVisit(QUuid::createUuid(), visit, model, site.s.Zones, 0);
}

// The snapshot of that visit the minute's save takes of a live visit: each
// device's levels by path and their medians, its warnings and texts.
void BM_VisitSnapshot(benchmark::State &state)
{
    FullSite site;
    InspectorModel model(site.s.Devices, site.s.Zones, site.s.Health);
    model.refresh(site.t0 + site.line * 7);
    Visit visit;
    visit.start = QDateTime::fromMSecsSinceEpoch(site.t0);
    visit.source.kind = VisitSource::Live;
    for (auto _ : state)
        benchmark::DoNotOptimize(SnapshotVisit(QUuid::createUuid(), visit, model, site.s.Zones, 0));
}
BENCHMARK(BM_VisitSnapshot)->Unit(benchmark::kMillisecond);

void BM_ArchiveSaveSqlite(benchmark::State &state)
{
    const ArchivedVisit snapshot = fullSiteVisit();
    QTemporaryDir dir;
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive = Archive::openFile(dir.filePath(QStringLiteral("archive.sqlite")), &opened);
    for (auto _ : state) {
        if (!archive || !archive->save(snapshot))
            state.SkipWithError("the visit was not saved");
    }
    state.counters["devices"] = double(snapshot.devices.size());
}
BENCHMARK(BM_ArchiveSaveSqlite)->Unit(benchmark::kMillisecond);

// A throwaway PostgreSQL server on the loopback for the server's figures,
// started when first needed and removed at the end.
tavik::test::PgServer *benchServer = nullptr;
bool serverUp()
{
    static bool up = false;
    static bool tried = false;
    if (!tried) {
        tried = true;
        up = benchServer && benchServer->start() && benchServer->sql(QStringLiteral("CREATE DATABASE bench"));
    }
    return up;
}

// The same visit saved to a company's PostgreSQL server over the loopback.
void BM_ArchiveSavePostgres(benchmark::State &state)
{
    if (!serverUp()) {
        state.SkipWithError(benchServer ? qPrintable(benchServer->error()) : "no server");
        return;
    }
    const ArchivedVisit snapshot = fullSiteVisit();
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive =
        Archive::openServer({QStringLiteral("127.0.0.1"), benchServer->port(), QStringLiteral("bench"),
                             QStringLiteral("tavik"), ServerSettings::Disable},
                            {}, &opened);
    if (!archive) {
        state.SkipWithError(qPrintable(opened.message));
        return;
    }
    for (auto _ : state) {
        if (!archive->save(snapshot))
            state.SkipWithError(qPrintable(archive->lastError()));
    }
    state.counters["devices"] = double(snapshot.devices.size());
}
BENCHMARK(BM_ArchiveSavePostgres)->Unit(benchmark::kMillisecond);

// An archive of 5,000 sites, 10 visits each, 50 devices a visit: one visit
// saved by the archive, copied in SQL. Made once, kept in the cache folder.
QString bigArchive()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("bench-archive-5000x10x50.sqlite"));
    if (QFileInfo::exists(path))
        return path;
    const QString building = path + QStringLiteral(".part");
    QFile::remove(building);
    {
        ArchiveOpen opened;
        std::unique_ptr<Archive> archive = Archive::openFile(building, &opened);
        if (!archive)
            return {};
        ArchivedVisit v;
        v.id = QUuid::createUuid();
        v.details = {QStringLiteral("Site 00001"), QStringLiteral("Customer"), QStringLiteral("J. Smith"), {}, {}};
        v.source.kind = VisitSource::Live;
        v.start = QDateTime::fromMSecsSinceEpoch(1700000000000);
        v.end = v.start.addSecs(3600);
        for (int d = 0; d < 50; ++d) {
            ArchivedDevice device;
            device.id = QByteArray::number(0x10000 + d, 16).toUpper();
            device.type = "12";
            device.zone = d < 48 ? d + 1 : 0;
            device.zoneLabel = QStringLiteral("Room %1").arg(d + 1);
            device.packets = 100;
            device.averageLevel = -60 - d % 30;
            device.paths[0] = {-61, -55, -70, -62};
            device.health = d % 10 == 0 ? QStringLiteral("Low battery") : QStringLiteral("OK");
            device.firstHeardMs = v.start.toMSecsSinceEpoch();
            device.lastHeardMs = v.end.toMSecsSinceEpoch();
            v.devices.append(device);
        }
        if (!archive->save(v))
            return {};
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-build"));
        db.setDatabaseName(building);
        if (!db.open())
            return {};
        QSqlQuery q(db);
        const QStringList steps{
            QStringLiteral("PRAGMA synchronous = OFF"),
            QStringLiteral("BEGIN"),
            QStringLiteral("CREATE TEMP TABLE n (i INTEGER PRIMARY KEY)"),
            QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 5000) "
                           "INSERT INTO n SELECT i FROM c"),
            QStringLiteral("INSERT INTO sites (id, name) SELECT printf('site-%05d', i), printf('Site %05d', i) "
                           "FROM n WHERE i > 1"),
            QStringLiteral("UPDATE sites SET id = 'site-00001' WHERE name = 'Site 00001'"),
            QStringLiteral("UPDATE visits SET site_id = 'site-00001'"),
            QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM visits"),
            QStringLiteral("CREATE TEMP TABLE td AS SELECT * FROM visit_devices"),
            QStringLiteral("DELETE FROM visit_devices"),
            QStringLiteral("DELETE FROM visits"),
            QStringLiteral("INSERT INTO visits SELECT printf('v-%05d-%02d', s.i, k.i), printf('site-%05d', s.i), "
                           "t.customer, t.technician, t.notes, t.repeater_id, t.source_kind, t.port_number, "
                           "t.device, t.adapter_device, t.adapter_serial, t.vendor_id, t.product_id, t.replay_file, "
                           "t.times_estimated, t.started_ms + k.i * 31536000000, t.ended_ms + k.i * 31536000000, "
                           "t.listened_ms, t.log_from, t.log_to, t.device_count, t.problem_count "
                           "FROM n s, n k, t WHERE k.i <= 10"),
            QStringLiteral("INSERT INTO visit_devices SELECT v.id, td.device_id, td.type, td.zone, td.zone_label, "
                           "td.packets, td.average_level, td.p1_latest, td.p1_best, td.p1_worst, td.p1_median, "
                           "td.p2_latest, td.p2_best, td.p2_worst, td.p2_median, td.interval_ms, td.health, "
                           "td.first_heard_ms, td.last_heard_ms FROM visits v, td"),
            QStringLiteral("COMMIT"),
        };
        for (const QString &step : steps) {
            if (!q.exec(step)) {
                qWarning("%s: %s", qPrintable(step), qPrintable(q.lastError().text()));
                return {};
            }
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-build"));
    return QFile::rename(building, path) ? path : QString();
}

// Visit > Sites... on that archive: the window made, its sites and the first
// site's visits read and shown.
void BM_SitesWindowOpen(benchmark::State &state)
{
    const QString path = bigArchive();
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive = path.isEmpty() ? nullptr : Archive::openFile(path, &opened);
    if (!archive) {
        state.SkipWithError("the archive was not made");
        return;
    }
    int sites = 0;
    for (auto _ : state) {
        SitesWindow window(*archive, {});
        window.show();
        QCoreApplication::processEvents();
        sites = window.sites()->rowCount();
    }
    state.counters["sites"] = sites;
}
BENCHMARK(BM_SitesWindowOpen)->Unit(benchmark::kMillisecond);

// What one listing of the machine's ports costs: taken at Connect, and by the
// port watcher only when a device node came or went.
void BM_PortListing(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tavik::availablePorts());
}
BENCHMARK(BM_PortListing)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tavik::test::PgServer server;
    benchServer = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchServer = nullptr;
    return 0;
}
