#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace tavik {

// Entries 0 to 47 belong to the 48 zone panels; entry 48 is kept and saved
// but shown nowhere.
struct ZoneTable
{
    static constexpr int Entries = 49;
    static constexpr int Panels = 48;
    std::array<QByteArray, Entries> ZoneID;
    // The caption of the zone: its ID as received, or a name given in the sensor list file.
    std::array<QString, Entries> ZoneLabel;
    std::array<QByteArray, Entries> ZoneCode;
};

} // namespace tavik
