#include "SensorListFile.h"

#include "ValueReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavik {

FileResult SaveSensorList(const QString &folder, const ZoneTable &zones)
{
    FileResult result;
    // Written aside and renamed into place, so a failed save leaves the old file whole.
    QSaveFile file(QDir(folder).filePath(SensorListFileName));
    if (!file.open(QIODevice::WriteOnly)) {
        result.ok = false;
        result.reason = QStringLiteral("The file cannot be written: %1").arg(file.errorString());
        return result;
    }
    QByteArray text;
    text.reserve(ZoneTable::Entries * 24);
    for (int i = 0; i < ZoneTable::Entries; ++i) {
        for (const QByteArray *value : {&zones.ZoneID[i], &zones.ZoneLabel[i]})
            text.append('"').append(*value).append("\"\r\n");
    }
    if (file.write(text) != text.size() || !file.commit()) {
        result.ok = false;
        result.reason = QStringLiteral("The file cannot be written: %1").arg(file.errorString());
    }
    return result;
}

FileResult LoadSensorList(const QString &folder, ZoneTable &zones)
{
    FileResult result;
    const QString path = QDir(folder).filePath(SensorListFileName);
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        result.ok = false;
        result.reason = QStringLiteral("The file does not exist.");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.ok = false;
        result.reason = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
        return result;
    }
    ValueReader reader(file);
    constexpr int Expected = 2 * ZoneTable::Entries;
    for (int n = 0; n < Expected; ++n) {
        std::optional<QByteArray> value = reader.next();
        if (!value) {
            result.ok = false;
            result.reason = QStringLiteral("The file holds %1 of the %2 values expected.").arg(n).arg(Expected);
            return result;
        }
        auto &target = (n % 2 == 0) ? zones.ZoneID : zones.ZoneLabel;
        target[n / 2] = std::move(*value);
        result.valuesRead = n + 1;
    }
    return result;
}

} // namespace tavik
