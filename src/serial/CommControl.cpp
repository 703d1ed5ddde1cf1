#include "serial/CommControl.h"

#include "serial/PortList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <QDirIterator>
#include <linux/serial.h>
#endif

namespace tavik {

QString DescribeOpenFailure(const OpenFailure &f)
{
    const QString device = QDir::toNativeSeparators(f.device);
    switch (f.kind) {
    case OpenFailure::None: return QString();
    case OpenFailure::NoSuchPort:
        return QStringLiteral(
                   "There is no port %1 on this computer. Plug in the adapter, or pick a port from the list.")
            .arg(f.port);
    case OpenFailure::Missing:
        return QStringLiteral("The serial device %1 does not exist: the adapter is unplugged, or the name is wrong.")
            .arg(device);
    case OpenFailure::PermissionDenied:
        return QStringLiteral("Permission denied for %1: add the user to the dialout group "
                              "(sudo usermod -aG dialout $USER), then log out and in again.")
            .arg(device);
    case OpenFailure::InUse:
        return QStringLiteral(
                   "The serial device %1 is in use by another program. Close that program, then connect again.")
            .arg(device);
    case OpenFailure::OtherProgramsTerminal:
        return QStringLiteral("%1 is the terminal of another program (%2): the tool does not take it over. Pick "
                              "the repeater's port.")
            .arg(device, f.detail);
    case OpenFailure::Other: break;
    }
    return QStringLiteral("The serial device %1 cannot be opened: %2").arg(device, f.detail);
}

std::optional<QString> OtherProgramsTerminal(const QString &device)
{
#ifdef Q_OS_LINUX
    const QString path = QFileInfo(device).canonicalFilePath();
    static const QString pts = QStringLiteral("/dev/pts/");
    bool isNumber = false;
    const int index = path.startsWith(pts) ? path.mid(pts.size()).toInt(&isNumber) : -1;
    if (!isNumber)
        return std::nullopt;
    const QByteArray indexLine = "tty-index:\t" + QByteArray::number(index) + '\n';
    const QString self = QString::number(::getpid());
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString pid = QFileInfo(processes.next()).fileName();
        if (pid == self || pid.toInt() <= 0)
            continue;
        bool slave = false, master = false;
        QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(pid), QDir::System | QDir::NoDotAndDotDot);
        while (fds.hasNext()) {
            const QString fd = fds.next();
            const QString target = QFile::symLinkTarget(fd);
            if (target == path) {
                slave = true;
            } else if (target == QLatin1String("/dev/ptmx") || target == QLatin1String("/dev/pts/ptmx")) {
                QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid, QFileInfo(fd).fileName()));
                if (info.open(QIODevice::ReadOnly) && info.readAll().contains(indexLine))
                    master = true;
            }
        }
        if (slave && !master) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            const QString name =
                comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
            return name.isEmpty() ? QStringLiteral("PID %1").arg(pid) : QStringLiteral("PID %1, %2").arg(pid, name);
        }
    }
#else
    Q_UNUSED(device);
#endif
    return std::nullopt;
}

std::optional<LineErrorCounts> readDriverLineErrors(qintptr handle)
{
#ifdef Q_OS_LINUX
    serial_icounter_struct counts = {};
    if (handle < 0 || ::ioctl(int(handle), TIOCGICOUNT, &counts) != 0)
        return std::nullopt;
    return LineErrorCounts{quint64(unsigned(counts.overrun)), quint64(unsigned(counts.buf_overrun))};
#else
    Q_UNUSED(handle);
    return std::nullopt;
#endif
}

CommControl::CommControl(QObject *parent)
    : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &CommControl::port_readyRead);
    connect(&m_port, &QSerialPort::bytesWritten, this, &CommControl::port_bytesWritten);
    connect(&m_port, &QSerialPort::errorOccurred, this, &CommControl::port_errorOccurred);
    m_drainTimer.setObjectName(QStringLiteral("receiveBatch"));
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, this, &CommControl::drain);
}

CommControl::~CommControl()
{
    if (m_port.isOpen())
        m_port.close();
}

bool CommControl::setCommPort(int n)
{
    if (PortOpen() || n < 1)
        return false;
    m_commPort = n;
    m_device.clear();
    return true;
}

bool CommControl::setDevice(const QString &device)
{
    if (PortOpen() || device.trimmed().isEmpty())
        return false;
    m_device = device.trimmed();
    return true;
}

std::optional<SerialSettings> ParseSerialSettings(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    SerialSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return std::nullopt;
    const QString parity = parts[1].trimmed().toUpper();
    if (parity == QLatin1String("N"))
        s.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("E"))
        s.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O"))
        s.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("M"))
        s.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S"))
        s.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;
    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 5 || data > 8)
        return std::nullopt;
    s.dataBits = QSerialPort::DataBits(data);
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

bool CommControl::setSettings(const QString &settings)
{
    const std::optional<SerialSettings> parsed = ParseSerialSettings(settings);
    if (!parsed)
        return false;
    m_settings = settings;
    m_line = *parsed;
    if (m_port.isOpen()) {
        m_port.setBaudRate(m_line.baud);
        m_port.setDataBits(m_line.dataBits);
    }
    return true;
}

