#pragma once

#include <QList>
#include <QString>

namespace tavik {

struct PortEntry
{
    int number = 0;      // 1 to 16
    QString device;      // what the serial layer opens
    QString description; // for the tooltip
};

// Port numbers 1 to 16. On Windows port n is COMn. Elsewhere the serial
// devices the system reports are numbered in this order: USB adapters
// (ttyUSB*, then ttyACM*), then the rest, each group in natural number order.
QList<PortEntry> availablePorts();

// Orders device names by the rule above; exposed for tests.
QList<PortEntry> numberPorts(QList<PortEntry> devices);

// True when the device of port n exists; nothing is opened.
bool PortExists(int n);

// A port box text that names a device rather than a number.
bool looksLikeDevicePath(const QString &text);

} // namespace tavik
