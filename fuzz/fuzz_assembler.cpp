// The line assembler under random chunkings: every complete line comes out
// once, in order, byte for byte; the rest waits in the buffer.

#include "LineAssembler.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>

using tavik::LineAssembler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the chunk sizes; the rest is the stream.
    unsigned seed = data[0];
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (input.size() > LineAssembler::MaxPending)
        return 0;

    QByteArray buffer;
    LineAssembler assembler(buffer);
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < input.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype n = std::min<qsizetype>(1 + (seed >> 16) % 64, input.size() - at);
        assembler.append(QByteArrayView(input).sliced(at, n), lines);
        at += n;
    }

    // Reference: split at LF, a CR right before it belongs to the line end.
    QList<QByteArray> expected;
    qsizetype start = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input.at(i) != '\n')
            continue;
        qsizetype end = i;
        if (end > start && input.at(end - 1) == '\r')
            --end;
        expected.append(input.mid(start, end - start) + "\r\n");
        start = i + 1;
    }
    if (lines != expected)
        std::abort();
    if (buffer != input.mid(start))
        std::abort();
    return 0;
}
