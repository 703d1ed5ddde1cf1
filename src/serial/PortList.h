#pragma once

#include "common/PortIdentity.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavik {

struct PortEntry
{
    int number = 0;      // 1 to 16
    QString device;      // what the serial layer opens
    QString description; // the product, as the system names it
    QString manufacturer;
    QString serialNumber;
    quint16 vendorId = 0; // 0: not known (not a USB device)
    quint16 productId = 0;

    bool operator==(const PortEntry &) const = default;
};

// The open port for the status line: "Port 2: /dev/ttyUSB0, FT232R, serial A1",
// or the device alone when it was opened by its name.
QString ConnectedPortText(std::optional<int> number, const PortEntry &entry);

PortIdentity identityOf(const PortEntry &entry);
// The identity of a device opened by its path: the listed port of that path,
// else the path alone (a link, a pseudo-terminal).
PortIdentity identityOfDevice(const QString &device, const QList<PortEntry> &ports);

// True when `entry` is the adapter `meant`: the same serial number where the
// adapter has one, else the same vendor and product IDs on the same path,
// else the same path.
bool sameAdapter(const PortIdentity &meant, const PortEntry &entry);

// Where the adapter `meant` is now: its device among `ports`, or, for a
// device the system does not list (a link, a pseudo-terminal), its path when
// `exists` says it is there again. Nothing while it is away.
std::optional<QString> findAdapter(const PortIdentity &meant, const QList<PortEntry> &ports,
                                   const std::function<bool(const QString &)> &exists);

// The device behind port `number`, or why it must not be opened: there is no
// such port, or the port now stands for another adapter than `meant`.
struct PortChoice
{
    QString device; // empty when the port must not be opened
    bool noSuchPort = false;
    QString problem; // for the technician, when another adapter has the number now
};
PortChoice choosePort(int number, const QList<PortEntry> &ports, const std::optional<PortIdentity> &meant);

// "/dev/ttyUSB0, serial number A9X1", for messages.
QString describeAdapter(const PortIdentity &identity);
// The tooltip of a port box entry: device, manufacturer, product, serial number.
QString portToolTip(const PortEntry &entry);

// Port numbers 1 to 16. On Windows port n is COMn. Elsewhere the serial
// devices the system reports are numbered in this order: USB adapters
// (ttyUSB*, then ttyACM*), then the rest, each group in natural number order.
// Lists the system's ports each time (about 15 ms): the port watcher keeps
// the list the window shows.
QList<PortEntry> availablePorts();

// Orders device names by the rule above; exposed for tests.
QList<PortEntry> numberPorts(QList<PortEntry> devices);

// Whether a device the system does not list (a link, a pseudo-terminal) is
// there. On Windows a port name cannot be looked at without opening it: the
// open decides.
bool deviceExists(const QString &device);

// When `path` is a symbolic link: the time it was last made or changed (ns);
// nothing for anything else, and where links have no such time.
std::optional<qint64> linkChangeStamp(const QString &path);

// A port box text that names a device rather than a number.
bool looksLikeDevicePath(const QString &text);

} // namespace tavik
