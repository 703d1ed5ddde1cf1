#include "DeviceListReader.h"

#include "Basic.h"

namespace tavik {

void StartDeviceListReception(ModSniffer &state)
{
    state.DeviceDisplayMode = True;
    state.ZoneLineCount = 0;
}

void ParseDeviceListLine(ModSniffer &state, QByteArrayView line)
{
    if (line.startsWith('C'))
        return;
    if (line.contains(QByteArrayView("id"))) {
        for (int k = 0; k < 4; ++k) {
            const int i = 4 * state.ZoneLineCount + k;
            // Room for twelve lines and the first zone of a thirteenth; the rest has no entry.
            if (i >= ZoneTable::Entries)
                break;
            state.Zones.ZoneID[i] = Mid(line, 5 + 20 * k, 5);
            state.Zones.ZoneLabel[i] = QString::fromLatin1(state.Zones.ZoneID[i]);
            state.Zones.ZoneCode[i] = Mid(line, 15 + 20 * k, 2);
        }
        if (state.ZoneLineCount < 32767)
            ++state.ZoneLineCount;
        return;
    }
    if (line.contains(QByteArrayView("none")))
        state.DeviceDisplayMode = False;
}

void EndDeviceListReception(ModSniffer &state)
{
    state.DeviceDisplayMode = False;
    state.ZoneLineCount = 0;
}

} // namespace tavik
