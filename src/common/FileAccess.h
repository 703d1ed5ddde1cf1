#pragma once

// Reading the tool's own small files safely: only regular files are opened,
// never blocking (a FIFO or a device put in a file's place is refused, not
// waited on), and never more than a bounded number of bytes is read.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace tavik {

struct FileRead
{
    enum Status { Ok, Missing, NotRegular, Failed };
    Status status = Failed;
    QByteArray data;
    bool truncated = false; // the file holds more than was read
    QString error;          // for the user; empty when Ok

    bool ok() const { return status == Ok; }
};

// Reads at most maxBytes of the regular file at path.
FileRead readRegularFile(const QString &path, qint64 maxBytes);

// Opens a regular file for reading, never blocking; nothing (and the reason
// in error) for anything else.
std::unique_ptr<QFile> openRegularFile(const QString &path, QString *error);

// True when nothing is at path or a regular file is (links followed).
bool isRegularOrMissing(const QString &path);
// True when a symbolic link is at path (not followed).
bool isSymbolicLink(const QString &path);

// Writes a whole file aside and renames it into place, checking every step:
// the write, the flush of what the file buffers, the sync and the rename. On
// any failure the old file is left as it was and error says why ("No space
// left on device", "Permission denied"). A symbolic link in the file's place
// is refused, not written through.
bool saveWhole(const QString &path, const QByteArray &bytes, QString *error);
// Creates a new file (never one that exists, nor through a link planted at
// its name) and writes it whole; on failure nothing is left at path.
bool writeNewFile(const QString &path, const QByteArray &bytes, QString *error);
// The same for a QSaveFile already open and written through (a PDF writer):
// flushes, checks and commits, or cancels.
bool commitChecked(QSaveFile &file, QString *error);

// Text of the Windows code page 1252, which the existing installations' files
// use. The five bytes the code page leaves undefined map to the control
// characters of the same number, as Windows maps them.
QString fromCp1252(QByteArrayView bytes);
// Nothing when a character has no place in the code page.
std::optional<QByteArray> toCp1252(QStringView text);

} // namespace tavik