bool CommControl::setHandshaking(int mode)
{
    if (mode < 0 || mode > 3)
        return false;
    m_handshaking = mode;
    return true;
}

QString CommControl::deviceForPort(int n)
{
    return choosePort(n, availablePorts(), std::nullopt).device;
}

bool CommControl::setPortOpen(bool open)
{
    if (!open) {
        shut();
        return true;
    }
    if (m_port.isOpen())
        return false;
    const QString device = m_device.isEmpty() ? deviceForPort(m_commPort) : m_device;
    m_failure = OpenFailure();
    if (device.isEmpty()) {
        m_failure.kind = OpenFailure::NoSuchPort;
        m_failure.port = m_commPort;
        return false;
    }
    // Opening sets the line raw: another program's terminal would lose its echo and editing.
    if (const std::optional<QString> holder = OtherProgramsTerminal(device)) {
        m_failure.kind = OpenFailure::OtherProgramsTerminal;
        m_failure.device = device;
        m_failure.detail = *holder;
        return false;
    }
    m_port.setPortName(device);

    m_port.setBaudRate(m_line.baud);
    m_port.setParity(m_line.parity);
    m_port.setDataBits(m_line.dataBits);
    m_port.setStopBits(m_line.stopBits);
    m_port.setFlowControl(m_handshaking == 2   ? QSerialPort::HardwareControl
                          : m_handshaking == 1 ? QSerialPort::SoftwareControl
                                               : QSerialPort::NoFlowControl);
    m_input.clear();
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_failure.device = device;
        m_failure.detail = m_port.errorString();
        switch (m_port.error()) {
        case QSerialPort::DeviceNotFoundError: m_failure.kind = OpenFailure::Missing; break;
        case QSerialPort::PermissionError: m_failure.kind = OpenFailure::InUse;
#ifdef Q_OS_UNIX
            // The same error stands for a lock or a busy device; the rights tell them apart.
            if (QFileInfo::exists(device) && ::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 &&
                errno == EACCES)
                m_failure.kind = OpenFailure::PermissionDenied;
#endif
            break;
        default:
            m_failure.kind = QFileInfo::exists(device) || !device.contains(QLatin1Char('/')) ? OpenFailure::Other
                                                                                             : OpenFailure::Missing;
            break;
        }
        return false;
    }
    m_openedDevice = device;
    m_lineErrors = m_lineErrorReader ? m_lineErrorReader(m_port.handle()) : std::nullopt;
    // Bytes that sat in the system's buffer from before the open belong to no one.
    m_port.clear(QSerialPort::Input);
    m_busy = false;
    m_lastDrain.invalidate();
    armBatching();
    return true;
}

bool CommControl::PortOpen() const
{
    return m_port.isOpen();
}

qint64 CommControl::OutBufferCount() const
{
    return m_port.isOpen() ? m_port.bytesToWrite() : 0;
}

qint64 CommControl::InBufferCount() const
{
    return m_input.size() + (m_port.isOpen() ? m_port.bytesAvailable() : 0);
}

QByteArray CommControl::Input()
{
    // Anything the port got since the last readyRead is taken too.
    if (m_port.isOpen() && m_port.bytesAvailable() > 0)
        m_input.append(m_port.readAll());
    return std::exchange(m_input, QByteArray());
}

bool CommControl::Output(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return false;
    return m_port.write(bytes) == bytes.size();
}

void CommControl::raise(int event)
{
    m_commEvent = event;
    Q_EMIT OnComm();
}

// Closes the port and forgets what it held, batching included.
void CommControl::shut()
{
    m_drainTimer.stop();
    m_asleep = nullptr;
    if (m_port.isOpen())
        m_port.close();
    m_port.setReadBufferSize(0);
    m_input.clear();
}

void CommControl::setReceiveBatching(int ms)
{
    m_batchMs = qMax(0, ms);
    if (!batching()) {
        m_drainTimer.stop();
        listen();
        m_port.setReadBufferSize(0);
        if (m_port.isOpen() && m_port.bytesAvailable() > 0)
            take(m_port.readAll());
        return;
    }
    armBatching();
}

bool CommControl::batching() const
{
#ifdef Q_OS_UNIX
    return m_batchMs > 0;
#else
    return false;
#endif
}

// Waiting for a burst: the port buffers one byte and then stops reading, so the
// rest stays with the system (which holds kilobytes) until the drain. Nothing
// wakes the control for each small chunk the line hands over.
void CommControl::armBatching()
{
    if (batching() && m_port.isOpen())
        m_port.setReadBufferSize(1);
}

void CommControl::drainNow()
{
    if (!m_port.isOpen())
        return;
    m_drainTimer.stop();
    if (batching()) {
        drain();
    } else if (m_port.bytesAvailable() > 0 || m_port.waitForReadyRead(0)) {
        take(m_port.readAll());
    }
}

