/*
 * Splits a device's bytes into values in one forward pass, holding one chunk at a time. peek()
 * refills the buffer and get() consumes from it; next() and atEnd() are built on these two.
 * m_afterComma carries over between calls that a comma has promised another value.
 */
#include "common/ValueReader.h"

namespace tavik {

namespace {
constexpr qint64 ChunkSize = 64 * 1024;
}

ValueReader::ValueReader(QIODevice &device, qsizetype maxValueLength)
    : m_device(device)
    , m_maxValueLength(maxValueLength)
{
}

int ValueReader::peek()
{
    if (m_pos >= m_buffer.size()) {
        if (m_eof)
            return -1;
        m_buffer = m_device.read(ChunkSize);
        m_pos = 0;
        if (m_buffer.isEmpty()) {
            m_eof = true;
            return -1;
        }
    }
    // The cast keeps a byte of 0xFF at 255, apart from the -1 that means the end.
    return static_cast<unsigned char>(m_buffer.at(m_pos));
}

int ValueReader::get()
{
    const int c = peek();
    if (c >= 0)
        ++m_pos;
    return c;
}

// Consumes the blanks and line ends it passes, so empty lines that next() would return as empty
// values are lost. After a comma it consumes nothing, as a value is still due.
bool ValueReader::atEnd()
{
    if (m_afterComma)
        return false;
    for (int c = peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = peek())
        get();
    return peek() < 0;
}

// The text 1,"a,b" x, gives "1", then "a,b", then an empty value for the last comma, then nothing.
std::optional<QByteArray> ValueReader::next()
{
    while (peek() == ' ' || peek() == '\t')
        get();

    int c = peek();
    if (c < 0) {
        // A trailing comma still announces one (empty) value.
        if (m_afterComma) {
            m_afterComma = false;
            return QByteArray();
        }
        return std::nullopt;
    }

    QByteArray value;
    auto keep = [&](int ch) {
        if (value.size() < m_maxValueLength)
            value.append(char(ch));
    };
    auto endOfLine = [&](int ch) {
        // CR LF counts as one line end.
        if (ch == '\r' && peek() == '\n')
            get();
    };

    if (c == '"') {
        get();
        // Line ends are kept inside quotes; without a closing quote the value runs to the end of
        // the file.
        while ((c = get()) >= 0 && c != '"')
            keep(c);
        // Skip what follows the closing quote, up to and including the separator.
        while ((c = get()) >= 0) {
            if (c == ',') {
                m_afterComma = true;
                return value;
            }
            if (c == '\r' || c == '\n') {
                endOfLine(c);
                break;
            }
        }
        m_afterComma = false;
        return value;
    }

    while ((c = get()) >= 0) {
        if (c == ',') {
            m_afterComma = true;
            while (value.endsWith(' ') || value.endsWith('\t'))
                value.chop(1);
            return value;
        }
        if (c == '\r' || c == '\n') {
            endOfLine(c);
            break;
        }
        keep(c);
    }
    m_afterComma = false;
    while (value.endsWith(' ') || value.endsWith('\t'))
        value.chop(1);
    return value;
}

} // namespace tavik
