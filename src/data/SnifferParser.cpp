/*
 * Turns one received line into changes of the device table and a record of what the window should
 * show. ParseRepeaterLine hands the line to the device-list reader or to ParseSnifferLine, which
 * cuts the columns, looks up the device's row and then fills a new row, restarts it for a changed
 * message or counts a repeat. Column positions count from 1. The cut views point into the received
 * line, so its bytes must stay in place until parsing ends.
 */
#include "data/SnifferParser.h"

#include "common/Basic.h"
#include "data/DeviceListReader.h"
#include "data/SnifferFormat.h"

#include <cctype>

namespace tavik {

namespace {

// What every packet is read for. The rest of the record is cut from the line
// only when it is written to a row: for a new device or a new message.
struct SnifferRecord
{
    QByteArrayView line;
    QByteArray id;
    QByteArrayView message;
    QByteArrayView status;
    QByteArrayView level;
    QByteArrayView path;
};

SnifferRecord cutRecord(QByteArrayView line)
{
    using namespace SnifferColumn;
    auto col = [&](Range range) { return MidView(line, range.start, range.length); };
    SnifferRecord r;
    r.line = line;
    r.id = col(Id).toByteArray();
    r.level = col(Level);
    r.path = col(Path);
    const QByteArrayView kind = col(Kind);
    // Any other kind leaves message and status empty, yet the packet can still be stored and
    // counted under its ID.
    if (kind == "e" || kind == "s") {
        r.message = col(SnifferColumn::Message);
        r.status = col(Status);
    } else if (kind == "l") {
        r.message = "learn";
    } else if (kind == "u") {
        r.message = col(SnifferColumn::Message);
        r.status = col(LongStatus);
    }
    return r;
}

// Insert and message change write the same fields.
void writeRecord(DeviceTable::Row &row, int rowNumber, const SnifferRecord &r)
{
    using namespace SnifferColumn;
    auto col = [&](Range range) { return Mid(r.line, range.start, range.length); };
    row[RowIndex] = QByteArray::number(rowNumber);
    row[Col4Text] = col(Col4);
    row[Col12Text] = col(Col12);
    row[Col16Text] = col(Col16);
    row[JamFlag] = col(Jam);
    row[AttenFlag] = col(Atten);
    row[MsgKind] = col(Kind);
    row[DeviceId] = r.id;
    row[DeviceType] = col(Type);
    row[Col47Text] = col(Col47);
    row[Col52Text] = col(Col52);
    row[Col73Text] = col(Col73);
    row[DeviceField::Message] = r.message.toByteArray();
    row[StatusCode] = r.status.toByteArray();
    row[Rssi1Low] = r.level.toByteArray();
    // Both lows start at this level whichever path heard the packet: a first packet at -70 gives
    // both -70, and repeats then lower each on its own.
    row[Rssi2Low] = row[Rssi1Low];
    if (r.path == "1")
        row[Path1Mark] = QByteArrayLiteral("1");
    else if (r.path == "2")
        row[Path2Mark] = QByteArrayLiteral("2");
    row[PacketCount] = QByteArrayLiteral("1");
}

ParseOutcome::Lamps lampsOf(QByteArrayView jam, QByteArrayView atten)
{
    return {jam == "j" ? Colour::Red : Colour::LightGrey, atten == "*" ? Colour::Red : Colour::LightGrey};
}

} // namespace

QByteArray FormatEventLine(const DeviceTable &table, int row)
{
    QByteArray line;
    bool first = true;
    // Empty cells keep their separator, so ten fields always give nine blanks; a device without a
    // path 2 mark shows two blanks together there.
    for (int f :
         {DeviceId, Path1Mark, Path2Mark, PacketCount, Message, MsgKind, Rssi1Low, Rssi1High, Rssi2Low, Rssi2High}) {
        if (!first)
            line.append(' ');
        first = false;
        line.append(table.cell(row, f));
    }
    return line;
}

QByteArray DeviceTableFullEvent(QByteArrayView id)
{
    return QByteArrayLiteral("Device table full: ") + id.toByteArray() + QByteArrayLiteral(" not stored");
}

bool IsSnifferRecord(QByteArrayView line)
{
    if (line.endsWith(QByteArrayView("\r\n")))
        line.chop(2);
    const SnifferColumn::Range id = SnifferColumn::Id;
    if (line.size() < id.start - 1 + id.length)
        return false;
    for (const char c : line.sliced(id.start - 1, id.length)) {
        // Where char is signed, bytes from 0x80 up would be negative and count as blanks without
        // the cast.
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return false;
    }
    return true;
}

bool LooksLikeSnifferRecord(QByteArrayView line)
{
    if (line.endsWith(QByteArrayView("\r\n")))
        line.chop(2);
    using namespace SnifferColumn;
    // Only Path is measured, so it must stay the rightmost of the columns cut here: sliced does
    // not allow a range past the end.
    if (line.size() < Path.start)
        return false;
    auto at = [&](Range r) { return line.sliced(r.start - 1, r.length); };
    const char kind = at(Kind).front();
    if (kind != 'e' && kind != 's' && kind != 'l' && kind != 'u')
        return false;
    for (const char c : at(Id)) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    }
    const QByteArrayView level = at(Level).trimmed();
    qsizetype digits = 0;
    // A minus counts only in front: "-67" gives two digits, "6-7" is refused, and "-" alone or a
    // blank column fails on the digit count below.
    for (qsizetype i = 0; i < level.size(); ++i) {
        const char c = level[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (!(i == 0 && c == '-'))
            return false;
    }
    const char path = at(Path).front();
    return digits > 0 && (path == '1' || path == '2');
}

void ParseSnifferLine(DeviceTable &table, QByteArrayView line, ParseOutcome &outcome)
{
    // Replies, blank lines and the fragment of a line cut by Connect or an
    // overrun hold no device: they would only use up rows.
    if (!IsSnifferRecord(line))
        return;
    const SnifferRecord r = cutRecord(line);
    const QByteArray &id = r.id;
    const double level = Val(r.level);

    int row = table.FindDeviceRow(id);
    const bool fresh = row == 0;
    if (row == 0) {
        row = table.allocateRow(id);
        if (row == 0) {
            if (table.noteRefused(id))
                outcome.events.append(DeviceTableFullEvent(id));
            using namespace SnifferColumn;
            // With no row to read the flags from, the lamps come from the line itself; heard stays
            // unset because nothing was stored.
            outcome.lamps = lampsOf(MidView(line, Jam.start, Jam.length), MidView(line, Atten.start, Atten.length));
            return;
        }
        writeRecord(table.row(row), row, r);
        outcome.events.append(FormatEventLine(table, row));
    } else if (table.cell(row, Message) != r.message) {
        // Formatted before the row is overwritten, so the event shows the message that has ended:
        // if A was heard 7 times and B arrives, the event says A with 7, then the row restarts as
        // B with 1. A new device is written first, since its row has nothing to show yet.
        outcome.events.append(FormatEventLine(table, row));
        DeviceTable::Row &cells = table.row(row);
        writeRecord(cells, row, r);
        cells[Rssi1High] = QByteArrayLiteral("0");
        cells[Rssi2High] = QByteArrayLiteral("0");
    } else {
        DeviceTable::Row &cells = table.row(row);
        auto repeat = [&](int mark, QByteArray markText, int low, int high) {
            cells[mark] = std::move(markText);
            // The second comparison reads the low just set, so a packet that lowers it leaves the
            // high alone: with a low of -70, a level of -82 changes only the low.
            if (level < Val(cells[low]))
                SetBytes(cells[low], r.level);
            if (level > Val(cells[low]))
                SetBytes(cells[high], r.level);
        };
        if (r.path == "1")
            repeat(Path1Mark, QByteArrayLiteral("1"), Rssi1Low, Rssi1High);
        else if (r.path == "2")
            repeat(Path2Mark, QByteArrayLiteral("2"), Rssi2Low, Rssi2High);
        SetNumberBytes(cells[PacketCount], Val(cells[PacketCount]) + 1);
    }
    outcome.lamps = lampsOf(table.cell(row, JamFlag), table.cell(row, AttenFlag));
    ParseOutcome::Heard heard;
    heard.id = id;
    heard.type = table.cell(row, DeviceType);
    // The packet's own status: a warning it carries counts even when the row keeps an older one.
    heard.status = r.status.toByteArray();
    // A level that CInt cannot convert is reported as 0; others are held within three digits, so
    // 1200 becomes 999.
    const std::optional<int> whole = CInt(level);
    heard.level = whole ? qBound(-999, *whole, 999) : 0;
    heard.path = r.path == "1" ? '1' : r.path == "2" ? '2' : '?';
    heard.fresh = fresh;
    outcome.heard = std::move(heard);
}

ParseOutcome ParseRepeaterLine(DeviceTable &devices, ZoneTable &zones, DeviceListReception &reception,
                               QByteArrayView line)
{
    ParseOutcome outcome;
    // While a list reception is on, the outcome goes back empty and the device table is not
    // touched.
    if (IsOn(reception.DeviceDisplayMode))
        ParseDeviceListLine(reception, zones, line);
    else
        ParseSnifferLine(devices, line, outcome);
    return outcome;
}

} // namespace tavik
