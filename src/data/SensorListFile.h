#pragma once

#include "ZoneTable.h"

#include <QString>

namespace tavik {

inline const QString SensorListFileName = QStringLiteral("Sensorlist.app");

// What a file operation did, so its caller can tell the user the truth.
struct FileResult
{
    bool ok = true;
    QString reason; // empty on success
    int valuesRead = 0;

    explicit operator bool() const { return ok; }
};

// 98 lines: ID and label of zones 0 to 48, each in double quotes, CR LF.
FileResult SaveSensorList(const QString &folder, const ZoneTable &zones);
// Reads 98 values into ID, label, ID, label ...; values read before a failure
// stay in their entries, the later entries keep what they held.
FileResult LoadSensorList(const QString &folder, ZoneTable &zones);

} // namespace tavik
