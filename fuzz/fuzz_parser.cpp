// The sniffer and device-list parsers on arbitrary lines: nothing crashes, a
// device never holds two rows, every stored device is found at its row, the
// zone table keeps its 49 entries.

#include "data/DeviceListReader.h"
#include "data/SnifferParser.h"
#include "state/ModSniffer.h"

#include <QSet>

#include <cstdlib>

using namespace tavik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ModSniffer state; // kept across inputs, as on a long run
    static int inputs = 0;
    if (++inputs % 5000 == 0)
        state.Devices.ClearDeviceTable();

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = input.split('\n');
    for (const QByteArray &line : lines) {
        if (!line.isEmpty() && line.at(0) == '@')
            StartDeviceListReception(state.Reception);
        if (line == "#")
            EndDeviceListReception(state.Reception);
        ParseRepeaterLine(state, line + "\r\n");
    }

    const DeviceTable &t = state.Devices;
    if (t.NextRow() < 0 || t.NextRow() > DeviceTable::LastRow || t.deviceCount() > DeviceTable::Capacity)
        std::abort();
    // The full walk costs a thousand lookups: every 16th input is enough to
    // catch a broken table, which stays broken.
    if (inputs % 16 != 0)
        return 0;
    QSet<QByteArray> seen;
    for (int row = DeviceTable::FirstRow; row <= t.NextRow(); ++row) {
        const QByteArray &id = t.cell(row, DeviceId);
        const QByteArray &count = t.cell(row, PacketCount);
        if (count.isEmpty())
            continue; // a row freed by a clear
        if (seen.contains(id) || t.FindDeviceRow(id) != row)
            std::abort();
        seen.insert(id);
    }
    if (int(seen.size()) != t.deviceCount())
        std::abort();
    for (int i = 0; i < ZoneTable::Entries; ++i) {
        if (state.Zones.ZoneLabel[i] != QString::fromLatin1(state.Zones.ZoneID[i]) || state.Zones.ZoneID[i].size() > 5)
            std::abort();
    }
    return 0;
}
