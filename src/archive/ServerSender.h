#pragma once

// Sends the visits waiting in the laptop's archive to the company's server,
// on a thread of its own: a server that is slow, or cannot be reached until
// its connection times out, never holds up the window or the serial line.
// The thread opens its own connection to the laptop's file and its own to
// the server.

#include "common/ServerSettings.h"

#include <QObject>
#include <QThread>

namespace tavik {

class ServerSender : public QObject
{
    Q_OBJECT

public:
    ServerSender(const QString &localPath, const ServerSettings &server, int timeoutSeconds, QObject *parent = nullptr);
    // Waits for a send under way to end (at most the connection's timeout).
    ~ServerSender() override;

    const ServerSettings &server() const { return m_server; }
    bool busy() const { return m_busy; }
    // Sends what waits, oldest first; the password empty: libpq's password
    // file. False (nothing started) while a send goes on.
    bool send(const QString &password = {});

Q_SIGNALS:
    // A send ended: how many visits went; why not all of them did (empty when
    // they did); needsPassword: the server wants a password it was not given,
    // or refused the one given.
    void finished(int sent, const QString &error, bool needsPassword);

private:
    class Worker;
    ServerSettings m_server;
    QThread m_thread;
    Worker *m_worker;
    bool m_busy = false;
};

} // namespace tavik
