#pragma once

// Test pieces that need no window: hex helpers, the ports the system lists,
// a pseudo-terminal pair that plays the repeater, and PDF files read back.

#include "serial/PortList.h"
#include "support/SnifferLine.h"

#include <QByteArray>
#include <QString>

namespace tavik::test {

// A pseudo-terminal: the tool opens slavePath(), the test plays the repeater
// on the master side.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    bool write(const QByteArray &bytes);
    // Reads what the tool has sent so far, waiting up to timeoutMs for at least minBytes.
    QByteArray read(qsizetype minBytes, int timeoutMs = 3000);
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // held open so the line stays up between opens of the tool
    QString m_slavePath;
};

// A port as the system lists it.
PortEntry portEntry(int number, const QString &device, const QString &serialNumber = QString(), quint16 vendorId = 0,
                    quint16 productId = 0);

// The text of a PDF file as a reader extracts it (pdftotext, UTF-8), and
// its page count (pdfinfo); nothing when the tools are missing.
struct PdfText
{
    QString text;
    int pages = 0;
};
PdfText ReadPdf(const QString &path);
bool CanReadPdf();

// Hex text of bytes, "C0 11 2A 00 FF FF".
QString hex(const QByteArray &bytes);
QByteArray fromHex(const char *spaced);

} // namespace tavik::test
