// Runs the real main window offscreen against a repeater line for a while and
// reports what it cost: CPU per 1000 lines, peak and final memory, and how many
// lines reached the device table. Used by scripts/soak.sh.
// Usage: tavik-soak <device> <folder> <seconds> [log|nolog] [expected-lines]
// SOAK_HIDDEN=1 keeps the window hidden, to measure the receive path without painting.
// SOAK_DEVICES=n fills the device table with n devices of full history (500
// packets each, IDs F0000 up, as the simulator's --installation file of the
// soak script names them) before connecting; SOAK_INSPECTOR=1 opens the device
// inspector, with the chart of a device heard on the line.
// SOAK_PAINTS=1 reports, at the end, which widgets were painted how often and how much,
// and how much CPU time the event loop spent on each kind of event and on each
// widget's paint.
// SOAK_PAINTS=2 prints each paint of one widget as it comes: SOAK_PAINTS_OF names it
// as the report does ("QWidget List4", the traffic list's viewport, by default;
// "*": every widget).

#include "ProcessFigures.h"
#include "controls/Messenger.h"
#include "controls/TextListView.h"
#include "data/DeviceHealth.h"
#include "data/SnifferFormat.h"
#include "presentation/InspectorModel.h"
#include "shell/SysInfo.h"
#include "shell/frmMain.h"
#include "state/ModSniffer.h"
#include "view/InspectorWindow.h"

#include <QAction>
#include <QPushButton>

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPaintEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <map>
#include <sys/resource.h>

using namespace tavik;
using tavik::tools::cpuSeconds;
using tavik::tools::statusKb;

namespace {

// The CPU time as getrusage reports it, for figures measured that way before
// (cpuSeconds counts the scheduler's nanoseconds).
double rusageSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Every sniffer line of the simulator raises one packet count by one.
qint64 linesInTable(const ModSniffer &s)
{
    qint64 n = 0;
    for (int row = DeviceTable::FirstRow; row <= s.Devices.NextRow(); ++row)
        n += s.Devices.cell(row, PacketCount).toLongLong();
    return n;
}

class QuietMessenger : public Messenger
{
public:
    QMessageBox::StandardButton ask(QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    }
    QWidget *tell(QWidget *, QMessageBox::Icon, const QString &text) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++told;
        return nullptr;
    }
    int told = 0;
};

// A widget by its class and the nearest name of our own, its own or its
// parent's ("QWidget List4": the traffic list's viewport).
QString widgetName(const QObject *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    for (const QObject *o = widget; o; o = o->parent()) {
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) {
            name += QLatin1Char(' ') + o->objectName();
            break;
        }
    }
    return name;
}

// Counts paint events by widget: how often, and how many pixels they covered.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const QString name = widgetName(watched);
            const QString of = qEnvironmentVariable("SOAK_PAINTS_OF", QStringLiteral("QWidget List4"));
            if (qEnvironmentVariable("SOAK_PAINTS") == QLatin1String("2") && (name == of || of == QLatin1String("*")))
                std::fprintf(stderr, "paint %lld %s %s\n", QDateTime::currentMSecsSinceEpoch() % 100000,
                             qPrintable(name),
                             qPrintable(QDebug::toString(static_cast<QPaintEvent *>(event)->region())));
            auto &entry = counts[name];
            ++entry.first;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                entry.second += qint64(r.width()) * r.height();
        }
        return false;
    }
    void report(double seconds) const
    {
        for (const auto &[name, entry] : counts)
            std::fprintf(stderr, "paints %-40s %7.1f/s %9.0f px/s\n", qPrintable(name), entry.first / seconds,
                         double(entry.second) / seconds);
    }
    std::map<QString, std::pair<qint64, qint64>> counts;
};

// The CPU time this thread has used: waiting (for the X server, say) is left out.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times (CPU) every event the loop delivers (outermost only), by receiver class
// and type, and each widget's paint within them.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Paints come inside the window's update and are timed too: each widget's own share.
        if (!timing || (depth > 0 && event->type() != QEvent::Paint)) {
            ++depth;
            const bool r = QApplication::notify(receiver, event);
            --depth;
            return r;
        }
        // Named first: the event may delete its receiver.
        const QString className = QString::fromLatin1(receiver->metaObject()->className());
        if (depth > 0)
            return timed(widgetName(receiver) + QStringLiteral(" paint"), receiver, event);
        return timed(QStringLiteral("%1 %2 %3").arg(className, receiver->objectName()).arg(int(event->type())),
                     receiver, event);
    }
    bool timed(const QString &name, QObject *receiver, QEvent *event)
    {
        ++depth;
        const qint64 start = threadCpuNs();
        const bool r = QApplication::notify(receiver, event);
        const qint64 ns = threadCpuNs() - start;
        --depth;
        if (timing) { // not once the run has ended, while its windows close
            auto &entry = times[name];
            ++entry.first;
            entry.second += ns;
        }
        return r;
    }
    void report(double seconds) const
    {
        for (const auto &[name, entry] : times)
            if (entry.second / seconds > 20000)
                std::fprintf(stderr, "events %-40s %7.1f/s %8.1f us each %7.2f ms/s\n", qPrintable(name),
                             entry.first / seconds, entry.second / 1000.0 / double(entry.first),
                             entry.second / 1e6 / seconds);
    }
    bool timing = false;
    int depth = 0;
    std::map<QString, std::pair<qint64, qint64>> times;
};

} // namespace

