/*
 * Finds a system information program and starts it. StartSysInfo() tries two registry entries,
 * read through GetKeyValue() on top of the registry's query(), and, except on Windows, then looks
 * for programs by name. Registry and launcher come in as parameters, so the order of the search is
 * kept apart from how they get their answers.
 */
#include "shell/SysInfo.h"

#include "common/Basic.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tavik {

std::optional<RegistryReader::Value> RegistryReader::query(quint32 root, const QString &keyName,
                                                           const QString &valueName)
{
#ifdef Q_OS_WIN
    HKEY key = nullptr;
    const QByteArray name = keyName.toLocal8Bit();
    if (RegOpenKeyExA(reinterpret_cast<HKEY>(static_cast<quintptr>(root)), name.constData(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // A value longer than 1024 bytes makes the query fail, so it counts as missing and is not
    // returned cut.
    QByteArray buffer(1024, '\0');
    DWORD type = 0;
    DWORD size = DWORD(buffer.size());
    const QByteArray value = valueName.toLocal8Bit();
    const LONG rc =
        RegQueryValueExA(key, value.constData(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    // Closed before the result is looked at, so a failed query does not leak the key.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    buffer.truncate(qMin<int>(int(size), int(buffer.size())));
    return Value{quint32(type), buffer};
#else
    Q_UNUSED(root);
    Q_UNUSED(keyName);
    Q_UNUSED(valueName);
    return std::nullopt;
#endif
}

bool ProgramLauncher::fileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool ProgramLauncher::start(const QString &path)
{
    // The path is run as a program, never handed to a shell.
    return QProcess::startDetached(path, {});
}

QString ProgramLauncher::findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Returns false and empties keyVal when the value is missing. A type other than 1 and 4 leaves
// keyVal untouched and still returns true.
bool GetKeyValue(RegistryReader &registry, quint32 keyRoot, const QString &keyName, const QString &subKeyRef,
                 QString &keyVal)
{
    const auto value = registry.query(keyRoot, keyName, subKeyRef);
    if (!value) {
        keyVal.clear();
        return false;
    }
    // The value sits in a buffer of 1024 NULs; a terminating NUL is not part of it.
    QByteArray buffer = value->data.left(1024);
    const qsizetype size = buffer.size();
    if (size > 0 && buffer.at(size - 1) == '\0')
        buffer.chop(1);
    if (value->type == 1) {
        keyVal = QString::fromLocal8Bit(buffer);
    } else if (value->type == 4) {
        QString hex;
        for (qsizetype i = buffer.size() - 1; i >= 0; --i)
            hex += QString::number(static_cast<unsigned char>(buffer.at(i)), 16).toUpper();
        keyVal = NumberText(Val(QString(QStringLiteral("&h") + hex)));
    }
    return true;
}

bool StartSysInfo(RegistryReader &registry, ProgramLauncher &launcher)
{
    QString path;
    // This entry is used as the program's full path. Once it is found, its start decides the
    // result and the places below are not tried.
    if (GetKeyValue(registry, RegistryReader::HKEY_LOCAL_MACHINE,
                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"), path))
        return launcher.start(path);
    if (GetKeyValue(registry, RegistryReader::HKEY_LOCAL_MACHINE,
                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"), path)) {
        // This one is used as a folder: C:\Tools becomes C:\Tools\MSINFO32.EXE. A missing file
        // lets the search go on.
        path += QStringLiteral("\\MSINFO32.EXE");
        if (launcher.fileExists(path))
            return launcher.start(path);
    }
#ifndef Q_OS_WIN
    for (const QString &program : SysInfoPrograms) {
        // An empty text means the name was not found; the first program found is started and
        // decides the result.
        const QString found = launcher.findProgram(program);
        if (!found.isEmpty())
            return launcher.start(found);
    }
#endif
    return false;
}

} // namespace tavik
