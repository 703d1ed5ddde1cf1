/*
 * Gives the tests a PDF reader built on external programs, a pseudo-terminal pair in place of a
 * serial line, and shorthands for hex text and port entries. The test holds the master end of the
 * pair, and the code under test can open the slave by its path. Waiting in read() and write() runs
 * the event loop, so both ends can work in one thread.
 */
#include "support/CoreSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tavik::test {

bool CanReadPdf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// Without both programs the result stays as constructed, so callers ask CanReadPdf() first to tell
// that from an empty document.
PdfText ReadPdf(const QString &path)
{
    PdfText result;
    if (!CanReadPdf())
        return result;
    QProcess text;
    // The closing "-" sends the text to standard output instead of a file.
    text.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    text.waitForFinished(60000);
    result.text = QString::fromUtf8(text.readAllStandardOutput());
    QProcess info;
    info.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {path});
    info.waitForFinished(60000);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    result.pages = m.hasMatch() ? m.captured(1).toInt() : 0;
    return result;
}

PtyPair::PtyPair()
{
    char name[256] = {};
    // On failure both descriptors become -1, which the destructor takes as nothing to close.
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    termios t{};
    tcgetattr(m_slave, &t);
    // Raw mode turns off echo, line editing and CR/LF translation, which would alter binary
    // frames.
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    // Non-blocking, so that read() can keep to its deadline and write() can let the event loop run
    // when the buffer is full.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Programs the tests start do not inherit the line.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Marks the end as closed, so the destructor closes nothing twice after a test has hung up the
    // line itself.
    m_master = -1;
}

// Continues after a partial write from the bytes already sent. A full buffer is waited out in 5 ms
// steps that let the reader drain it; on another error it returns false, though some bytes may
// have gone.
bool PtyPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EAGAIN) {
                QTest::qWait(5);
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

// Returns once minBytes have come or the time is up, so the result may be shorter than asked, or
// longer, as each read takes up to 4096 bytes.
QByteArray PtyPair::read(qsizetype minBytes, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < minBytes && !deadline.hasExpired()) {
        // The tool writes from the event loop: let it run.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else
            QTest::qWait(5);
    }
    return got;
}

PortEntry portEntry(int number, const QString &device, const QString &serialNumber, quint16 vendorId, quint16 productId)
{
    return PortEntry{number, device, QString(), QString(), serialNumber, vendorId, productId};
}

QString hex(const QByteArray &bytes)
{
    // Bytes C0 and 11 become "C0 11", the spaced form that fromHex() turns back into bytes.
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray fromHex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

} // namespace tavik::test
