/*
 * Decides where the tool's files are kept, with the folders and the write test handed in by the
 * overload without arguments, which needs the application object to exist already.
 */
#include "files/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tavik {

bool CanWriteIn(const QString &folder)
{
    // The permission bits do not tell (an administrator, a read-only mount,
    // Windows' folder virtualisation): a file is made and removed.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tavik-write-test-XXXXXX")));
    // The file is removed when probe is destroyed on return.
    return probe.open();
}

DataFolder ChooseDataFolder(const QString &exeDir, const QString &userDir,
                            const std::function<bool(const QString &)> &writable)
{
    const bool installed =
        QFileInfo(QDir(exeDir).filePath(QStringLiteral("../share/applications/") + DesktopEntryName)).isFile();
    // For an installed copy the write test is not run, so no probe file is made beside the
    // executable.
    if (!installed && writable(exeDir))
        return {exeDir, true, QString()};
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(userDir)) {
        return {exeDir, true,
                QStringLiteral("The folder %1 cannot be made: the tool's files are looked for beside it, in %2.")
                    .arg(QDir::toNativeSeparators(userDir), QDir::toNativeSeparators(exeDir))};
    }
    return {userDir, false, QString()};
}

DataFolder ChooseDataFolder()
{
    return ChooseDataFolder(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), CanWriteIn);
}

} // namespace tavik
