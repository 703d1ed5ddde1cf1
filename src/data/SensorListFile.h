#pragma once

#include "data/ZoneTable.h"

#include <QDateTime>
#include <QString>

namespace tavik {

inline const QString SensorListFileName = QStringLiteral("Sensorlist.app");

// What a file operation did, so its caller can tell the user the truth.
struct FileResult
{
    bool ok = true;
    QString reason; // empty on success

    explicit operator bool() const { return ok; }
};

// 98 lines: ID and label of zones 0 to 48, each in double quotes, CR LF. The
// format has no escape, so a value holding a double quote or a line break is
// refused, and so is anything that would not read back as it was: nothing is
// written then. The text is in code page 1252 when every character fits, as
// the existing installations' files are, otherwise UTF-8 with a byte-order mark.
FileResult SaveSensorList(const QString &folder, const ZoneTable &zones);
// newFile: create it (a backup), never replace what is there.
FileResult SaveSensorListAs(const QString &path, const ZoneTable &zones, bool newFile = false);

// A copy of the zone table beside the sensor list before the repeater's list
// is changed: "Sensorlist-backup-YYYYMMDD-HHMMSS.app" in the sensor list's
// format (renamed to "Sensorlist.app", "Load Sensorlist" reads it). Of the
// backups the newest keep stay.
struct BackupResult : FileResult
{
    QString path; // where it went, or was meant to go
};
inline constexpr int BackupsKept = 20;
// Where a backup made at `when` goes: "Sensorlist-backup-YYYYMMDD-HHMMSS.app",
// with "-2", "-3" ... after the second when that name is taken.
QString BackupPath(const QString &folder, const QDateTime &when);
// Whether a file name is one of the tool's backups (case-sensitive).
bool IsBackupName(const QString &name);
BackupResult BackupSensorList(const QString &folder, const ZoneTable &zones, const QDateTime &when,
                              int keep = BackupsKept);
// Reads the 98 values into ID, label, ID, label ...; a file that does not hold
// exactly 98 values changes nothing. UTF-8 (with or without a byte-order mark)
// is read as UTF-8, anything else as code page 1252.
FileResult LoadSensorList(const QString &folder, ZoneTable &zones);

// The file's bytes for a zone table, and the zone table of a file's bytes.
QByteArray SensorListBytes(const ZoneTable &zones);
FileResult ParseSensorList(const QByteArray &bytes, ZoneTable &zones);

} // namespace tavik
