#include "files/Settings.h"

#include "common/FileAccess.h"
#include "common/ValueReader.h"

#include <QBuffer>

namespace tavik {

bool ReadSettings(const QString &path, AppSettings &settings)
{
    // Three short values: the head of the file holds them. A pipe or a device
    // in the file's place is not waited on.
    FileRead file = readRegularFile(path, 64 * 1024);
    if (!file.ok())
        return false;
    QBuffer buffer(&file.data);
    buffer.open(QIODevice::ReadOnly);
    ValueReader reader(buffer, 1024);
    for (QString *setting : {&settings.ComPort, &settings.LogSetting, &settings.ExtendedSetting}) {
        const auto value = reader.next();
        if (!value)
            return false;
        *setting = QString::fromLatin1(*value);
    }
    return true;
}

} // namespace tavik
