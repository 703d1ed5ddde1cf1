#include "data/DeviceTable.h"

#include <atomic>

namespace tavik {

namespace {
const QByteArray EmptyText;
// One clock for every table: a revision is never repeated.
std::atomic<quint64> RevisionClock{0};
} // namespace

void DeviceTable::touch(int row)
{
    m_revisions[row] = RevisionClock.fetch_add(1, std::memory_order_relaxed) + 1;
}

quint64 DeviceTable::revision(int row) const
{
    return row < 0 || row > LastRow ? 0 : m_revisions.at(row);
}

const QByteArray &DeviceTable::cell(int row, int field) const
{
    if (row < 0 || row > LastRow || field < 0 || field >= DeviceFieldCount)
        return EmptyText;
    return m_rows.at(row)[field];
}

int DeviceTable::FindDeviceRow(QByteArrayView id) const
{
    // Looked up without copying the ID: this runs for every packet.
    return m_byId.value(QByteArray::fromRawData(id.data(), id.size()), 0);
}

int DeviceTable::allocateRow(const QByteArray &id)
{
    if (m_byId.size() >= Capacity)
        return 0;
    if (m_nextRow >= LastRow)
        compact();
    const int r = ++m_nextRow;
    m_rows[r] = Row();
    touch(r);
    m_byId.insert(id, r);
    return r;
}

DeviceTable::Row &DeviceTable::row(int row)
{
    touch(row);
    return m_rows[row];
}

void DeviceTable::compact()
{
    // After a clear the rows in use sit at the top of the range; move them down
    // to the first rows, keeping their order, so the table holds its full count.
    int to = FirstRow;
    for (int from = FirstRow; from <= m_nextRow; ++from) {
        const QByteArray &id = m_rows.at(from)[DeviceId];
        auto it = m_byId.find(id);
        if (it == m_byId.end() || it.value() != from)
            continue;
        if (to != from) {
            m_rows[to] = std::move(m_rows[from]);
            m_rows[from] = Row();
            touch(from);
            it.value() = to;
        }
        m_rows[to][RowIndex] = QByteArray::number(to);
        touch(to);
        ++to;
    }
    m_nextRow = to - 1;
}

bool DeviceTable::noteRefused(const QByteArray &id)
{
    // Garbage on the line can spell endless IDs; forget old ones rather than grow.
    if (m_refused.size() >= 4096)
        m_refused.clear();
    if (m_refused.contains(id))
        return false;
    m_refused.insert(id);
    return true;
}

void DeviceTable::ClearDeviceTable()
{
    for (int r = 0; r <= LastRow; ++r) {
        m_rows[r] = Row();
        touch(r);
    }
    m_byId.clear();
    m_refused.clear();
}

void DeviceTable::ResetDeviceTable()
{
    ClearDeviceTable();
    m_nextRow = 0;
}

} // namespace tavik
