#pragma once

#include "data/DeviceTable.h"
#include "presentation/ColourRule.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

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
RefreshResult RefreshTick(const DeviceTable &table, DiscoverySwitches discovery, const QLocale &locale = QLocale());

} // namespace tavik
