#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

// Reads registry values. On Windows the native registry; elsewhere nothing is
// ever found unless a test supplies the values.
class RegistryReader
{
public:
    struct Value
    {
        quint32 type = 0; // 1: string, 4: 32-bit number
        QByteArray data;  // the bytes as stored
    };
    static constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;

    virtual ~RegistryReader() = default;
    // Nothing when the key cannot be opened or the value cannot be read.
    virtual std::optional<Value> query(quint32 root, const QString &keyName, const QString &valueName);
};

// Starts programs and looks at files, for the system information viewer.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    virtual bool fileExists(const QString &path);
    // Starts the program by its path, without a shell; false when it cannot start.
    virtual bool start(const QString &path);
    // The path of a program found on PATH, empty when there is none.
    virtual QString findProgram(const QString &name);
};

// The desktops' own system information programs, tried in this order where
// the Windows viewer does not exist.
inline const QStringList SysInfoPrograms = {
    QStringLiteral("hardinfo2"),
    QStringLiteral("hardinfo"),
    QStringLiteral("kinfocenter"),
    QStringLiteral("xfce4-about"),
    QStringLiteral("gnome-system-monitor"),
    QStringLiteral("mate-system-monitor"),
    QStringLiteral("lshw-gtk"),
};

// Reads one registry value as text into keyVal; false (and keyVal empty) on failure.
bool GetKeyValue(RegistryReader &registry, quint32 keyRoot, const QString &keyName, const QString &subKeyRef,
                 QString &keyVal);

// Starts the system information viewer; false when it cannot, and the caller
// then shows "System Information Is Unavailable At This Time".
bool StartSysInfo(RegistryReader &registry, ProgramLauncher &launcher);

inline const QString SysInfoUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

} // namespace tavik
