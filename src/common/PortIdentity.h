#pragma once

#include <QString>

namespace tavik {

// What tells one serial adapter from another when the port numbers shift.
struct PortIdentity
{
    QString device;
    QString serialNumber;
    quint16 vendorId = 0;
    quint16 productId = 0;

    bool operator==(const PortIdentity &) const = default;
};

} // namespace tavik
