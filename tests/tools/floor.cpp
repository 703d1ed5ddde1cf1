// The least a Qt program pays to show a repeater line: it reads the port on
// a timer (no notifier, so the line never wakes it), cuts the lines as the tool
// does and, by the mode, shows them in a window of the main window's size. What
// the tool costs above this is what its own work costs. Used by scripts/soak.sh.
// Usage: tavik-floor <device> <seconds> <window|label|plain|list> [interval-ms]
//   window: the window shown, the lines counted but not shown;
//   label:  the count of lines shown in a label, so the window is updated as
//           often as the list's would be, with next to nothing to draw;
//   plain:  the lines appended to a read-only QPlainTextEdit;
//   list:   the lines appended to the traffic list's own view, as the tool does.
// Prints seconds, lines, cpu_ms_per_1000_lines (the scheduler's nanoseconds of
// every thread, from the first line two seconds after the start frame to the
// end: SOAK_SETTLE_MS sets another span) like tavik-soak.

#include "ProcessFigures.h"
#include "controls/TextListView.h"
#include "link/CommandFrames.h"
#include "link/LineAssembler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <termios.h>
#include <utility>

using namespace tavik;
using tools::cpuSeconds;

namespace {

int openLine(const QByteArray &device)
{
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B57600);
        cfsetospeed(&t, B57600);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: tavik-floor <device> <seconds> <window|label|plain|list> [interval-ms]\n");
        return 2;
    }
    const QByteArray mode = argv[3];
    if (mode != "window" && mode != "label" && mode != "plain" && mode != "list") {
        std::fprintf(stderr, "unknown mode %s\n", argv[3]);
        return 2;
    }
    const int fd = openLine(argv[1]);
    if (fd < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const double seconds = QByteArray(argv[2]).toDouble();
    const int interval = argc > 4 ? QByteArray(argv[4]).toInt() : 250;

    // The main window's size, and its traffic list's.
    QMainWindow window;
    window.resize(981, 725);
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    QPlainTextEdit *plain = nullptr;
    TextListView *list = nullptr;
    QLabel *label = nullptr;
    if (mode == "label") {
        label = new QLabel(central);
        label->setGeometry(8, 0, 200, 20);
    } else if (mode == "plain") {
        plain = new QPlainTextEdit(central);
        plain->setReadOnly(true);
        plain->setMaximumBlockCount(32700);
        plain->setGeometry(8, 0, 969, 532);
    } else if (mode == "list") {
        list = new TextListView(central);
        list->setGeometry(8, 0, 969, 532);
    }
    window.show();

    // The repeater starts sending at the first command frame.
    const QByteArray empty = BuildFrame({});
    if (::write(fd, empty.constData(), size_t(empty.size())) != empty.size())
        std::fprintf(stderr, "the start frame was not written\n");

    LineAssembler assembler;
    QList<QByteArray> cut;
    qint64 lines = 0;
    double cpuAtFirst = -1;
    QElapsedTimer sinceFirst;
    QElapsedTimer sinceStartFrame;
    sinceStartFrame.start();
    const qint64 settleMs = qint64(tools::settleSeconds() * 1000);
    QTimer reader;
    reader.setInterval(interval);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            assembler.append(QByteArrayView(buffer, n), cut);
        }
        QStringList batch;
        for (const QByteArray &line : std::exchange(cut, {}))
            batch << QString::fromLatin1(line.chopped(2)); // without its CR LF
        if (batch.isEmpty())
            return;
        if (cpuAtFirst < 0 && sinceStartFrame.elapsed() >= settleMs) {
            cpuAtFirst = cpuSeconds();
            sinceFirst.start();
        }
        if (cpuAtFirst >= 0)
            lines += batch.size();
        if (label)
            label->setNum(double(lines));
        else if (plain)
            plain->appendPlainText(batch.join(QLatin1Char('\n')));
        else if (list)
            list->addItems(batch);
    });
    reader.start();
    QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    ::close(fd);

    const double cpu = cpuSeconds() - qMax(0.0, cpuAtFirst);
    std::printf("mode %s\n", mode.constData());
    std::printf("seconds %.1f\n", sinceFirst.isValid() ? sinceFirst.elapsed() / 1000.0 : 0.0);
    std::printf("lines %lld\n", lines);
    std::printf("cpu_ms_per_1000_lines %.2f\n", lines > 0 ? cpu * 1e6 / double(lines) : 0.0);
    std::printf("rss_final_kb %ld\n", tools::statusKb("VmRSS:"));
    return 0;
}
