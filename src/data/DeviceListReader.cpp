/*
 * Fills the zone table from device-list lines, the reception's count of record lines picking the
 * four entries the next one writes, and leaves it to the caller to check DeviceDisplayMode before
 * passing a line.
 */
#include "data/DeviceListReader.h"

#include "common/Basic.h"

namespace tavik {

void StartDeviceListReception(DeviceListReception &reception)
{
    reception.DeviceDisplayMode = True;
    reception.ZoneLineCount = 0;
}

void ParseDeviceListLine(DeviceListReception &reception, ZoneTable &zones, QByteArrayView line)
{
    if (line.startsWith('C'))
        return;
    if (line.contains(QByteArrayView("id"))) {
        for (int k = 0; k < 4; ++k) {
            // With two record lines stored, k = 1 gives entry 9, its ID read from position 25 and
            // its code from 35.
            const int i = 4 * reception.ZoneLineCount + k;
            // Room for twelve lines and the first zone of a thirteenth; the rest has no entry.
            if (i >= ZoneTable::Entries)
                break;
            zones.ZoneID[i] = Mid(line, 5 + 20 * k, 5);
            zones.ZoneLabel[i] = QString::fromLatin1(zones.ZoneID[i]);
            zones.ZoneCode[i] = Mid(line, 15 + 20 * k, 2);
        }
        // Holding at the qint16 maximum keeps the count from wrapping to a negative index.
        if (reception.ZoneLineCount < 32767)
            ++reception.ZoneLineCount;
        return;
    }
    if (line.contains(QByteArrayView("none")))
        reception.DeviceDisplayMode = False;
}

void EndDeviceListReception(DeviceListReception &reception)
{
    reception.DeviceDisplayMode = False;
    reception.ZoneLineCount = 0;
}

} // namespace tavik
