#pragma once

#include "data/DeviceListReader.h"
#include "data/DeviceTable.h"
#include "data/ZoneTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace tavik {

// What one received line asks the window to show.
struct ParseOutcome
{
    QList<QByteArray> events; // new lines for the event list, in order
    struct Lamps
    {
        quint32 jamming;
        quint32 attenuation;
    };
    std::optional<Lamps> lamps; // set by every sniffer line
    // A packet stored in the device table: the device's ID and type as its row
    // holds them, the packet's own status, level and path.
    struct Heard
    {
        QByteArray id;
        QByteArray type;
        QByteArray status;
        int level = 0;      // dBm
        char path = '?';    // receiver path '1' or '2'
        bool fresh = false; // the device has just been given its row
    };
    std::optional<Heard> heard;
};

// Every received line: the device-list reader while a reception is open,
// otherwise the sniffer record parser.
ParseOutcome ParseRepeaterLine(DeviceTable &devices, ZoneTable &zones, DeviceListReception &reception,
                               QByteArrayView line);

// True when the line reaches the end of the ID column and its ID holds no
// blank or control character; anything else is listed and logged, not stored.
bool IsSnifferRecord(QByteArrayView line);

// Stricter: the line has the shape of a sniffer record in every column the
// tool reads (kind e, s, l or u; an ID of five letters or digits; a level in
// numbers; receiver path 1 or 2). What tells a capture from any other text.
bool LooksLikeSnifferRecord(QByteArrayView line);

void ParseSnifferLine(DeviceTable &table, QByteArrayView line, ParseOutcome &outcome);

// Fields 7, 14, 15, 16, 17, 6, 11, 18, 12, 19 joined by single blanks.
QByteArray FormatEventLine(const DeviceTable &table, int row);

QByteArray DeviceTableFullEvent(QByteArrayView id);

} // namespace tavik
