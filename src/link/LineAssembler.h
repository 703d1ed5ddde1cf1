#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace tavik {

// Cuts the received byte stream into lines. A line ends at CR LF or at LF
// alone; a CR and its LF in different chunks count as one line end. Every line
// is handed on with CR LF attached, whatever ended it, so that the parser's
// fixed columns and the "last two characters" rules of the traffic list and
// the log see what the repeater sends. A CR that is not followed by LF is
// ordinary data. Unfinished text waits in the buffer; past MaxPending bytes
// without a line end only the newest MaxPending bytes are kept.
class LineAssembler
{
public:
    static constexpr qsizetype MaxPending = 32767;

    explicit LineAssembler(QByteArray &buffer);

    // Appends a chunk and adds every line it completes to lines, in order.
    void append(QByteArrayView chunk, QList<QByteArray> &lines);
    // Drops a half line left from an earlier connection.
    void reset();

    const QByteArray &pending() const { return m_buffer; }

private:
    QByteArray &m_buffer;
    qsizetype m_scanned = 0; // bytes of m_buffer already searched for LF
};

} // namespace tavik
