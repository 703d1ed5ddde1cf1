// The line assembler under random chunkings: every complete line comes out
// once, in order, byte for byte (of an over-long line its newest bytes); the
// rest waits in the buffer.

#include "link/LineAssembler.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>

using tavik::LineAssembler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte seeds the chunk sizes, the second says how often the rest
    // repeats: a few kilobytes of input make streams well past the line bound.
    unsigned seed = data[0];
    const int repeats = 1 + data[1] % 64;
    const QByteArray piece(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const QByteArray input = piece.repeated(repeats);

    LineAssembler assembler;
    const QByteArray &buffer = assembler.pending();
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < input.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype n = std::min<qsizetype>(1 + (seed >> 16) % 4096, input.size() - at);
        assembler.append(QByteArrayView(input).sliced(at, n), lines);
        at += n;
    }

    // Reference: split at LF; a CR right before or right after it belongs to
    // the line end; a line keeps its newest MaxLineText bytes.
    QList<QByteArray> expected;
    qsizetype start = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input.at(i) != '\n')
            continue;
        qsizetype end = i;
        if (end > start && input.at(end - 1) == '\r')
            --end;
        const qsizetype first = std::max(start, end - LineAssembler::MaxLineText);
        expected.append(input.mid(first, end - first) + "\r\n");
        start = i + 1;
        if (start < input.size() && input.at(start) == '\r')
            ++start;
        i = start - 1;
    }
    if (lines != expected)
        std::abort();
    for (const QByteArray &line : lines) {
        if (line.size() > LineAssembler::MaxPending)
            std::abort();
    }
    if (buffer != input.mid(start).right(LineAssembler::MaxPending))
        std::abort();
    return 0;
}
