/*
 * Joins received chunks in one buffer and cuts complete lines from it, carrying the search
 * position and a pending LF CR pair from one call to the next.
 */
#include "link/LineAssembler.h"

#include <cstring>

namespace tavik {

void LineAssembler::reset(bool dropFirstLine)
{
    m_buffer.clear();
    m_scanned = 0;
    m_afterLf = false;
    m_dropFirst = dropFirstLine;
}

void LineAssembler::append(QByteArrayView chunk, QList<QByteArray> &lines)
{
    if (chunk.isEmpty())
        return;
    // The LF of this pair ended the previous chunk and its line is already handed on, so the CR is
    // skipped here.
    if (m_afterLf && chunk.front() == '\r')
        chunk = chunk.sliced(1);
    m_afterLf = false;
    m_buffer.append(chunk);
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype start = 0;
    // Bytes searched by earlier calls hold no LF, so a long unfinished line is not scanned again
    // with each chunk.
    qsizetype from = m_scanned;
    while (from < size) {
        const void *hit = std::memchr(data + from, '\n', size_t(size - from));
        if (!hit)
            break;
        const qsizetype lf = static_cast<const char *>(hit) - data;
        qsizetype end = lf;
        if (end > start && data[end - 1] == '\r')
            --end;
        // Of an over-long line the newest bytes are kept, as of unfinished text.
        const qsizetype first = qMax(start, end - MaxLineText);
        if (m_dropFirst) {
            m_dropFirst = false;
        } else {
            QByteArray line;
            line.reserve(end - first + 2);
            line.append(data + first, end - first).append("\r\n", 2);
            lines.append(std::move(line));
        }
        start = lf + 1;
        if (start == size)
            m_afterLf = true;
        else if (data[start] == '\r')
            ++start;
        from = start;
    }
    // The cut lines are removed once, after the loop, because data points into the buffer until
    // then.
    if (start > 0)
        m_buffer.remove(0, start);
    if (m_buffer.size() > MaxPending)
        m_buffer.remove(0, m_buffer.size() - MaxPending);
    m_scanned = m_buffer.size();
}

} // namespace tavik
