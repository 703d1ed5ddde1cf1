#include "presentation/RefreshCycle.h"

#include "common/Basic.h"
#include "presentation/StatusDecoder.h"

#include <cstdlib>
#include <limits>

namespace tavik {

namespace {
// Levels are three characters, so the conversion never overflows; saturate anyway
// rather than stop the refresh on a hand-made table.
int toInt16(double v)
{
    if (const auto i = CInt(v))
        return *i;
    return v < 0 ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint16>::max();
}
} // namespace

qint16 AverageLevel(const DeviceTable &table, int row)
{
    const int low1 = toInt16(Val(table.cell(row, Rssi1Low)));
    const int low2 = toInt16(Val(table.cell(row, Rssi2Low)));
    if (Val(table.cell(row, Rssi1High)) < 1)
        return qint16(toInt16((low1 + low2) / 2.0));
    const double a = (low1 + toInt16(Val(table.cell(row, Rssi1High)))) / 2.0;
    const double b = (low2 + toInt16(Val(table.cell(row, Rssi2High)))) / 2.0;
    return qint16(toInt16((a + b) / 2.0));
}

RefreshResult RefreshTick(const DeviceTable &table, DiscoverySwitches discovery, const QLocale &locale)
{
    RefreshResult result;
    const int last = qMin(table.NextRow(), DeviceTable::LastRow);
    for (int row = DeviceTable::FirstRow; row <= last; ++row) {
        const QByteArray &id = table.cell(row, DeviceId);
        const QByteArray &code = table.cell(row, StatusCode);
        if (id.isEmpty() || code.isEmpty())
            continue;
        ShownRow shown{row, DecodeStatus(code, table.cell(row, DeviceType), locale), AverageLevel(table, row)};
        result.summary.append(QString::fromLatin1(id) + QLatin1Char('-') + QString::fromLatin1(code) +
                              QLatin1Char('-') + shown.statusText);
        if (discovery.enableDiscovery && (!discovery.shortRange || shown.average > -18))
            result.discovered.append(id);
        result.shown.append(std::move(shown));
    }
    return result;
}

} // namespace tavik
