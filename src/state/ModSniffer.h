#pragma once

// The state shared by the window's handlers for the whole run. One instance is
// made at start-up and handed to every part that reads or writes it.

#include "data/DeviceHealth.h"
#include "data/DeviceListReader.h"
#include "data/DeviceTable.h"
#include "data/SnifferParser.h"
#include "data/ZoneTable.h"
#include "link/CommandFrames.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavik {

struct ModSniffer
{
    QString CommSettings;
    QString ComPort;
    QString LogSetting;
    QString ExtendedSetting;

    // Mode flags, True = -1.
    qint16 SnifferActive = 0;
    qint16 SurveyActive = 0;
    qint16 LearnActive = 0;
    qint16 DeleteActive = 0;

    qint16 SensorListLoaded = 0;
    qint16 ZoneClearPending = 0;

    // DeviceDisplayMode and ZoneLineCount.
    DeviceListReception Reception;

    DeviceTable Devices;
    ZoneTable Zones;
    // What is known of each device beyond its row: history, health, warnings.
    DeviceHealth Health;
    PresetFrames Frames;
};

// Every received line, with the parts of the state the parser uses; a stored
// packet goes into the device's history at timeMs (ms since the epoch) and,
// when that time is known rather than estimated, counts as listening.
inline ParseOutcome ParseRepeaterLine(ModSniffer &state, QByteArrayView line,
                                      qint64 timeMs = QDateTime::currentMSecsSinceEpoch(), bool timeKnown = true)
{
    ParseOutcome outcome = ParseRepeaterLine(state.Devices, state.Zones, state.Reception, line);
    if (const auto &h = outcome.heard) {
        state.Health.add(h->id, h->type, Packet{timeMs, qint16(h->level), h->path, h->status});
        if (timeKnown)
            state.Health.listenedAt(timeMs);
    }
    return outcome;
}

} // namespace tavik
