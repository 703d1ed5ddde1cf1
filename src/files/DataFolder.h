#pragma once

// Where the tool keeps app.ini, the traffic log and the sensor list: beside
// its executable, as the existing installations expect, unless the tool is
// installed (its desktop entry beside it in ../share/applications) or that
// folder cannot be written; then in the user's own data folder.

#include <QString>

#include <functional>

namespace tavik {

// The desktop entry an installed copy has beside it.
inline const QString DesktopEntryName = QStringLiteral("org.tavik.TavikDiag.desktop");

struct DataFolder
{
    QString path;
    bool besideExecutable = true;
    QString error; // the per-user folder could not be made; the executable's folder is used
};

// exeDir: the executable's folder; userDir: the per-user data folder;
// writable: whether files can be made in a folder.
DataFolder ChooseDataFolder(const QString &exeDir, const QString &userDir,
                            const std::function<bool(const QString &)> &writable);
// The running tool's choice (QStandardPaths::AppDataLocation for the user).
DataFolder ChooseDataFolder();

// True when a file can be made (and is removed again) in the folder.
bool CanWriteIn(const QString &folder);

} // namespace tavik