int main(int argc, char *argv[])
{
    TimingApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: tavik-soak <device> <folder> <seconds> [log|nolog] [expected-lines]\n");
        return 2;
    }
    const QString device = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const double seconds = QByteArray(argv[3]).toDouble();
    const bool log = argc < 5 || QByteArray(argv[4]) != "nolog";
    const qint64 expected = argc > 5 ? QByteArray(argv[5]).toLongLong() : -1;

    QDir().mkpath(folder);
    QFile ini(QDir(folder).filePath(QStringLiteral("app.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    ini.write("\"" + device.toLocal8Bit() + "\"," + (log ? "Y" : "N") + ",OFF\r\n");
    ini.close();

    ModSniffer state;
    QuietMessenger messenger;
    RegistryReader registry;
    ProgramLauncher launcher;
    ShellEnvironment env;
    env.folder = folder;
    env.messenger = &messenger;
    env.registry = &registry;
    env.launcher = &launcher;
    env.connectPauseMs = 0;
    // No visit asked for at Connect: the run goes on unattended.
    env.editVisit = [](QWidget *, VisitDialogPurpose, const VisitDetails &, const QStringList &) {
        return std::optional<VisitDetails>();
    };
    // Nor does it speak.
    env.speechEngine = QStringLiteral("none");
    // For trials of other rates.
    if (qEnvironmentVariableIsSet("SOAK_BATCH_MS"))
        env.receiveBatchMs = qEnvironmentVariableIntValue("SOAK_BATCH_MS");
    if (qEnvironmentVariableIsSet("SOAK_LIST_MS"))
        env.listUpdateMs = qEnvironmentVariableIntValue("SOAK_LIST_MS");
    frmMain window(state, env);
    if (qEnvironmentVariableIsEmpty("SOAK_HIDDEN"))
        window.show();
    PaintCounter paints;
    if (!qEnvironmentVariableIsEmpty("SOAK_PAINTS")) {
        app.installEventFilter(&paints);
        app.timing = true;
    }
    // A site of many devices, heard for an hour before the technician arrived.
    if (const int devices = qEnvironmentVariableIntValue("SOAK_DEVICES"); devices > 0) {
        // Not logged, as a replay is not: the log holds what the line brought.
        window.session().setReplaying(true);
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
        const int packets = int(DeviceHealth::HistoryLimit);
        QList<QByteArray> lines;
        QList<qint64> times;
        for (int k = 0; k < packets; ++k) {
            for (int i = 0; i < devices; ++i) {
                SnifferRecordText r;
                r.id = QByteArray::number(0xF0000 + i, 16).toUpper();
                r.type = "12";
                r.level = -45 - (i + k) % 45;
                r.path = k % 2 ? '2' : '1';
                r.message = "5A5A";
                r.status = k % 97 == 0 ? "020" : "000";
                lines << FormatSnifferLine(r);
                times << start + (qint64(k) * devices + i) * 3600 * 1000 / (qint64(packets) * devices);
            }
            if (lines.size() > 20000 || k == packets - 1) {
                window.session().feedLines(lines, times);
                lines.clear();
                times.clear();
            }
        }
        window.session().setReplaying(false);
    }
    // A flood counts from its first line; a paced run once the windows are up.
    const double settle = expected > 0 ? 0.0 : tools::settleSeconds();
    const bool inspecting = !qEnvironmentVariableIsEmpty("SOAK_INSPECTOR");
    QByteArray chartOf; // the device the chart follows
    if (inspecting) {
        window.findChild<QAction *>(QStringLiteral("DeviceInspector"))->trigger();
        // The chart follows the busiest device heard on the line, chosen as
        // soon as the inspector lists one (its rows come with the refresh
        // ticks), which is before the counting starts when there is time for
        // that: a device chosen earlier is none, and the run had no chart.
        auto *choose = new QTimer(&app);
        choose->setInterval(250);
        QObject::connect(choose, &QTimer::timeout, &app, [&window, &chartOf, choose] {
            InspectorModel &model = window.inspectorModel();
            int busiest = -1;
            for (int row = 0; row < model.rowCount(); ++row) {
                const DeviceRecord *d = model.record(row);
                if (d && (busiest < 0 || d->lastHeardMs > model.record(busiest)->lastHeardMs))
                    busiest = row;
            }
            if (busiest < 0)
                return;
            choose->stop();
            chartOf = model.idAt(busiest);
            window.inspector()->selectDevice(chartOf);
            std::fprintf(stderr, "inspector: %d devices, chart of %s\n", model.rowCount(), chartOf.constData());
        });
        choose->start();
    }
    window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    if (!window.session().isOpen()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(device));
        return 1;
    }
    // Nothing is sent until the settling pause (none here) has ended.
    while (!window.portReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The first frame starts a simulator that waits for one.
    window.session().send(state.Frames.CmdEmpty);

    if (settle > 0) {
        QEventLoop settling;
        QTimer::singleShot(int(settle * 1000), &settling, &QEventLoop::quit);
        settling.exec();
    }
    // A figure of the inspector open is one with its chart.
    if (inspecting && chartOf.isEmpty() && settle > 0)
        std::fprintf(stderr, "inspector: the counting starts before the chart follows a device\n");
    // What the line brings is counted from here; so are the paints and events.
    const qint64 linesBefore = linesInTable(state);
    paints.counts.clear();
    app.times.clear();
    const double cpuStart = cpuSeconds();
    const double rusageStart = rusageSeconds();
    QElapsedTimer clock;
    clock.start();
    long peakRss = 0;
    qint64 firstFullMs = -1;
    // The figures are taken when the run ends, before quitting closes the
    // windows: the yardstick stops counting PuTTY before it is ended, too.
    struct Figures
    {
        double seconds = 0;
        double cpu = 0;
        double rusage = 0;
        qint64 lines = 0;
        bool taken = false;
    } end;
    const auto takeFigures = [&] {
        end = {(firstFullMs > 0 ? firstFullMs : clock.elapsed()) / 1000.0, cpuSeconds() - cpuStart,
               rusageSeconds() - rusageStart, linesInTable(state) - linesBefore, true};
    };
    const auto stop = [&] {
        takeFigures();
        app.timing = false;
        app.removeEventFilter(&paints);
        app.quit();
    };
    const auto *trafficList = window.findChild<TextListView *>(QStringLiteral("List4"));
    QTimer sampler;
    sampler.setObjectName(QStringLiteral("sampler"));
    // A flood run looks often for its last line; a soak run samples every five
    // seconds, when it writes its line of figures: reading the memory and
    // adding up the lines of 1000 devices every second came to 3 % of the
    // CPU measured.
    const int sampleMs = expected > 0 ? 250 : 5000;
    sampler.setInterval(sampleMs);
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        const long rss = statusKb("VmRSS:");
        peakRss = std::max(peakRss, rss);
        const qint64 lines = linesInTable(state) - linesBefore;
        if ((clock.elapsed() / sampleMs) % (5000 / sampleMs) == 0)
            std::fprintf(stderr, "t=%5llds lines=%lld rss=%ldkB cpu=%.0fms traffic=%d%s\n",
                         static_cast<long long>(clock.elapsed() / 1000), static_cast<long long>(lines), rss,
                         (cpuSeconds() - cpuStart) * 1000, trafficList->ListCount(),
                         trafficList->showsPages() ? " (a page at a time)" : "");
        if (expected > 0 && lines >= expected && firstFullMs < 0) {
            firstFullMs = clock.elapsed();
            stop();
        }
    });
    sampler.start();
    QTimer::singleShot(int(qMax(0.0, seconds - settle) * 1000), &app, stop);
    QApplication::exec();
    if (!end.taken) // ended otherwise
        takeFigures();

    // In a flood run, time to the last line from the samples (1/4 s resolution).
    const double elapsed = end.seconds;
    const double cpu = end.cpu;
    const qint64 lines = end.lines;
    std::printf("lines_in_table %lld\n", static_cast<long long>(lines));
    std::printf("seconds %.1f\n", elapsed);
    std::printf("lines_per_second %.0f\n", lines / elapsed);
    std::printf("cpu_seconds %.2f\n", cpu);
    std::printf("cpu_ms_per_1000_lines %.2f\n", lines ? cpu * 1e6 / double(lines) : 0.0);
    std::printf("rusage_ms_per_1000_lines %.2f\n", lines ? end.rusage * 1e6 / double(lines) : 0.0);
    std::printf("rss_peak_kb %ld\n", std::max(peakRss, statusKb("VmRSS:")));
    std::printf("rss_final_kb %ld\n", statusKb("VmRSS:"));
    std::printf("messages %d\n", messenger.told);
    std::printf("traffic_list_rows %d\n", trafficList->pageRows());
    std::printf("traffic_list_by_pages %s\n", trafficList->showsPages() ? "yes" : "no");
    if (inspecting)
        std::printf("inspector_chart %s\n", chartOf.isEmpty() ? "none" : chartOf.constData());
    paints.report(elapsed);
    app.report(elapsed);
    return 0;
}
