#pragma once

#include "data/DeviceTable.h"
#include "presentation/ColourRule.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavik {

// Mean signal level of a row, from its lowest and latest levels per path.
qint16 AverageLevel(const DeviceTable &table, int row);

struct ShownRow
{
    int row = 0;
    QString statusText;
    qint16 average = 0;
};

// What one refresh tick presents.
struct RefreshResult
{
    QStringList summary;          // the device summary, in row order
    QList<QByteArray> discovered; // IDs offered to the discovery list, in row order
    QList<ShownRow> shown;        // rows for the dashboard, in row order
};

struct DiscoverySwitches
{
    bool enableDiscovery = false;
    bool shortRange = true;
};

// Walks rows 1 to 1000; a row is shown when its ID and status code are both set.
// A row's texts are made again only when the row has been written since the
// last tick: a site of 1000 devices changes a few dozen rows between ticks,
// and the others keep the texts they had without their cells being read.
class RefreshCycle
{
public:
    RefreshResult tick(const DeviceTable &table, DiscoverySwitches discovery, const QLocale &locale = QLocale());

private:
    struct Made
    {
        // The table row's when these were made; 0 until then (a row with an
        // ID has been written, so its revision is never 0).
        quint64 revision = 0;
        QString summary;
        QString statusText;
        qint16 average = 0;
    };
    std::vector<Made> m_rows;
    QLocale m_locale;
};

// One tick of a cycle of its own: everything made afresh.
RefreshResult RefreshTick(const DeviceTable &table, DiscoverySwitches discovery, const QLocale &locale = QLocale());

} // namespace tavik
