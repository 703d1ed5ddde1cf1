#pragma once

#include "ModSniffer.h"

#include <QString>

namespace tavik {

inline const QString SettingsFileName = QStringLiteral("app.ini");

// Reads port, log switch and extended switch, in this order, into the shared
// state. True when all three were read; values read before a failure stay set.
bool ReadSettings(const QString &path, ModSniffer &state);

} // namespace tavik
