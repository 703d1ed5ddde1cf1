/*
 * Turns the zone table into the quoted text of a sensor list and back, and saves, loads and backs
 * up that text on disk. Saving checks the values first, then builds the bytes, parses them again
 * and compares value by value before the file is touched. A backup takes the same path under a
 * fresh name, and older backups are thinned out only once it has been written. Parsing fills a
 * copy of the table and hands it over at the end, so a failed load leaves the caller's zones as
 * they were.
 */
#include "data/SensorListFile.h"

#include <algorithm>

#include "common/FileAccess.h"
#include "common/ValueReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace tavik {

namespace {

// Value n belongs to entry n / 2: even is its ID, odd its label, so value 7 is the label of entry
// 3, which valueName() calls zone 4.
constexpr int ValueCount = 2 * ZoneTable::Entries;
// A sensor list is a few kilobytes; anything far larger is not one.
constexpr qint64 MaxFileBytes = 1024 * 1024;
constexpr qsizetype MaxValueBytes = 4096;

// Latin-1 gives every byte one character, so toLatin1() in ParseSensorList() restores the same ID
// bytes.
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

// The result refers to scratch for an ID and to the table for a label. It holds only until scratch
// is used again, so comparing two values takes two scratch strings.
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
        // The decoder works lazily: converting its result to a QString is what runs it, and
        // hasError() means something only after that. The text itself is not needed.
        [[maybe_unused]] const QString text = decoder(utf8);
        if (decoder.hasError())
            utf8 = fromCp1252(utf8).toUtf8();
    }
    // The buffer reads utf8 in place, so the byte-order mark and the recoding are dealt with
    // before it opens.
    QBuffer buffer(&utf8);
    buffer.open(QIODevice::ReadOnly);
    ValueReader reader(buffer, MaxValueBytes);
    // Starting from the caller's table keeps what the file does not carry, such as ZoneCode.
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
        // Counted for the message only: a file of 100 values is refused with "It holds 100 values,
        // not 98."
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

FileResult SaveSensorListAs(const QString &path, const ZoneTable &zones, bool newFile)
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
    // A label of the two characters "Ã©" becomes the bytes C3 A9 in code page 1252, which are also
    // valid UTF-8 for "é"; the comparison below finds the difference and refuses the save.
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
    QString error;
    // BackupPath() only looks for a free name, which could be taken before the write; newFile
    // keeps such a file from being replaced.
    if (!(newFile ? writeNewFile(path, bytes, &error) : saveWhole(path, bytes, &error))) {
        result.ok = false;
        result.reason = QStringLiteral("The file cannot be written: %1").arg(error);
    }
    return result;
}

namespace {
const QRegularExpression BackupName(QStringLiteral("^Sensorlist-backup-\\d{8}-\\d{6}(-\\d+)?\\.app$"));
} // namespace

bool IsBackupName(const QString &name)
{
    return BackupName.match(name).hasMatch();
}

QString BackupPath(const QString &folder, const QDateTime &when)
{
    const QDir dir(folder);
    const QString stem = QStringLiteral("Sensorlist-backup-%1").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = dir.filePath(stem + QStringLiteral(".app"));
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately. The second backup within one second gets "-2".
    for (int n = 2; QFileInfo::exists(path) || isSymbolicLink(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.app").arg(stem).arg(n));
    return path;
}

BackupResult BackupSensorList(const QString &folder, const ZoneTable &zones, const QDateTime &when, int keep)
{
    BackupResult result;
    const QDir dir(folder);
    result.path = BackupPath(folder, when);
    // Only the FileResult part is assigned, so path stays set even when the save fails.
    static_cast<FileResult &>(result) = SaveSensorListAs(result.path, zones, true);
    // Leaving here keeps every older backup when the new one could not be made.
    if (!result.ok)
        return result;
    // The newest by their times on disk stay (a clock that was wrong when one
    // was named does not decide), the one just written always; only regular
    // files named exactly as the tool names its backups are ever removed.
    QList<QFileInfo> backups;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort)) {
        if (IsBackupName(info.fileName()) && !info.isSymLink() && info.isFile() &&
            info.absoluteFilePath() != QFileInfo(result.path).absoluteFilePath())
            backups << info;
    }
    std::sort(backups.begin(), backups.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() != b.lastModified() ? a.lastModified() < b.lastModified() : a.fileName() < b.fileName();
    });
    // The new backup is not in the list, hence keep - 1: with keep at 20 and 21 older ones, the
    // two oldest go. A keep of 0 or less still leaves the new one. A file that cannot be removed
    // is passed over, as takeFirst() shortens the list either way.
    while (backups.size() > qMax(0, keep - 1))
        QFile::remove(backups.takeFirst().absoluteFilePath());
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
    // A file cut at the limit is refused for its size before its partial data is parsed.
    if (file.truncated) {
        result.ok = false;
        result.reason =
            QStringLiteral("It is larger than %1 kB; a sensor list is a few kilobytes.").arg(MaxFileBytes / 1024);
        return result;
    }
    return ParseSensorList(file.data, zones);
}

} // namespace tavik
