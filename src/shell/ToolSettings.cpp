/*
 * Keeps the automatic reconnection choice and the last port, with its device's identity, in an INI
 * file. The constructor checks the path and loads both values into members; the setters change the
 * member first, then write it through and save. When the constructor turns the path down, m_file
 * stays null: the setters still change the value for this run but return false. m_error holds the
 * reason in either case.
 */
#include "ToolSettings.h"

#include "FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tavik {

namespace {

const QString ReconnectKey = QStringLiteral("Connection/ReconnectAutomatically");
const QString PortGroup = QStringLiteral("LastPort");

} // namespace

ToolSettings::ToolSettings(const QString &path)
    : m_path(path)
{
    // QSettings reads whatever is at the path: a pipe would block it, a device
    // never end. Only a small regular file (or none yet) is handed to it.
    const QFileInfo info(path);
    if (!isRegularOrMissing(path)) {
        m_error = QStringLiteral("%1 is not a regular file (a pipe, a device or a folder is in its place): the "
                                 "tool's choices are not remembered.")
                      .arg(QDir::toNativeSeparators(path));
        return;
    }
    // A file of exactly MaxBytes is still read. A missing file passes both checks and yields the
    // defaults.
    if (info.exists() && info.size() > MaxBytes) {
        m_error = QStringLiteral("%1 is larger than %2 KB and is not the tool's: its choices are not remembered.")
                      .arg(QDir::toNativeSeparators(path))
                      .arg(MaxBytes / 1024);
        return;
    }
    m_file = std::make_unique<QSettings>(path, QSettings::IniFormat);
    m_reconnect = m_file->value(ReconnectKey, false).toBool();
    m_file->beginGroup(PortGroup);
    bool ok = false;
    const int number = m_file->value(QStringLiteral("Number")).toInt(&ok);
    const QString device = m_file->value(QStringLiteral("Device")).toString();
    // A stored port counts only as a whole: Number must be 1 to 16 and Device not empty. With
    // Number 17, or text that toInt() cannot read, m_lastPort is left unset.
    if (ok && number >= 1 && number <= 16 && !device.isEmpty()) {
        StoredPort port{number, {device, m_file->value(QStringLiteral("SerialNumber")).toString(), 0, 0}};
        const uint vendor = m_file->value(QStringLiteral("VendorId")).toUInt(&ok);
        // An ID that is missing, unreadable or too large becomes 0 and the port is kept. Without
        // the range check 0x12345 would be cut to 0x2345, another device's ID.
        port.identity.vendorId = ok && vendor <= 0xFFFF ? quint16(vendor) : 0;
        const uint product = m_file->value(QStringLiteral("ProductId")).toUInt(&ok);
        port.identity.productId = ok && product <= 0xFFFF ? quint16(product) : 0;
        m_lastPort = port;
    }
    m_file->endGroup();
}

ToolSettings::~ToolSettings() = default;

bool ToolSettings::setReconnectAutomatically(bool on)
{
    m_reconnect = on;
    if (!m_file)
        return false;
    m_file->setValue(ReconnectKey, on);
    return save();
}

bool ToolSettings::setLastPort(const StoredPort &port)
{
    m_lastPort = port;
    if (!m_file)
        return false;
    m_file->beginGroup(PortGroup);
    m_file->setValue(QStringLiteral("Number"), port.number);
    m_file->setValue(QStringLiteral("Device"), port.identity.device);
    m_file->setValue(QStringLiteral("SerialNumber"), port.identity.serialNumber);
    m_file->setValue(QStringLiteral("VendorId"), port.identity.vendorId);
    m_file->setValue(QStringLiteral("ProductId"), port.identity.productId);
    m_file->endGroup();
    return save();
}

bool ToolSettings::save()
{
    // setValue() only changes the copy in memory; sync() writes it now, so that status() can tell
    // whether the write worked.
    m_file->sync();
    // A format error is the old file's (it is read again before writing) and
    // is mended by the write; only an access error means nothing was saved.
    if (m_file->status() != QSettings::AccessError) {
        // A save that works also clears the message left by an earlier failed one.
        m_error.clear();
        return true;
    }
    m_error = QStringLiteral("The tool's choices could not be saved in %1 (the folder is not writable, or the disk "
                             "is full).")
                  .arg(QDir::toNativeSeparators(m_path));
    return false;
}

} // namespace tavik
