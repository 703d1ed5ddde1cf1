#pragma once

// Reading the tool's own small files safely: only regular files are opened,
// never blocking (a FIFO or a device put in a file's place is refused, not
// waited on), and never more than a bounded number of bytes is read.

#include <QByteArray>
#include <QFile>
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

// Text of the Windows code page 1252, which the existing installations' files
// use. The five bytes the code page leaves undefined map to the control
// characters of the same number, as Windows maps them.
QString fromCp1252(QByteArrayView bytes);
// Nothing when a character has no place in the code page.
std::optional<QByteArray> toCp1252(QStringView text);

} // namespace tavik
