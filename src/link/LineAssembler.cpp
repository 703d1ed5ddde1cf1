#include "LineAssembler.h"

#include <cstring>

namespace tavik {

LineAssembler::LineAssembler(QByteArray &buffer)
    : m_buffer(buffer)
{
}

void LineAssembler::reset()
{
    m_buffer.clear();
    m_scanned = 0;
}

void LineAssembler::append(QByteArrayView chunk, QList<QByteArray> &lines)
{
    m_buffer.append(chunk);
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype start = 0;
    qsizetype from = m_scanned;
    while (from < size) {
        const void *hit = std::memchr(data + from, '\n', size_t(size - from));
        if (!hit)
            break;
        const qsizetype lf = static_cast<const char *>(hit) - data;
        qsizetype end = lf;
        if (end > start && data[end - 1] == '\r')
            --end;
        QByteArray line;
        line.reserve(end - start + 2);
        line.append(data + start, end - start).append("\r\n", 2);
        lines.append(std::move(line));
        start = lf + 1;
        from = start;
    }
    if (start > 0)
        m_buffer.remove(0, start);
    if (m_buffer.size() > MaxPending)
        m_buffer.remove(0, m_buffer.size() - MaxPending);
    m_scanned = m_buffer.size();
}

} // namespace tavik
