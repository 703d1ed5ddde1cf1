// tavik-repeater-sim: a simulated radio repeater on a pseudo-terminal or a serial port.

#include "common/Version.h"
#include "sim/RepeaterModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

using namespace tavik::sim;

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The line to the tool: the master side of a pseudo-terminal, or a serial port.
class Link : public QObject
{
public:
    // Called from the event loop with the bytes just read, in whatever chunks the line delivers.
    // It may stay empty: both readers test it before the call, and the bytes are then dropped.
    std::function<void(const QByteArray &)> onReceived;

    ~Link() override
    {
#ifdef Q_OS_UNIX
        // Each descriptor starts at -1 and is filled by openpty, so an opening that failed
        // halfway, or a serial port run, closes only what exists.
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
        // The name is stored only once the link has been made, so a run that could not create its
        // link has nothing to remove here.
        if (!m_symlink.isEmpty())
            QFile::remove(m_symlink);
#endif
    }

    bool openPty(const QString &symlink, QString *path)
    {
#ifdef Q_OS_UNIX
        char name[256] = {};
        // Both ends come back open. Any later failure in this method simply returns, and the
        // destructor closes them.
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return false;
        // Raw line: no echo, no CR/LF translation, bytes pass unchanged.
        termios t{};
        // The present settings are read first because cfmakeraw and the speed calls change only
        // some fields of the structure; nothing takes effect until tcsetattr. A pseudo-terminal
        // does not slow bytes down to its speed, so the pacing is left to the pump in main.
        tcgetattr(m_slave, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, B57600);
        cfsetospeed(&t, B57600);
        tcsetattr(m_slave, TCSANOW, &t);
        // Without O_NONBLOCK a write to a tool that has stopped reading would block the whole
        // event loop, commands and timers included. The flags are read first so that the others
        // are kept.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // Holding our own slave descriptor keeps the line up while the tool
        // closes and opens it again.
        *path = QString::fromLocal8Bit(name);
        if (!symlink.isEmpty()) {
            // QFile::link does not overwrite, so a link left at this path by an earlier run has to
            // go first or the call would fail.
            QFile::remove(symlink);
            if (!QFile::link(*path, symlink)) {
                err() << "cannot create the link " << symlink << Qt::endl;
                return false;
            }
            m_symlink = symlink;
        }
        m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, [this] {
            char buf[4096];
            // One read per activation is enough: if more than 4096 bytes are waiting, the notifier
            // fires again. Zero and errors are passed over.
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0 && onReceived)
                onReceived(QByteArray(buf, n));
        });
        return true;
#else
        Q_UNUSED(symlink);
        Q_UNUSED(path);
        err() << "pseudo-terminals need a POSIX system; use --device" << Qt::endl;
        return false;
#endif
    }

    bool openDevice(const QString &device)
    {
        // The settings are made before open(), which applies them to the device. The port is a
        // child of this object and is deleted with it.
        m_port = new QSerialPort(device, this);
        m_port->setBaudRate(57600);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        if (!m_port->open(QIODevice::ReadWrite)) {
            err() << "cannot open " << device << ": " << m_port->errorString() << Qt::endl;
            return false;
        }
        connect(m_port, &QSerialPort::readyRead, this, [this] {
            if (onReceived)
                onReceived(m_port->readAll());
        });
        return true;
    }

    // Writes what the line takes now; returns the number of bytes taken.
    qint64 write(const QByteArray &bytes)
    {
        // QSerialPort takes the bytes into its own buffer and sends them from the event loop, so
        // taken does not yet mean sent. A null m_port selects the pseudo-terminal.
        if (m_port)
            return m_port->write(bytes);
#ifdef Q_OS_UNIX
        const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
        // A full line is no error: it counts as 0 bytes taken, and the caller tries again on its
        // next tick. -1 is kept for a line that cannot be used any more.
        if (n < 0)
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
        return n;
#else
        return -1;
#endif
    }

    // Bytes queued in the serial layer and not yet on the wire.
    qint64 queued() const
    {
        return m_port ? m_port->bytesToWrite() : 0;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_symlink;
    QSocketNotifier *m_readNotifier = nullptr;
    QSerialPort *m_port = nullptr;
};

