// tavik-startup: the time from launching the tool to its window drawn on the
// screen, and the memory it holds once idle. The window is built as the tool
// builds it, on a folder of its own with settings that open no port.
//   tavik-startup <folder> <launched-ns> [idle-seconds]
// <launched-ns>: the wall clock (CLOCK_REALTIME, nanoseconds) just before the
// launch, from the caller (scripts/startup.sh): loading the program and its
// libraries count. Prints "shown_ms", then after the idle time (default 5 s)
// "idle_rss_kb" and "peak_rss_kb".

#include "ProcessFigures.h"
#include "controls/Messenger.h"
#include "shell/SysInfo.h"
#include "shell/frmMain.h"
#include "state/ModSniffer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>

using namespace tavik;
using tavik::tools::statusKb;

namespace {

qint64 wallNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Notes when the window's first expose has been handled: by then its first
// frame has been painted and handed to the screen.
class FirstFrameApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool expose = event->type() == QEvent::Expose && receiver == watched;
        const bool r = QApplication::notify(receiver, event);
        if (expose && shownNs == 0 && watched->isExposed())
            shownNs = wallNs();
        return r;
    }
    QWindow *watched = nullptr;
    qint64 shownNs = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tavik-startup <folder> <launched-ns> [idle-seconds]\n");
        return 2;
    }
    const qint64 launchedNs = QByteArray(argv[2]).toLongLong();
    const double idleSeconds = argc > 3 ? QByteArray(argv[3]).toDouble() : 5.0;
    FirstFrameApplication app(argc, argv);
    ConfigureApplication();

    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QFile ini(QDir(folder).filePath(QStringLiteral("app.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    ini.write("\"/dev/ttyS0\",N,OFF\r\n");
    ini.close();

    ModSniffer state;
    Messenger messenger;
    RegistryReader registry;
    ProgramLauncher launcher;
    ShellEnvironment env;
    env.folder = folder;
    env.messenger = &messenger;
    env.registry = &registry;
    env.launcher = &launcher;
    frmMain window(state, env);
    window.winId(); // the native window, so its expose can be watched
    app.watched = window.windowHandle();
    window.show();

    QTimer::singleShot(int(idleSeconds * 1000), &app, &QCoreApplication::quit);
    QApplication::exec();
    if (app.shownNs == 0) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    std::printf("shown_ms %.1f\n", double(app.shownNs - launchedNs) / 1e6);
    std::printf("idle_rss_kb %ld\n", statusKb("VmRSS:"));
    std::printf("peak_rss_kb %ld\n", statusKb("VmHWM:"));
    return 0;
}
