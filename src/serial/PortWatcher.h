#pragma once

// The one source of the machine's port list, for the port box and for the
// watch that waits for a lost adapter. Listing the ports costs about 15 ms
// (udev, sysfs), so the list is taken when asked (refresh) and, while
// watching, whenever a device node comes or goes: the watcher follows /dev
// and /dev/serial/by-id, and lists a few more times after a change while udev
// fills in a new adapter's details. Where there are no device folders to
// follow (Windows) it lists at every poll while watching.

#include "serial/PortList.h"

#include <QAbstractListModel>
#include <QObject>
#include <QTimer>

#include <functional>

class QFileSystemWatcher;

namespace tavik {

class PortWatcher : public QObject
{
    Q_OBJECT

public:
    using PortLister = std::function<QList<PortEntry>()>;

    static constexpr int DefaultPollMs = 1000;
    // Lists taken after a device node changed, one a poll.
    static constexpr int ListsAfterChange = 3;

    explicit PortWatcher(PortLister listPorts, QObject *parent = nullptr);
    ~PortWatcher() override;

    // The ports as last listed; none before the first refresh or watch.
    const QList<PortEntry> &ports() const { return m_ports; }
    // Lists now; portsChanged when the list differs from the last one.
    void refresh();

    // Follows the device folders (a port open has nothing to follow); starting
    // lists at once.
    void setWatching(bool on);
    bool isWatching() const { return m_watching; }
    void setPollInterval(int ms) { m_poll.setInterval(ms); }

Q_SIGNALS:
    void portsChanged();

private:
    void nodesChanged();
    void poll();

    PortLister m_listPorts;
    QList<PortEntry> m_ports;
    QFileSystemWatcher *m_folders = nullptr;
    QTimer m_poll;
    int m_listsLeft = 0;
    bool m_watching = false;
};

// The port box's rows: the number shown, the device as the item's data, the
// adapter's details as its tooltip (read by screen readers as the description).
class PortListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int DeviceRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    void setPorts(const QList<PortEntry> &ports);
    const QList<PortEntry> &ports() const { return m_ports; }
    // The port of a row; nothing outside the rows.
    std::optional<PortEntry> entry(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<PortEntry> m_ports;
};

} // namespace tavik
