#pragma once

// Where the visits go: always into the SQLite file on the laptop, and, for a
// company, on to its PostgreSQL server. Offline first: a visit the server
// cannot take now waits in the file's queue and goes when the server is
// back, each exactly once (the server's save is idempotent, and a visit
// leaves the queue only once the server holds it).

#include "archive/Archive.h"

#include <functional>

namespace tavik {

class ArchiveKeeper
{
public:
    // Opens the company's server when asked (nothing and a message when it
    // cannot be reached); none: no server, the file alone.
    using ServerOpener = std::function<std::unique_ptr<Archive>(ArchiveOpen *result)>;

    explicit ArchiveKeeper(std::unique_ptr<Archive> local, ServerOpener server = {});

    Archive &local() { return *m_local; }
    bool hasServer() const { return bool(m_openServer); }

    // Saves the visit in the file (queued for the server when there is one),
    // then sends what waits. False only when the file did not take it.
    bool save(const ArchivedVisit &visit);
    // Sends the waiting visits to the server, oldest first, until one fails;
    // how many went.
    int send();
    // How many visits wait for the server.
    int waiting();
    // Why the last save or send did not go through; empty when it did.
    QString lastError() const { return m_error; }

private:
    std::unique_ptr<Archive> m_local;
    ServerOpener m_openServer;
    std::unique_ptr<Archive> m_server;
    QString m_error;
};

} // namespace tavik
