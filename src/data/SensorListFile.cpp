#include "SensorListFile.h"

#include "FileAccess.h"
#include "ValueReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace tavik {

namespace {

constexpr int ValueCount = 2 * ZoneTable::Entries;
// A sensor list is a few kilobytes; anything far larger is not one.
constexpr qint64 MaxFileBytes = 1024 * 1024;
constexpr qsizetype MaxValueBytes = 4096;

QString idText(const QByteArray &id)
{
    return QString::fromLatin1(id);
}

QString valueName(int n)
{
    return QStringLiteral("zone %1, %2")
        .arg(n / 2 + 1)
        .arg(n % 2 == 0 ? QStringLiteral("ID") : QStringLiteral("label"));
}

const QString &valueText(const ZoneTable &zones, int n, QString &scratch)
{
    if (n % 2 == 0) {
        scratch = idText(zones.ZoneID[n / 2]);
        return scratch;
    }
    return zones.ZoneLabel[n / 2];
}

} // namespace

QByteArray SensorListBytes(const ZoneTable &zones)
{
    QString text;
    QString scratch;
    for (int n = 0; n < ValueCount; ++n)
        text += QLatin1Char('"') + valueText(zones, n, scratch) + QStringLiteral("\"\r\n");
    if (const auto cp1252 = toCp1252(text))
        return *cp1252;
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

FileResult ParseSensorList(const QByteArray &bytes, ZoneTable &zones)
{
    FileResult result;
    QByteArray utf8 = bytes;
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8.remove(0, 3);
    {
        QStringDecoder decoder(QStringDecoder::Utf8);
        [[maybe_unused]] const QString text = decoder(utf8);
        if (decoder.hasError())
            utf8 = fromCp1252(utf8).toUtf8();
    }
    QBuffer buffer(&utf8);
    buffer.open(QIODevice::ReadOnly);
    ValueReader reader(buffer, MaxValueBytes);
    ZoneTable read = zones;
    for (int n = 0; n < ValueCount; ++n) {
        std::optional<QByteArray> value = reader.next();
        if (!value) {
            result.ok = false;
            result.reason = QStringLiteral("It holds %1 of %2 values.").arg(n).arg(ValueCount);
            return result;
        }
        const QString text = QString::fromUtf8(*value);
        if (n % 2 == 0)
            read.ZoneID[n / 2] = text.toLatin1();
        else
            read.ZoneLabel[n / 2] = text;
    }
    if (!reader.atEnd()) {
        int count = ValueCount;
        while (reader.next())
            ++count;
        result.ok = false;
        result.reason = QStringLiteral("It holds %1 values, not %2.").arg(count).arg(ValueCount);
        return result;
    }
    zones = read;
    return result;
}

FileResult SaveSensorList(const QString &folder, const ZoneTable &zones)
{
    return SaveSensorListAs(QDir(folder).filePath(SensorListFileName), zones);
}

FileResult SaveSensorListAs(const QString &path, const ZoneTable &zones)
{
    FileResult result;
    QString scratch;
    for (int n = 0; n < ValueCount; ++n) {
        const QString &value = valueText(zones, n, scratch);
        const bool quote = value.contains(QLatin1Char('"'));
        if (quote || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))) {
            result.ok = false;
            result.reason =
                QStringLiteral("The %1 (\"%2\") holds %3, which the file cannot store. Change it, then save again.")
                    .arg(valueName(n), value,
                         quote ? QStringLiteral("a double quote") : QStringLiteral("a line break"));
            return result;
        }
    }
    const QByteArray bytes = SensorListBytes(zones);
    // Whatever else the format cannot carry (over-long values, blanks the
    // reader drops) shows when the bytes are read back.
    ZoneTable reread;
    const FileResult back = ParseSensorList(bytes, reread);
    for (int n = 0; back.ok && n < ValueCount; ++n) {
        QString a, b;
        if (valueText(zones, n, a) != valueText(reread, n, b)) {
            result.ok = false;
            result.reason =
                QStringLiteral("The %1 would not read back as it is. Change it, then save again.").arg(valueName(n));
            return result;
        }
    }
    if (!isRegularOrMissing(path)) {
        result.ok = false;
        result.reason =
            QStringLiteral("The file cannot be written: it is not a regular file (a pipe, a device or a folder "
                           "is in its place).");
        return result;
    }
    // Written aside and renamed into place, so a failed save leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        result.ok = false;
        result.reason = QStringLiteral("The file cannot be written: %1").arg(file.errorString());
    }
    return result;
}

QString BackupPath(const QString &folder, const QDateTime &when)
{
    return QDir(folder).filePath(
        QStringLiteral("Sensorlist-backup-%1.app").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

BackupResult BackupSensorList(const QString &folder, const ZoneTable &zones, const QDateTime &when, int keep)
{
    BackupResult result;
    const QDir dir(folder);
    result.path = BackupPath(folder, when);
    static_cast<FileResult &>(result) = SaveSensorListAs(result.path, zones);
    if (!result.ok)
        return result;
    // The newest ones stay; the names sort as their times do.
    QStringList backups =
        dir.entryList({QStringLiteral("Sensorlist-backup-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.app")}, QDir::Files, QDir::Name);
    while (backups.size() > qMax(1, keep))
        QFile::remove(dir.filePath(backups.takeFirst()));
    return result;
}

FileResult LoadSensorList(const QString &folder, ZoneTable &zones)
{
    FileResult result;
    const FileRead file = readRegularFile(QDir(folder).filePath(SensorListFileName), MaxFileBytes);
    if (!file.ok()) {
        result.ok = false;
        result.reason = file.error;
        return result;
    }
    if (file.truncated) {
        result.ok = false;
        result.reason =
            QStringLiteral("It is larger than %1 kB; a sensor list is a few kilobytes.").arg(MaxFileBytes / 1024);
        return result;
    }
    return ParseSensorList(file.data, zones);
}

} // namespace tavik
