// The reader of recorded traffic under random chunkings: a traffic log or a
// capture of any bytes (dates in numbers or month names, line ends of any
// kind, one stamp for many records) gives the same records however it is
// cut, every record is a line with CR LF, and no record is longer than a
// received line.

#include "link/LineAssembler.h"
#include "session/RecordedLog.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>

using tavik::LineAssembler;
using tavik::RecordedLog;

namespace {
QList<RecordedLog::Record> readAll(RecordedLog::Kind kind, QByteArrayView input, unsigned seed, int *damaged,
                                   bool *truncated)
{
    RecordedLog reader(kind);
    // As a replay does: the order of day and month from the whole file first.
    reader.settleDateOrder(input);
    QList<RecordedLog::Record> records;
    for (qsizetype at = 0; at < input.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype n = seed == 0 ? input.size() : std::min<qsizetype>(1 + (seed >> 16) % 512, input.size() - at);
        reader.append(input.sliced(at, n), records);
        at += n;
    }
    reader.finish(records);
    *damaged = reader.damagedLines();
    *truncated = reader.truncatedAtEnd();
    return records;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned seed = data[0] | 1u;
    const QByteArrayView input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const RecordedLog::Kind kind = RecordedLog::detect(input.first(std::min<qsizetype>(input.size(), 64 * 1024)));
    for (const RecordedLog::Kind k : {RecordedLog::Kind::TrafficLog, RecordedLog::Kind::Capture}) {
        int damagedWhole = 0, damagedCut = 0;
        bool truncatedWhole = false, truncatedCut = false;
        const auto whole = readAll(k, input, 0, &damagedWhole, &truncatedWhole);
        const auto cut = readAll(k, input, seed, &damagedCut, &truncatedCut);
        if (whole.size() != cut.size() || damagedWhole != damagedCut || truncatedWhole != truncatedCut)
            std::abort();
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (whole[i].line != cut[i].line || whole[i].time != cut[i].time)
                std::abort();
            if (!whole[i].line.endsWith("\r\n") || whole[i].line.size() > LineAssembler::MaxPending + 130)
                std::abort();
        }
    }
    (void)kind;
    return 0;
}
