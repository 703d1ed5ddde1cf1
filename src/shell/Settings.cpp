/*
 * Reads three values from the file one after another straight into the shared state, so the order
 * of the pointers in the loop is the file's format.
 */
#include "Settings.h"

#include "ValueReader.h"

#include <QFile>

namespace tavik {

bool ReadSettings(const QString &path, ModSniffer &state)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ValueReader reader(file, 1024);
    for (QString *setting : {&state.ComPort, &state.LogSetting, &state.ExtendedSetting}) {
        const auto value = reader.next();
        if (!value)
            return false;
        *setting = QString::fromLatin1(*value);
    }
    return true;
}

} // namespace tavik
