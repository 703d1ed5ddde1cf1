/*
 * Turns the system's serial devices into numbered entries and works out which device a number or a
 * remembered adapter stands for. A listing runs from availablePorts through listPortsNow, which
 * outside Windows passes the devices to numberPorts for sorting and numbering. The matching
 * functions keep no state and work on the list the caller hands in, so their answer is only as
 * fresh as that list. Both findAdapter and choosePort rest on sameAdapter, so a change to its
 * rules moves reconnecting and opening by number together.
 */
#include "serial/PortList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tavik {

namespace {

// The rank is compared before the name, so ttyUSB10 comes ahead of ttyACM0.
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
    // The lazy first group leaves the whole run of trailing digits to the second: "ttyS10" splits
    // into "ttyS" and "10". A name without trailing digits gives an empty second group, which
    // converts to 0.
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d*)$"));
    const auto ma = tail.match(a), mb = tail.match(b);
    const QString pa = ma.captured(1), pb = mb.captured(1);
    if (pa != pb)
        return pa < pb;
    const qulonglong na = ma.captured(2).toULongLong(), nb = mb.captured(2).toULongLong();
    if (na != nb)
        return na < nb;
    // Reached when prefix and number are equal, as with "ttyS1" and "ttyS01". Comparing the full
    // text still gives such names a definite order.
    return a < b;
}

} // namespace

QList<PortEntry> numberPorts(QList<PortEntry> devices)
{
    auto nameOf = [](const PortEntry &e) { return QFileInfo(e.device).fileName(); };
    // Only the file name is compared, so equal names from different folders tie, and the stable
    // sort keeps them in the order they were listed.
    std::stable_sort(devices.begin(), devices.end(), [&](const PortEntry &a, const PortEntry &b) {
        const QString na = nameOf(a), nb = nameOf(b);
        if (groupOf(na) != groupOf(nb))
            return groupOf(na) < groupOf(nb);
        return naturalLess(na, nb);
    });
    QList<PortEntry> numbered;
    for (const PortEntry &e : devices) {
        // Devices after the sixteenth are left out of the result altogether, not returned without
        // a number.
        if (numbered.size() == 16)
            break;
        PortEntry n = e;
        // A number is just a position in the sorted list. With ttyUSB0, ttyUSB1 and ttyS0 present,
        // ttyS0 is port 3; without ttyUSB0 it becomes port 2. This shifting is why choosePort
        // compares adapters as well as numbers.
        n.number = int(numbered.size()) + 1;
        numbered.append(n);
    }
    return numbered;
}

namespace {

QList<PortEntry> listPortsNow()
{
    const auto infos = QSerialPortInfo::availablePorts();
    auto entryOf = [](const QSerialPortInfo &info, int number, const QString &device) {
        PortEntry e{number, device, info.description(), info.manufacturer(), info.serialNumber(), 0, 0};
        // The IDs are filled in only as a pair. Otherwise both stay 0, which the matching code
        // reads as not known.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            e.vendorId = info.vendorIdentifier();
            e.productId = info.productIdentifier();
        }
        return e;
    };
#ifdef Q_OS_WIN
    QList<PortEntry> ports;
    static const QRegularExpression com(QStringLiteral("^COM(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QSerialPortInfo &info : infos) {
        const auto m = com.match(info.portName());
        // A name that does not match, or digits too large for an int, gives 0 and fails the range
        // test below.
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (n >= 1 && n <= 16)
            ports.append(entryOf(info, n, info.portName()));
    }
    std::sort(ports.begin(), ports.end(), [](const PortEntry &a, const PortEntry &b) { return a.number < b.number; });
    return ports;
#else
    QList<PortEntry> devices;
    // The 0 is a placeholder that numberPorts overwrites.
    for (const QSerialPortInfo &info : infos)
        devices.append(entryOf(info, 0, info.systemLocation()));
    return numberPorts(devices);
#endif
}

} // namespace

QList<PortEntry> availablePorts()
{
    return listPortsNow();
}

PortIdentity identityOf(const PortEntry &entry)
{
    return {entry.device, entry.serialNumber, entry.vendorId, entry.productId};
}

// Paths are compared as text, so a link to /dev/ttyUSB0 does not find that entry. It gets an
// identity without serial number or IDs, the kind findAdapter may look up by path alone.
PortIdentity identityOfDevice(const QString &device, const QList<PortEntry> &ports)
{
    for (const PortEntry &e : ports) {
        if (e.device == device)
            return identityOf(e);
    }
    return {device, QString(), 0, 0};
}

bool sameAdapter(const PortIdentity &meant, const PortEntry &entry)
{
    // With a serial number the path is ignored, so an adapter that moves from ttyUSB0 to ttyUSB1
    // is still recognised. The IDs must agree too, since a serial number need not be unique across
    // products.
    if (!meant.serialNumber.isEmpty())
        return entry.serialNumber == meant.serialNumber && entry.vendorId == meant.vendorId &&
               entry.productId == meant.productId;
    if (entry.device != meant.device)
        return false;
    // An entry that does have a serial number is refused here, because the adapter meant had none
    // and so must be a different unit.
    if (meant.vendorId != 0 || meant.productId != 0)
        return entry.vendorId == meant.vendorId && entry.productId == meant.productId && entry.serialNumber.isEmpty();
    return true;
}