// Set by the signal handlers and the duration timer, read by the pump. A handler may interrupt any
// code, so it only sets this flag and leaves quitting to the event loop.
volatile std::sig_atomic_t stopRequested = 0;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavik-repeater-sim"));
    QCoreApplication::setApplicationVersion(QLatin1String(tavik::AppVersion::Text));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Simulated radio repeater: emits sniffer lines for an installation of wireless sensors at 57600 baud and "
        "obeys the tool's command frames. Without --device it opens a pseudo-terminal and prints its path."));
    cli.addHelpOption();
    cli.addVersionOption();
    const QCommandLineOption linkOpt(QStringLiteral("link"),
                                     QStringLiteral("Also reach the pseudo-terminal at <path> (a symlink)."),
                                     QStringLiteral("path"));
    const QCommandLineOption deviceOpt(QStringLiteral("device"),
                                       QStringLiteral("Use the serial port <device> instead of a pseudo-terminal."),
                                       QStringLiteral("device"));
    const QCommandLineOption installOpt(QStringLiteral("installation"),
                                        QStringLiteral("Read the sensors from <file> (see the README)."),
                                        QStringLiteral("file"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"),
                                     QStringLiteral("Seed of the random traffic, for reproducible runs."),
                                     QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption floodOpt(
        QStringLiteral("flood"), QStringLiteral("Send sniffer lines as fast as the line takes them, without pacing."));
    const QCommandLineOption chunkOpt(QStringLiteral("write-every"),
                                      QStringLiteral("Hand paced output to the line every <ms> milliseconds (default "
                                                     "5; a USB adapter delivers about every 16)."),
                                      QStringLiteral("ms"), QStringLiteral("5"));
    const QCommandLineOption perLineOpt(QStringLiteral("per-line"),
                                        QStringLiteral("Hand paced output to the line one whole line a write, as a USB "
                                                       "adapter hands a line over (instead of --write-every chunks)."));
    const QCommandLineOption rateOpt(QStringLiteral("baud"),
                                     QStringLiteral("Pace the output to <baud> (default 57600; 10 bits a byte)."),
                                     QStringLiteral("baud"), QStringLiteral("57600"));
    const QCommandLineOption fullOpt(QStringLiteral("full-rate"),
                                     QStringLiteral("Keep the line busy at the pacing rate (soak runs)."));
    const QCommandLineOption countOpt(
        QStringLiteral("count"), QStringLiteral("Stop sending after <n> lines; the line stays open until the end."),
        QStringLiteral("n"));
    const QCommandLineOption sendForOpt(
        QStringLiteral("send-for"), QStringLiteral("Stop sending after <seconds>; the line stays open until the end."),
        QStringLiteral("seconds"));
    const QCommandLineOption durationOpt(QStringLiteral("duration"), QStringLiteral("Stop after <seconds>."),
                                         QStringLiteral("seconds"));
    const QCommandLineOption recordOpt(QStringLiteral("record"), QStringLiteral("Append every line sent to <file>."),
                                       QStringLiteral("file"));
    const QCommandLineOption quietOpt(QStringLiteral("sniffer-off"),
                                      QStringLiteral("Start with sniffer mode off, as after a power-up."));
    const QCommandLineOption speedOpt(
        QStringLiteral("speed"),
        QStringLiteral("Run the installation's clock <factor> times faster (sensors report more often)."),
        QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption waitOpt(QStringLiteral("wait-for-command"),
                                     QStringLiteral("Send nothing until the first command frame arrives."));
    const QCommandLineOption walkOpt(
        QStringLiteral("walk-test"),
        QStringLiteral("Walk test: trip each learned sensor's alarm in turn, one every <seconds> (default 4), from "
                       "the first command frame the tool sends (or 15 s after the start): some weakly, some twice, "
                       "one tamper and one device nobody learned."),
        QStringLiteral("seconds"));
    for (const auto *o :
         {&linkOpt, &deviceOpt, &installOpt, &seedOpt, &floodOpt, &chunkOpt, &perLineOpt, &rateOpt, &fullOpt, &countOpt,
          &sendForOpt, &durationOpt, &recordOpt, &quietOpt, &speedOpt, &waitOpt, &walkOpt})
        cli.addOption(*o);
    // "--walk-test" may go without its seconds.
    QStringList arguments = app.arguments();
    // The parser demands a value for this option, so a bare "--walk-test", last or followed by
    // another option, gets a "4" inserted behind it. "--walk-test 2" and "--walk-test=2" pass
    // unchanged. The size is read anew each round because the list can grow.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--walk-test") &&
            (i + 1 == arguments.size() || arguments.at(i + 1).startsWith(QLatin1Char('-'))))
            arguments.insert(i + 1, QStringLiteral("4"));
    }
    // Ends the program itself for --help, --version or an unknown option, which is why no file or
    // line is opened before it.
    cli.process(arguments);

    QList<SimSensor> sensors = defaultInstallation();
    if (cli.isSet(installOpt)) {
        QFile file(cli.value(installOpt));
        if (!file.open(QIODevice::ReadOnly)) {
            err() << "cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 2;
        }
        QString error;
        const auto read = readInstallation(file, &error);
        if (!read) {
            err() << file.fileName() << ": " << error << Qt::endl;
            return 2;
        }
        // The file replaces the built-in installation as a whole; the two are not merged.
        sensors = *read;
    }

    RepeaterModel model(sensors, cli.value(seedOpt).toUInt());
    model.snifferOn = !cli.isSet(quietOpt);
    const bool flood = cli.isSet(floodOpt);
    const bool fullRate = cli.isSet(fullOpt);
    const bool perLine = cli.isSet(perLineOpt);
    // A byte takes 10 bits on the wire with its start and stop bit, so 57600 baud gives 5.76 bytes
    // per millisecond.
    const double bytesPerMs = cli.value(rateOpt).toDouble() / 10.0 / 1000.0;
    // -1 means no limit. A count of 0 is a real limit and is reached before the first line.
    const qint64 maxLines = cli.isSet(countOpt) ? cli.value(countOpt).toLongLong() : -1;
    bool waiting = cli.isSet(waitOpt);
    const double speed = std::max(0.01, cli.value(speedOpt).toDouble());

    QFile record;
    if (cli.isSet(recordOpt)) {
        record.setFileName(cli.value(recordOpt));
        if (!record.open(QIODevice::WriteOnly | QIODevice::Append)) {
            err() << "cannot write " << record.fileName() << Qt::endl;
            return 2;
        }
    }

    Link link;
    if (cli.isSet(deviceOpt)) {
        if (!link.openDevice(cli.value(deviceOpt)))
            return 1;
        std::printf("%s\n", qPrintable(cli.value(deviceOpt)));
    } else {
        QString path;
        if (!link.openPty(cli.value(linkOpt), &path)) {
            err() << "cannot open a pseudo-terminal" << Qt::endl;
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    // Standard output is buffered when it goes to a pipe, so without the flush a script waiting
    // for the path would not see it while the simulator runs.
    std::fflush(stdout);

    QList<QByteArray> queue; // replies first, then radio lines
    QByteArray partial;      // the rest of a line the line did not take at once
    qint64 linesSent = 0;
    double budget = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastMs = 0;

    // The walk test waits for the tool: its first command frame, or 15 s.
    const int walkIntervalMs = cli.isSet(walkOpt) ? int(std::max(0.2, cli.value(walkOpt).toDouble()) * 1000) : 0;
    bool walkPending = walkIntervalMs > 0;
    // Runs once, whichever comes first of received bytes and the 15 s in the pump. Start and
    // interval are both scaled to the model's clock, so --speed leaves the real spacing alone: 4 s
    // at factor 10 is 40000 model ms, which again pass in 4 s.
    auto startWalk = [&] {
        if (!walkPending)
            return;
        walkPending = false;
        model.startWalkTest(qint64(double(clock.elapsed()) * speed), int(walkIntervalMs * speed));
    };

    // Any received bytes end the wait and start the walk test, before the model has looked at
    // them.
    link.onReceived = [&](const QByteArray &bytes) {
        startWalk();
        waiting = false;
        model.receive(bytes);
        for (const QString &d : model.takeDiagnostics())
            err() << "frame: " << d << Qt::endl;
        // Answers go ahead of the radio traffic.
        const QList<QByteArray> replies = model.takeReplies();
        // Prepending from the last to the first keeps the order: replies A and B end up as A, B,
        // then the radio lines. A line already begun sits in partial, outside the queue, so a
        // reply cannot split it.
        for (qsizetype i = replies.size() - 1; i >= 0; --i)
            queue.prepend(replies.at(i));
    };

    const qint64 sendForMs = cli.isSet(sendForOpt) ? qint64(cli.value(sendForOpt).toDouble() * 1000) : -1;
    // Stops new radio traffic and the taking of lines from the queue, replies included. What is
    // left in partial is still written to its end.
    auto finished = [&] {
        return (maxLines >= 0 && linesSent >= maxLines) || (sendForMs >= 0 && clock.elapsed() >= sendForMs);
    };

    QTimer pump;
    // An interval of 0 fires whenever the event loop has nothing else to do. Whole lines are
    // checked every millisecond so that each leaves soon after the pace allows it.
    pump.setInterval(flood ? 0 : perLine ? 1 : std::max(1, cli.value(chunkOpt).toInt()));
    QObject::connect(&pump, &QTimer::timeout, &app, [&] {
        // After --count lines the line stays open, so the far end can read it all.
        if (stopRequested)
            app.quit();
        const qint64 now = clock.elapsed();
        if (walkPending && now >= 15000)
            startWalk();
        if (!waiting && !finished()) {
            if (flood || fullRate) {
                // Tops the queue up to 64 lines a tick, so the loop below comes to an end and
                // incoming commands get their turn. With sniffer and survey both off nothing is
                // made.
                while (queue.size() < 64 && (model.snifferOn || model.surveyOn))
                    queue << model.nextPacketNow();
            } else {
                queue << model.advance(qint64(double(now) * speed));
            }
        }
        if (!flood) {
            // Bytes earned since the last tick, fractions kept: 5 ms at 57600 baud add 28.8. The
            // cap of 512, about 89 ms of line time, stops a long pause from being followed by a
            // large burst.
            budget = std::min(budget + double(now - lastMs) * bytesPerMs, 512.0);
            lastMs = now;
        }
        // Keep the line fed, never faster than the pacing allows.
        for (;;) {
            if (partial.isEmpty()) {
                if (queue.isEmpty() || finished())
                    break;
                partial = queue.takeFirst();
                if (record.isOpen()) {
                    record.write(partial);
                    record.flush(); // whole lines on disk even if we are killed
                }
                // Counted and recorded when taken from the queue, before the line has accepted it,
                // so a line written in several pieces counts once.
                ++linesSent;
            }
            qint64 allowed = partial.size();
            if (!flood)
                allowed = std::min<qint64>(allowed, qint64(budget));
            // A line at a time: the whole line once the pace allows it, in one write.
            if (perLine && allowed < partial.size())
                break;
            if (allowed <= 0)
                break;
            const qint64 n = link.write(partial.left(allowed));
            if (n < 0) {
                err() << "the line went away" << Qt::endl;
                app.exit(1);
                return;
            }
            if (n == 0)
                break;
            // The line may take less than it was offered; the rest stays at the front for the next
            // round or tick.
            partial.remove(0, n);
            if (!flood)
                budget -= double(n);
        }
        // A tool that does not read must not make the queue grow without end.
        if (queue.size() > 4096)
            queue.remove(0, queue.size() - 4096);
    });
    pump.start();

    // Goes through the same flag as the signals, so the run ends on the pump's next tick and still
    // reaches the summary below.
    if (cli.isSet(durationOpt))
        QTimer::singleShot(int(cli.value(durationOpt).toDouble() * 1000), &app, [&] { stopRequested = 1; });
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });

    // 0 after a requested stop, 1 when the pump found the line gone.
    const int rc = QCoreApplication::exec();
    if (record.isOpen())
        record.flush();
    err() << "sent " << linesSent << " lines" << Qt::endl;
    return rc;
}
