#pragma once

#include "ModSniffer.h"

#include <QByteArrayView>

namespace tavik {

// The repeater's list of learned devices, four zones a line, closed by a line
// holding "none" or by the reception timer. The caller starts and stops the
// timer; these only move the shared state.
void StartDeviceListReception(ModSniffer &state);
void ParseDeviceListLine(ModSniffer &state, QByteArrayView line);
void EndDeviceListReception(ModSniffer &state);

} // namespace tavik
