#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>

#include <array>

namespace tavik {

// The 21 text fields of a device row.
enum DeviceField : int {
    RowIndex = 0,
    Col4Text = 1,
    Col12Text = 2,
    Col16Text = 3,
    JamFlag = 4,
    AttenFlag = 5,
    MsgKind = 6,
    DeviceId = 7,
    DeviceType = 8,
    Col47Text = 9,
    Col52Text = 10,
    Rssi1Low = 11,
    Rssi2Low = 12,
    Col73Text = 13,
    Path1Mark = 14,
    Path2Mark = 15,
    PacketCount = 16,
    Message = 17,
    Rssi1High = 18,
    Rssi2High = 19,
    StatusCode = 20,
    DeviceFieldCount = 21
};

// One row per device heard since the table was last cleared, in the order the
// devices were first heard, at rows 1 to 1000. Lookup by ID is a hash, so the
// cost of a line does not grow with the number of devices.
class DeviceTable
{
public:
    using Row = std::array<QByteArray, DeviceFieldCount>;
    static constexpr int FirstRow = 1;
    static constexpr int LastRow = 1000;
    static constexpr int Capacity = LastRow - FirstRow + 1;

    // Text of a cell; every cell never written reads as empty text.
    const QByteArray &cell(int row, int field) const;
    // The row of a device, or 0 when it is not in the table.
    int FindDeviceRow(QByteArrayView id) const;
    // A fresh row for a new device, or 0 when the table is full.
    int allocateRow(const QByteArray &id);
    Row &row(int row);
    // Changes whenever the row may have been written (handed out by row(),
    // allocated, moved or cleared); never the same for two rows or two tables,
    // so a view can keep what it made of a row until this changes.
    quint64 revision(int row) const;

    // Highest row in use (0 when none); rows above it are empty.
    int NextRow() const { return m_nextRow; }
    int deviceCount() const { return int(m_byId.size()); }

    // True the first time a device is turned away from a full table.
    bool noteRefused(const QByteArray &id);

    // Empties every row; the row numbering goes on where it was.
    void ClearDeviceTable();
    // Empties every row and starts the numbering again at the first row.
    void ResetDeviceTable();

private:
    void compact();
    void touch(int row);

    QList<Row> m_rows = QList<Row>(LastRow + 1);
    QList<quint64> m_revisions = QList<quint64>(LastRow + 1);
    QHash<QByteArray, int> m_byId;
    QSet<QByteArray> m_refused;
    int m_nextRow = 0;
};

} // namespace tavik
