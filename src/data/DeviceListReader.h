#pragma once

#include "data/ZoneTable.h"

#include <QByteArrayView>

namespace tavik {

// The state of one reception of the repeater's device list: while
// DeviceDisplayMode is on, every received line is read as a device-list line.
struct DeviceListReception
{
    qint16 DeviceDisplayMode = 0; // True = -1
    qint16 ZoneLineCount = 0;     // record lines stored in this reception
};

// The repeater's list of learned devices, four zones a line, closed by a line
// holding "none" or by the reception timer. The caller starts and stops the
// timer; these only move the reception and the zone table.
void StartDeviceListReception(DeviceListReception &reception);
void ParseDeviceListLine(DeviceListReception &reception, ZoneTable &zones, QByteArrayView line);
void EndDeviceListReception(DeviceListReception &reception);

} // namespace tavik
