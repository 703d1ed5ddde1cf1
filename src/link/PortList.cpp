/*
 * Lists the serial ports under the numbers 1 to 16 and answers questions about them. On Windows
 * the number comes from the COM name; elsewhere numberPorts sorts the devices and counts them. The
 * list is read anew on each call, so off Windows a number can move to another device when an
 * adapter is plugged in.
 */
#include "PortList.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

namespace tavik {

namespace {

int groupOf(const QString &name)
{
    if (name.startsWith(QLatin1String("ttyUSB")))
        return 0;
    if (name.startsWith(QLatin1String("ttyACM")))
        return 1;
    return 2;
}

// "ttyS2" before "ttyS10": the name, then its trailing number as a number.
bool naturalLess(const QString &a, const QString &b)
{
    // The lazy first group leaves all trailing digits to the second: "ttyS10" splits into "ttyS"
    // and "10". A name without digits counts as 0, and equal numbers, as in "ttyS1" and "ttyS01",
    // are settled by the full text.
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d*)$"));
    const auto ma = tail.match(a), mb = tail.match(b);
    const QString pa = ma.captured(1), pb = mb.captured(1);
    if (pa != pb)
        return pa < pb;
    const qulonglong na = ma.captured(2).toULongLong(), nb = mb.captured(2).toULongLong();
    if (na != nb)
        return na < nb;
    return a < b;
}

} // namespace

QList<PortEntry> numberPorts(QList<PortEntry> devices)
{
    auto nameOf = [](const PortEntry &e) { return QFileInfo(e.device).fileName(); };
    std::stable_sort(devices.begin(), devices.end(), [&](const PortEntry &a, const PortEntry &b) {
        const QString na = nameOf(a), nb = nameOf(b);
        if (groupOf(na) != groupOf(nb))
            return groupOf(na) < groupOf(nb);
        return naturalLess(na, nb);
    });
    QList<PortEntry> numbered;
    for (const PortEntry &e : devices) {
        // Devices past the sixteenth in sorted order are left out.
        if (numbered.size() == 16)
            break;
        PortEntry n = e;
        n.number = int(numbered.size()) + 1;
        numbered.append(n);
    }
    return numbered;
}

QList<PortEntry> availablePorts()
{
    const auto infos = QSerialPortInfo::availablePorts();
#ifdef Q_OS_WIN
    QList<PortEntry> ports;
    static const QRegularExpression com(QStringLiteral("^COM(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QSerialPortInfo &info : infos) {
        const auto m = com.match(info.portName());
        // Names that are not COM plus digits get 0, as do numbers too large for an int, and the
        // range test drops them.
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (n >= 1 && n <= 16)
            ports.append({n, info.portName(), info.description()});
    }
    std::sort(ports.begin(), ports.end(), [](const PortEntry &a, const PortEntry &b) { return a.number < b.number; });
    return ports;
#else
    QList<PortEntry> devices;
    for (const QSerialPortInfo &info : infos)
        devices.append({0, info.systemLocation(), info.description()});
    return numberPorts(devices);
#endif
}

bool PortExists(int n)
{
    for (const PortEntry &e : availablePorts()) {
        // A device given as a path must still exist in the file system. A plain name such as
        // "COM3" has no path to test, so being listed is enough.
        if (e.number == n)
            return QFileInfo::exists(e.device) || !e.device.contains(QLatin1Char('/'));
    }
    return false;
}

bool looksLikeDevicePath(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.contains(QLatin1Char('/')) || t.contains(QLatin1Char('\\')))
        return true;
    // "COM3" and "ttyUSB0" match, while a bare "3" does not and stays a port number.
    static const QRegularExpression name(QStringLiteral("^(COM\\d+|tty\\S+|cu\\.\\S+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return name.match(t).hasMatch();
}

} // namespace tavik
