/*
 * Builds a sniffer line by laying each field over a row of blanks at its fixed columns, so a short
 * or empty field leaves blanks behind it.
 */
#include "data/SnifferFormat.h"

#include <algorithm>

namespace tavik {

namespace {
void put(QByteArray &line, SnifferColumn::Range r, const QByteArray &text)
{
    const qsizetype n = std::min<qsizetype>(text.size(), r.length);
    // Replacing exactly n characters keeps the line's length, so later columns do not shift.
    line.replace(r.start - 1, n, text.constData(), n);
}
} // namespace

QByteArray FormatSnifferLine(const SnifferRecordText &rec)
{
    using namespace SnifferColumn;
    QByteArray line(LineLength, ' ');
    put(line, Col4, rec.col4);
    put(line, Col16, rec.col16);
    put(line, Jam, rec.jamming ? QByteArrayLiteral("j") : QByteArrayLiteral("."));
    put(line, Atten, rec.attenuated ? QByteArrayLiteral("*") : QByteArrayLiteral("."));
    put(line, Kind, QByteArray(1, rec.kind));
    put(line, Id, rec.id);
    put(line, Type, rec.type);
    put(line, Col47, rec.col47);
    put(line, Col52, rec.col52);
    // Three characters must hold the level: -120 is written as -99, where cutting the text would
    // leave -12.
    const int level = std::clamp(rec.level, -99, 999);
    put(line, Level, QByteArray::number(level).rightJustified(3, ' '));
    put(line, Col73, rec.col73);
    put(line, Path, QByteArray(1, rec.path));
    put(line, Message, rec.message);
    // Kind 'u' starts its status three columns earlier, at 94 instead of 97.
    put(line, rec.kind == 'u' ? LongStatus : Status, rec.status);
    line.append("\r\n");
    return line;
}

} // namespace tavik
