#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace tavik {

// Cuts the received byte stream into lines. A line ends at an LF; a CR right
// before it (CR LF) or right after it (LF CR) belongs to the line end, also
// when the two arrive in different chunks. Every line is handed on with CR LF
// attached, whatever ended it, so that the parser's fixed columns and the
// "last two characters" rules of the traffic list and the log see what the
// repeater sends. A CR anywhere else is ordinary data. Unfinished text waits in
// the buffer. No line handed on is longer than MaxPending bytes, CR LF
// included: of a longer line only the newest bytes are kept, and so are only
// the newest MaxPending bytes of unfinished text.
class LineAssembler
{
public:
    static constexpr qsizetype MaxPending = 32767;
    static constexpr qsizetype MaxLineText = MaxPending - 2;

    // Appends a chunk and adds every line it completes to lines, in order.
    void append(QByteArrayView chunk, QList<QByteArray> &lines);
    // Drops a half line left from an earlier connection. A port just opened
    // may hand over the tail of a line whose start was sent before: with
    // dropFirstLine, the text up to the first line end is not handed on.
    void reset(bool dropFirstLine = false);
    bool droppingFirstLine() const { return m_dropFirst; }

    const QByteArray &pending() const { return m_buffer; }

private:
    QByteArray m_buffer;      // RxBuffer: received bytes not yet cut into lines
    qsizetype m_scanned = 0;  // bytes of m_buffer already searched for LF
    bool m_afterLf = false;   // the last line ended at the end of a chunk: a CR next is its line end
    bool m_dropFirst = false; // the next line is the tail of one cut by the open
};

} // namespace tavik