std::optional<QString> findAdapter(const PortIdentity &meant, const QList<PortEntry> &ports,
                                   const std::function<bool(const QString &)> &exists)
{
    for (const PortEntry &e : ports) {
        if (sameAdapter(meant, e))
            return e.device;
    }
    const bool listed =
        std::any_of(ports.begin(), ports.end(), [&](const PortEntry &e) { return e.device == meant.device; });
    // An adapter known by serial number or IDs never falls back to its bare path, since another
    // device may have taken that path meanwhile.
    const bool byPathOnly = meant.serialNumber.isEmpty() && meant.vendorId == 0 && meant.productId == 0;
    if (byPathOnly && !listed && !meant.device.isEmpty() && exists && exists(meant.device))
        return meant.device;
    return std::nullopt;
}

// Exactly one of three results comes back: a device to open, noSuchPort, or a problem text.
// Without `meant` the number alone decides.
PortChoice choosePort(int number, const QList<PortEntry> &ports, const std::optional<PortIdentity> &meant)
{
    const auto at = std::find_if(ports.begin(), ports.end(), [&](const PortEntry &e) { return e.number == number; });
    if (at == ports.end()) {
#ifdef Q_OS_WIN
        // A COM port the system does not list (some virtual ones) still opens by its name.
        return {QStringLiteral("COM%1").arg(number), false, QString()};
#else
        return {QString(), true, QString()};
#endif
    }
    if (!meant || sameAdapter(*meant, *at))
        return {at->device, false, QString()};
    // The text assumes the adapter is gone until the search finds it under another number, so the
    // message can tell the technician which port to pick.
    QString where = QStringLiteral("That adapter is not plugged in now.");
    for (const PortEntry &e : ports) {
        if (sameAdapter(*meant, e))
            where = QStringLiteral("That adapter is port %1 now.").arg(e.number);
    }
    // The number fills %1 first, then the three texts go in together in one pass, so a percent
    // sign inside a device name is not taken for a placeholder.
    return {QString(), false,
            QStringLiteral("Port %1 is now %2, not the adapter it stood for (%3): the list of ports changed. %4 "
                           "Pick the port again from the list.")
                .arg(number)
                .arg(describeAdapter(identityOf(*at)), describeAdapter(*meant), where)};
}

// The serial number takes precedence over the IDs, as in sameAdapter. IDs are padded to four hex
// digits, so 0x403 reads "0403".
QString describeAdapter(const PortIdentity &identity)
{
    QString text = QDir::toNativeSeparators(identity.device);
    if (!identity.serialNumber.isEmpty())
        text += QStringLiteral(", serial number %1").arg(identity.serialNumber);
    else if (identity.vendorId != 0 || identity.productId != 0)
        text += QStringLiteral(", USB ID %1:%2")
                    .arg(identity.vendorId, 4, 16, QLatin1Char('0'))
                    .arg(identity.productId, 4, 16, QLatin1Char('0'));
    return text;
}

QString portToolTip(const PortEntry &entry)
{
    QStringList lines{QStringLiteral("Device: %1").arg(QDir::toNativeSeparators(entry.device))};
    if (!entry.manufacturer.isEmpty())
        lines << QStringLiteral("Manufacturer: %1").arg(entry.manufacturer);
    if (!entry.description.isEmpty())
        lines << QStringLiteral("Product: %1").arg(entry.description);
    if (!entry.serialNumber.isEmpty())
        lines << QStringLiteral("Serial number: %1").arg(entry.serialNumber);
    if (entry.vendorId != 0 || entry.productId != 0)
        lines << QStringLiteral("USB ID: %1:%2")
                     .arg(entry.vendorId, 4, 16, QLatin1Char('0'))
                     .arg(entry.productId, 4, 16, QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
}

bool deviceExists(const QString &device)
{
#ifdef Q_OS_WIN
    // COM5, or \\.\COM12 as the system's device namespace writes it.
    static const QRegularExpression portName(QStringLiteral(R"re(^(\\\\\.\\)?COM\d+$)re"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (portName.match(device.trimmed()).hasMatch())
        return true;
#endif
    // This follows links, so a link whose target is gone counts as absent.
    return QFileInfo::exists(device);
}

std::optional<qint64> linkChangeStamp(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    // lstat looks at the link itself; stat would report the target and the link test would fail.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return std::nullopt;
    // Widening the seconds first keeps the multiplication in 64 bits. 2 s and 5 ns give
    // 2000000005.
    return qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

// Any slash or backslash is enough. Without one, the whole text must look like a port name: "COM3"
// and "ttyUSB0" pass, while "3" does not and remains a number.
bool looksLikeDevicePath(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.contains(QLatin1Char('/')) || t.contains(QLatin1Char('\\')))
        return true;
    static const QRegularExpression name(QStringLiteral("^(COM\\d+|tty\\S+|cu\\.\\S+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return name.match(t).hasMatch();
}

QString ConnectedPortText(std::optional<int> number, const PortEntry &entry)
{
    QStringList parts{QDir::toNativeSeparators(entry.device)};
    if (!entry.description.isEmpty())
        parts << entry.description;
    if (!entry.serialNumber.isEmpty())
        parts << QStringLiteral("serial %1").arg(entry.serialNumber);
    const QString text = parts.join(QStringLiteral(", "));
    // The text is inserted last, so a percent sign in a product name stays as it is.
    return number ? QStringLiteral("Port %1: %2").arg(*number).arg(text) : text;
}

} // namespace tavik
