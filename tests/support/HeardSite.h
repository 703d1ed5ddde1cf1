#pragma once

// An installation heard for a while, without a window: the shared state and
// the inspector's table over it, records fed at seconds after T0 (08:00 on
// 2026-12-13), the tool listening from T0. For tests that link the state
// and presentation layers.

#include "presentation/InspectorModel.h"
#include "state/ModSniffer.h"
#include "support/SnifferLine.h"

#include <QDateTime>

namespace tavik::test {

inline qint64 T0()
{
    return QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0)).toMSecsSinceEpoch();
}

struct HeardSite
{
    ModSniffer s;
    InspectorModel model{s.Devices, s.Zones, s.Health, QLocale::c()};
    HeardSite() { s.Health.setListeningAssured(true, T0()); }

    // A PIR/DUAL (type code 12) heard at T0 + second.
    void hear(const QByteArray &id, qint64 second, int level, char path = '1', const QByteArray &status = "000")
    {
        ParseRepeaterLine(
            s, SnifferLine(id, "s", "0000", status, QByteArray::number(level), QByteArray(1, path), "12").line(),
            T0() + second * 1000);
    }
    // Zone 1 to 49 holds the device, with a label.
    void zone(int number, const QByteArray &id, const QString &label)
    {
        s.Zones.ZoneID[size_t(number - 1)] = id;
        s.Zones.ZoneLabel[size_t(number - 1)] = label;
    }
};

} // namespace tavik::test
