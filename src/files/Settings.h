#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavik {

inline const QString SettingsFileName = QStringLiteral("app.ini");

// The three values of app.ini, as text.
struct AppSettings
{
    QString ComPort;         // port number (or a device)
    QString LogSetting;      // "Y": log the traffic
    QString ExtendedSetting; // "ON": offer the extended functions

    bool operator==(const AppSettings &) const = default;
};

// Reads port, log switch and extended switch, in this order. True when all
// three were read; values read before a failure are set, the others keep
// what they held.
bool ReadSettings(const QString &path, AppSettings &settings);

// What the settings file holds, and whether the tool may write it again: only
// a file of the three values it knows ("Y"/"N", "ON"/"OFF") and nothing more,
// or no file at all. Anything else may be another tool's, and is left alone.
struct SettingsFileCheck
{
    bool exists = false;
    bool rewritable = false;
    QString problem; // why it is left alone, for the technician
    AppSettings values;
};
SettingsFileCheck CheckSettingsFile(const QString &path);

// The file as the existing installations' tools write and read it: three
// quoted values separated by commas, CR LF, code page 1252. Nothing when a
// value cannot be written so (a double quote, a line end, a character
// outside the code page).
std::optional<QByteArray> SettingsFileText(const AppSettings &settings);

// Writes the file whole (see saveWhole); false and error set when it was not.
bool WriteSettings(const QString &path, const AppSettings &settings, QString *error);

// The settings chosen in the dialog, saved where the file may be written
// again; text: what the technician is told ("Settings saved to app.ini", or
// why they hold for this run only); warning: said in a box, the write failed.
struct SettingsSave
{
    bool saved = false;
    bool warning = false;
    QString text;
};
SettingsSave SaveChosenSettings(const QString &path, const SettingsFileCheck &file, const AppSettings &chosen);

} // namespace tavik