void CommControl::drain()
{
    if (!m_port.isOpen())
        return;
    listen();
    m_draining = true;
    m_port.setReadBufferSize(0);
    QByteArray got = m_port.readAll();
    while (got.size() < BatchLimit && m_port.isOpen() && m_port.waitForReadyRead(0)) {
        got.append(m_port.readAll());
        if (!systemHoldsMore())
            break;
    }
    m_draining = false;
    if (!m_port.isOpen())
        return; // the device went away while we read; deviceLost has told
    // An empty poll reports a timeout; that is no error of the line.
    if (m_port.error() == QSerialPort::TimeoutError)
        m_port.clearError();
    armBatching();
    if (got.isEmpty()) {
        // The line has fallen quiet: the first byte of the next burst wakes us.
        m_busy = false;
        return;
    }
    // A line that brings, for the time since the last read that got something,
    // more than a busy batch in a batching time is read as soon as it brings
    // something, so the system's buffer never fills while we wait.
    const qint64 since = m_lastDrain.isValid() ? qMax<qint64>(1, m_lastDrain.restart()) : m_batchMs;
    if (!m_lastDrain.isValid())
        m_lastDrain.start();
    m_busy = qint64(got.size()) * m_batchMs >= qint64(BusyBatch) * since;
    if (!m_busy) {
        // Steady traffic: the next batch is read a batching time from now,
        // and nothing wakes us for its first byte in between. One read that
        // finds nothing ends it when the line falls quiet.
        m_drainTimer.start(m_batchMs);
        stopListening();
    }
    take(got);
}

// Whether the system still holds bytes of the line after a read. A read takes
// what is waiting, so one more look would find nothing and report a timeout;
// this asks without one. Unknown: one more look is taken.
bool CommControl::systemHoldsMore() const
{
#ifdef Q_OS_UNIX
    int waiting = 0;
    return ::ioctl(int(m_port.handle()), FIONREAD, &waiting) != 0 || waiting > 0;
#else
    return true;
#endif
}

// The port's own watch on the line (a read notifier it keeps as its child) is
// put to sleep while a batch is awaited on the timer alone. A port that keeps
// no such watch is left as it is: its first byte wakes us, as it always did.
void CommControl::stopListening()
{
    const auto notifiers = m_port.findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly);
    for (QSocketNotifier *n : notifiers) {
        if (n->type() == QSocketNotifier::Read && n->isEnabled() && n->socket() == m_port.handle()) {
            n->setEnabled(false);
            m_asleep = n;
            return;
        }
    }
}

void CommControl::listen()
{
    if (m_asleep && m_port.isOpen())
        m_asleep->setEnabled(true);
    m_asleep = nullptr;
}

// The first byte of a burst is in: the port, which holds one byte while a
// batch is awaited, is told now that it is full and stops listening, rather
// than in one more pass of the event loop (a wake-up for every batch). One
// look that does not wait: it finds the port full, or nothing more yet.
void CommControl::holdFirstByte()
{
    if (!m_port.isOpen())
        return;
    m_draining = true;
    m_port.waitForReadyRead(0);
    m_draining = false;
    if (m_port.isOpen() && m_port.error() == QSerialPort::TimeoutError)
        m_port.clearError();
}

void CommControl::port_readyRead()
{
    if (m_draining)
        return; // the drain takes it
    if (batching()) {
        // The first byte of a burst: take the burst in a moment, in one piece.
        // After a quiet spell the moment is short, long enough for one line:
        // a lone line is shown at once, steady traffic is gathered.
        if (!m_drainTimer.isActive()) {
            const bool quiet = !m_lastDrain.isValid() || m_lastDrain.elapsed() >= 2 * m_batchMs;
            m_drainTimer.start(m_busy ? 0 : quiet ? qMin(m_batchMs, FirstBurstMs) : m_batchMs);
        }
        holdFirstByte();
        return;
    }
    take(m_port.readAll());
}

void CommControl::checkLineErrors()
{
    if (!m_lineErrors || !m_port.isOpen())
        return;
    const std::optional<LineErrorCounts> now = m_lineErrorReader(m_port.handle());
    if (!now)
        return;
    const bool lost = now->overrun > m_lineErrors->overrun || now->bufferOverrun > m_lineErrors->bufferOverrun;
    m_lineErrors = now;
    if (lost)
        raise(ErRxOver);
}

void CommControl::take(const QByteArray &bytes)
{
    checkLineErrors();
    m_input.append(bytes);
    if (m_input.size() > m_inputLimit) {
        // Keep the newest bytes; the reader hears of the loss.
        m_input.remove(0, m_input.size() - m_inputLimit);
        raise(ErRxFull);
    }
    raise(EvReceive);
}

void CommControl::port_bytesWritten(qint64)
{
    Q_EMIT outputWritten();
    if (m_sThreshold > 0 && m_port.bytesToWrite() == 0)
        raise(EvSend);
}

void CommControl::port_errorOccurred(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError: return;
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::PermissionError:
        if (m_port.isOpen()) {
            // A vanished device reports errors in a loop until the port is closed.
            const QString reason = m_port.errorString();
            shut();
            Q_EMIT deviceLost(reason);
        }
        return;
    default: return;
    }
}

} // namespace tavik
