/*
 * Opens and reads regular files within a size bound, writes whole files, and converts between code
 * page 1252 and UTF-16. Reading goes from readRegularFile through openRegularFile. Writing takes
 * one of two ways: saveWhole replaces a file and ends in commitChecked, while writeNewFile creates
 * the final name directly and removes it again on failure. Functions with an error pointer write
 * through it without a null test and only when they fail, so callers must pass a valid one.
 */
#include "common/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavik {

namespace {

// This text and the next double as codes: readRegularFile compares against them to choose its
// status, so a refusal must use the constant itself.
const QString NotRegularText =
    QStringLiteral("It is not a regular file (a pipe, a device or a folder is in its place).");
const QString MissingText = QStringLiteral("The file does not exist.");

#ifdef Q_OS_UNIX
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

} // namespace

std::unique_ptr<QFile> openRegularFile(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>();
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; reading a regular file
    // is not affected. O_CLOEXEC keeps the descriptor from programs started through exec.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ENOENT ? MissingText : QStringLiteral("The file cannot be read: %1").arg(systemError(errno));
        return nullptr;
    }
    // Asks about the open descriptor, not the path, so what is checked is what will be read even
    // if the name changes hands in between. A folder can be opened read-only and is turned away
    // here.
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = NotRegularText;
        return nullptr;
    }
    // On success the QFile owns the descriptor and closes it when destroyed; until then each
    // failure has to close it by hand. Opened this way the QFile carries no file name.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("The file cannot be read: %1").arg(file->errorString());
        return nullptr;
    }
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = MissingText;
        return nullptr;
    }
    if (!info.isFile()) {
        *error = NotRegularText;
        return nullptr;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The file cannot be read: %1").arg(file->errorString());
        return nullptr;
    }
#endif
    return file;
}

FileRead readRegularFile(const QString &path, qint64 maxBytes)
{
    FileRead result;
    std::unique_ptr<QFile> file = openRegularFile(path, &result.error);
    if (!file) {
        // The kind of failure is known only from its text; one that matches neither constant
        // counts as Failed.
        result.status = result.error == MissingText      ? FileRead::Missing
                        : result.error == NotRegularText ? FileRead::NotRegular
                                                         : FileRead::Failed;
        return result;
    }
    // The extra byte shows whether more is left: with maxBytes 10, an 11-byte file yields 11
    // bytes, is cut to 10 and marked truncated. maxBytes must be below the largest qint64.
    result.data = file->read(maxBytes + 1);
    if (file->error() != QFileDevice::NoError) {
        // Part of a file is not handed out. The status still has its initial value, Failed.
        result.data.clear();
        result.error = QStringLiteral("The file cannot be read: %1").arg(file->errorString());
        return result;
    }
    if (result.data.size() > maxBytes) {
        result.data.truncate(qsizetype(maxBytes));
        result.truncated = true;
    }
    result.status = FileRead::Ok;
    return result;
}

bool isSymbolicLink(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    // lstat describes the link itself, where stat would describe its target. A failed call, as
    // when nothing is there, gives false.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
#else
    return QFileInfo(path).isSymLink();
#endif
}

namespace {
// The device's own words, or the system's when the device has none (a
// failed flush leaves Qt without the reason).
QString writeError(const QFileDevice &file, int systemError)
{
    // The caller's errno was copied into the parameter before this call, so errorString() cannot
    // disturb it. The parameter hides the helper of the same name, so strerror is called directly
    // below.
    const QString text = file.errorString();
#ifdef Q_OS_UNIX
    if ((text.isEmpty() || text == QLatin1String("Unknown error")) && systemError != 0)
        return QString::fromLocal8Bit(std::strerror(systemError));
#else
    Q_UNUSED(systemError);
#endif
    return text;
}
} // namespace

bool commitChecked(QSaveFile &file, QString *error)
{
    // QSaveFile buffers small writes and flushes them in commit() without
    // looking at the result: a full disk would leave an empty file behind a
    // commit that reports success. Flushed and checked here first.
    errno = 0;
    // error() also catches an earlier write that failed without its writer looking. With errno
    // cleared first, an old value cannot pass for the reason.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *error = writeError(file, errno);
        // Comes after the reason is taken, because cancelling puts an error text of its own into
        // the device.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = writeError(file, errno);
        return false;
    }
    return true;
}

bool saveWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // Must come before the open: QSaveFile follows a link and would replace the file it points to.
    if (isSymbolicLink(path)) {
        *error = QStringLiteral("A symbolic link is in the file's place; it is not written through.");
        return false;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = writeError(file, errno);
        return false;
    }
    // A short write counts as a failure too. Cancelling drops the temporary file, so the old one
    // stays.
    if (file.write(bytes) != bytes.size()) {
        *error = writeError(file, errno);
        file.cancelWriting();
        return false;
    }
    return commitChecked(file, error);
}

// When the open fails, the link test stands beside exists() because exists() follows links and
// reports nothing for one whose target is gone.
bool writeNewFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    errno = 0;
    // O_CREAT | O_EXCL: an existing file, or a link at the name, makes it fail.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.exists() || isSymbolicLink(path) ? QStringLiteral("Something else is already at that name.")
                                                       : file.errorString();
        return false;
    }
    errno = 0;
    // The flush belongs to the test: write() may only have filled the buffer, and a full disk
    // shows when the bytes leave it.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written) {
        *error = writeError(file, errno);
        // The open succeeds only if it created the file, so the removal is not aimed at one that
        // was there before. The reason is read earlier, before closing can replace it.
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}

bool isRegularOrMissing(const QString &path)
{
    // exists() follows links, so a link without a target looks missing; isSymLink() tells the two
    // apart and gives false for the link.
    const QFileInfo info(path);
    return !info.exists() ? !info.isSymLink() : info.isFile();
}

namespace {
// Bytes 80 to 9F of code page 1252; the rest is Latin-1.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QString fromCp1252(QByteArrayView bytes)
{
    // Each byte becomes exactly one code unit, so the size is known and the loop fills every
    // uninitialised place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

std::optional<QByteArray> toCp1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // U+0080 to U+009F do not pass straight through, since most of those bytes stand for other
        // characters; they go to the table search.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        const auto *hit = std::find(Cp1252High.begin(), Cp1252High.end(), u);
        if (hit == Cp1252High.end())
            return std::nullopt;
        // The place in the table gives the byte: 0x20AC is at index 0 and becomes 0x80.
        bytes.append(char(0x80 + (hit - Cp1252High.begin())));
    }
    return bytes;
}

} // namespace tavik
