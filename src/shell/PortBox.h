#pragma once

// The port box (Combo2): its rows follow the machine's ports while no port is
// open, its text stays what the technician typed or picked, and a port picked
// from the list means that adapter while a typed number means the number.

#include "files/ToolSettings.h"
#include "serial/PortWatcher.h"
#include "session/ConnectionController.h"

#include <QObject>

class QComboBox;

namespace tavik {

class PortBox : public QObject
{
    Q_OBJECT

public:
    // retryMs: how soon the rows are filled again when the list was open.
    PortBox(QComboBox *box, PortWatcher &watcher, ConnectionController &connection, int retryMs,
            QObject *parent = nullptr);

    // At the start: the first port, or what the settings file names (a
    // number, or a device), and the adapter that number stands for.
    void start(const QString &configured, const std::optional<StoredPort> &stored);
    // Follows the watcher's list; not under an open port (the box is
    // hidden), nor while the technician has the list open.
    void fill();

private:
    QComboBox *m_box;
    PortWatcher &m_watcher;
    ConnectionController &m_connection;
    PortListModel *m_model;
    int m_retryMs;
};

} // namespace tavik
