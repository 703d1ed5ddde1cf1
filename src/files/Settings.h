#pragma once

#include <QString>

namespace tavik {

inline const QString SettingsFileName = QStringLiteral("app.ini");

// The three values of app.ini, as text.
struct AppSettings
{
    QString ComPort;         // port number (or a device)
    QString LogSetting;      // "Y": log the traffic
    QString ExtendedSetting; // "ON": offer the extended functions
};

// Reads port, log switch and extended switch, in this order. True when all
// three were read; values read before a failure are set, the others keep
// what they held.
bool ReadSettings(const QString &path, AppSettings &settings);

} // namespace tavik
