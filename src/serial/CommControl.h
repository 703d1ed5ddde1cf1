#pragma once

// The serial port control of the main window: one port, text in and out with
// one character per byte, and one event signal for everything on the link.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace tavik {

// Why a port did not open, in terms the technician can act on.
struct OpenFailure
{
    enum Kind { None, NoSuchPort, Missing, PermissionDenied, InUse, OtherProgramsTerminal, Other };
    Kind kind = None;
    int port = 0;   // the port number asked for, NoSuchPort only
    QString device; // what was opened
    QString detail; // the system's own words
};
QString DescribeOpenFailure(const OpenFailure &failure);

// A pseudo-terminal is a program's own line: its terminal when that program
// (a shell, an editor) holds it without its master side. The tool opens a
// pseudo-terminal only when every other program that holds it also holds its
// master (a simulated repeater, a test); otherwise this names the one that
// holds it ("PID 4242, bash"). Nothing for any other device, and on systems
// without /proc.
std::optional<QString> OtherProgramsTerminal(const QString &device);

// The line settings "baud,parity,data,stop", read once.
struct SerialSettings
{
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};
// Nothing when the text is not of that form (e.g. "57600,N,8,1").
std::optional<SerialSettings> ParseSerialSettings(const QString &text);

// Counters of characters the serial driver lost (Linux: TIOCGICOUNT).
struct LineErrorCounts
{
    quint64 overrun = 0;       // the UART's receive register was overwritten
    quint64 bufferOverrun = 0; // the driver's buffer was full
    bool operator==(const LineErrorCounts &) const = default;
};
using LineErrorReader = std::function<std::optional<LineErrorCounts>(qintptr handle)>;
// The driver's counters of an open port; nothing where the port has none (a
// pseudo-terminal, another system).
std::optional<LineErrorCounts> readDriverLineErrors(qintptr handle);

class CommControl : public QObject
{
    Q_OBJECT

public:
    enum Event : int {
        EvSend = 1,    // output buffer has run empty
        EvReceive = 2, // characters are waiting in Input
        ErBreak = 1001,
        ErFrame = 1004,
        ErRxOver = 1006, // characters lost before they could be read
        ErRxFull = 1008, // the receive buffer overflowed
    };

    // Bytes held for the reader before the oldest are dropped and ErRxFull is raised.
    static constexpr qsizetype DefaultInputLimit = 4 * 1024 * 1024;

    explicit CommControl(QObject *parent = nullptr);
    ~CommControl() override;

    // Port number n; refused (false) while the port is open.
    bool setCommPort(int n);
    int CommPort() const { return m_commPort; }
    // A device given by name or path instead of a number; refused while open.
    bool setDevice(const QString &device);
    QString device() const { return m_device; }

    // "baud,parity,data,stop", e.g. "57600,N,8,1"; false (and nothing changed) when it does not parse.
    bool setSettings(const QString &settings);
    QString Settings() const { return m_settings; }
    bool setHandshaking(int mode);
    int Handshaking() const { return m_handshaking; }
    void setSThreshold(int n) { m_sThreshold = n; }
    int SThreshold() const { return m_sThreshold; }

    // Opens (true) or closes (false); false when opening fails. Closing drops unsent output.
    bool setPortOpen(bool open);
    bool PortOpen() const;
    QString errorString() const { return m_port.errorString(); }
    // Why the last open failed.
    const OpenFailure &openFailure() const { return m_failure; }
    // The device of the open port (or of the last one opened).
    QString openedDevice() const { return m_openedDevice; }

    qint64 OutBufferCount() const;
    // Characters received and not yet taken by Input.
    qint64 InBufferCount() const;
    // Every character waiting, consumed by the read.
    QByteArray Input();
    // Queues the bytes unchanged; false when the port is not open.
    bool Output(const QByteArray &bytes);
    // Code of the event being delivered.
    int CommEvent() const { return m_commEvent; }

    void setInputLimit(qsizetype bytes) { m_inputLimit = bytes; }
    // Where the driver's loss counters come from; read at open and with every
    // received batch, and a growth raises ErRxOver.
    void setLineErrorReader(LineErrorReader reader) { m_lineErrorReader = std::move(reader); }

    // Receive batching: the first byte of a burst wakes the control, and what the
    // line brought in the next `ms` milliseconds is delivered with it in one
    // EvReceive. While the traffic goes on it is read every `ms` milliseconds,
    // with nothing waking the control in between, until a read finds nothing.
    // After a quiet spell of twice that time the first burst is taken after
    // FirstBurstMs, so a lone line is not held back. A line that keeps the
    // port busy is read back to back. 0 (the default) delivers every chunk as
    // the system hands it over. Takes effect on POSIX systems; elsewhere chunks
    // are always delivered as they come.
    void setReceiveBatching(int ms);
    // Takes what the port holds now, without waiting for the batch.
    void drainNow();
    int receiveBatching() const { return m_batchMs; }
    // Long enough for a repeater line of 100 characters at 57600 baud.
    static constexpr int FirstBurstMs = 25;
    // What one batch takes at most before the rest waits for the next pass.
    static constexpr qsizetype BatchLimit = 256 * 1024;
    // A line that brings this much in a batching time is busy: it is read as
    // soon as it brings something, until it calms down. Half of what a POSIX
    // terminal buffers; at 57600 baud 100 ms bring under 600 bytes.
    static constexpr qsizetype BusyBatch = 2048;

    // Maps port numbers to devices; "" when there is no such port.
    static QString deviceForPort(int n);

Q_SIGNALS:
    void OnComm();
    // Output went out to the system, whatever the send threshold.
    void outputWritten();
    // The device went away under an open port (unplugged, far end closed).
    // The port is already closed when this is emitted.
    void deviceLost(const QString &reason);

private:
    void port_readyRead();
    void port_bytesWritten(qint64 bytes);
    void port_errorOccurred(QSerialPort::SerialPortError error);
    void raise(int event);
    void take(const QByteArray &bytes);
    bool batching() const;
    void armBatching();
    void holdFirstByte();
    void stopListening();
    bool systemHoldsMore() const;
    void listen();
    void drain();
    void shut();
    void checkLineErrors();

    QSerialPort m_port;
    int m_commPort = 1;
    QString m_device;
    QString m_settings = QStringLiteral("9600,N,8,1");
    SerialSettings m_line;
    int m_handshaking = 0;
    int m_sThreshold = 0;
    int m_commEvent = 0;
    QByteArray m_input;
    qsizetype m_inputLimit = DefaultInputLimit;
    int m_batchMs = 0;
    QTimer m_drainTimer;
    bool m_draining = false;
    bool m_busy = false;
    QElapsedTimer m_lastDrain;
    // The port's read notifier while it sleeps between the batches of steady traffic.
    QPointer<QSocketNotifier> m_asleep;
    OpenFailure m_failure;
    QString m_openedDevice;
    LineErrorReader m_lineErrorReader = readDriverLineErrors;
    std::optional<LineErrorCounts> m_lineErrors;
};

} // namespace tavik
