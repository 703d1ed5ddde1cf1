/*
 * Keeps the last port list, signals when a new listing differs from it, and offers a list as rows
 * for a view. While watching, a folder change lists at once and starts the timer for a few
 * repeats; with no folders to follow, the timer runs until watching stops. Both routes end in
 * refresh, which alone compares and signals. The model keeps its own copy, replaced through
 * setPorts.
 */
#include "serial/PortWatcher.h"

#include <QDir>
#include <QFileSystemWatcher>

namespace tavik {

namespace {
// The folders whose entries change when a serial device comes or goes. The
// parent of by-id is followed too: by-id itself goes with the last adapter.
QStringList deviceFolders()
{
#ifdef Q_OS_WIN
    return {};
#else
    QStringList folders;
    for (const char *folder : {"/dev", "/dev/serial", "/dev/serial/by-id"}) {
        if (QDir(QString::fromLatin1(folder)).exists())
            folders << QString::fromLatin1(folder);
    }
    return folders;
#endif
}
} // namespace

PortWatcher::PortWatcher(PortLister listPorts, QObject *parent)
    : QObject(parent)
    , m_listPorts(std::move(listPorts))
{
    m_poll.setObjectName(QStringLiteral("portRelist"));
    m_poll.setInterval(DefaultPollMs);
    connect(&m_poll, &QTimer::timeout, this, &PortWatcher::poll);
}

PortWatcher::~PortWatcher() = default;

void PortWatcher::refresh()
{
    QList<PortEntry> now = m_listPorts();
    if (now == m_ports)
        return;
    // Stored before the signal, so a slot that calls ports() sees the new list.
    m_ports = std::move(now);
    Q_EMIT portsChanged();
}

void PortWatcher::setWatching(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    if (!on) {
        // The pointer must become null as well, because nodesChanged and poll test it to learn
        // whether folders are followed.
        delete std::exchange(m_folders, nullptr);
        m_poll.stop();
        return;
    }
    const QStringList folders = deviceFolders();
    if (!folders.isEmpty()) {
        m_folders = new QFileSystemWatcher(folders, this);
        connect(m_folders, &QFileSystemWatcher::directoryChanged, this, &PortWatcher::nodesChanged);
    } else {
        // Nothing to follow: every poll lists.
        m_poll.start();
    }
    // Listing comes after the folders are followed, so a device that arrives in between is still
    // noticed.
    refresh();
}

void PortWatcher::nodesChanged()
{
    // /dev/serial/by-id comes with the first adapter: followed from then on.
    if (m_folders) {
        const QStringList now = deviceFolders();
        const QStringList followed = m_folders->directories();
        for (const QString &folder : now) {
            if (!followed.contains(folder))
                m_folders->addPath(folder);
        }
    }
    refresh();
    // Each change restarts both the count and the interval, so a burst of changes gets its three
    // extra lists after the last one.
    m_listsLeft = ListsAfterChange;
    m_poll.start();
}

void PortWatcher::poll()
{
    refresh();
    // The count goes 2, 1, 0 and the third poll stops the timer. Without folders the count is not
    // touched and polling goes on.
    if (m_folders && --m_listsLeft <= 0)
        m_poll.stop();
}

void PortListModel::setPorts(const QList<PortEntry> &ports)
{
    // A reset makes views drop their selection, so an unchanged list must not cause one.
    if (ports == m_ports)
        return;
    beginResetModel();
    m_ports = ports;
    endResetModel();
}

std::optional<PortEntry> PortListModel::entry(int row) const
{
    if (row < 0 || row >= m_ports.size())
        return std::nullopt;
    return m_ports.at(row);
}

int PortListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_ports.size());
}

QVariant PortListModel::data(const QModelIndex &index, int role) const
{
    const std::optional<PortEntry> port = entry(index.row());
    if (!index.isValid() || !port)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::number(port->number);
    case Qt::ToolTipRole: return portToolTip(*port);
    case DeviceRole: return port->device;
    default: return {};
    }
}

} // namespace tavik
