/*
 * Turns the device table into what one tick shows: summary lines, IDs to offer for discovery and
 * rows for the dashboard. A row's texts and average are kept between ticks and made again when the
 * table's revision of that row differs from the kept one. A change of locale drops them all.
 * RefreshTick does the same walk on a cycle of its own, so nothing carries over.
 */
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
    // This one cell decides for both paths: below 1, the average is that of the two lows alone.
    // Otherwise lows of 40 and 50 with highs of 60 and 70 give 50 and 60 per path, so 55.
    if (Val(table.cell(row, Rssi1High)) < 1)
        return qint16(toInt16((low1 + low2) / 2.0));
    const double a = (low1 + toInt16(Val(table.cell(row, Rssi1High)))) / 2.0;
    const double b = (low2 + toInt16(Val(table.cell(row, Rssi2High)))) / 2.0;
    return qint16(toInt16((a + b) / 2.0));
}

RefreshResult RefreshCycle::tick(const DeviceTable &table, DiscoverySwitches discovery, const QLocale &locale)
{
    // The status texts are in the locale's language.
    if (m_rows.empty() || locale != m_locale) {
        m_locale = locale;
        m_rows.assign(size_t(DeviceTable::LastRow) + 1, Made());
    }
    RefreshResult result;
    const int last = qMin(table.NextRow(), DeviceTable::LastRow);
    // Every row in use is listed: grown once, not a step at a time.
    const qsizetype rows = qMax(0, last - DeviceTable::FirstRow + 1);
    result.summary.reserve(rows);
    result.shown.reserve(rows);
    for (int row = DeviceTable::FirstRow; row <= last; ++row) {
        const QByteArray &id = table.cell(row, DeviceId);
        const QByteArray &code = table.cell(row, StatusCode);
        if (id.isEmpty() || code.isEmpty())
            continue;
        Made &made = m_rows[size_t(row)];
        if (made.revision != table.revision(row)) {
            made.revision = table.revision(row);
            made.statusText = DecodeStatus(code, table.cell(row, DeviceType), locale);
            made.average = AverageLevel(table, row);
            made.summary = QString::fromLatin1(id) + QLatin1Char('-') + QString::fromLatin1(code) + QLatin1Char('-') +
                           made.statusText;
        }
        result.summary.append(made.summary);
        // With short range on, a row averaging exactly -18 is not offered, yet it stays in the
        // summary and among the shown rows.
        if (discovery.enableDiscovery && (!discovery.shortRange || made.average > -18))
            result.discovered.append(id);
        result.shown.append(ShownRow{row, made.statusText, made.average});
    }
    return result;
}

RefreshResult RefreshTick(const DeviceTable &table, DiscoverySwitches discovery, const QLocale &locale)
{
    return RefreshCycle().tick(table, discovery, locale);
}

} // namespace tavik
