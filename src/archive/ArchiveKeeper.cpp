#include "archive/ArchiveKeeper.h"

namespace tavik {

ArchiveKeeper::ArchiveKeeper(std::unique_ptr<Archive> local, ServerOpener server)
    : m_local(std::move(local))
    , m_openServer(std::move(server))
{
}

bool ArchiveKeeper::save(const ArchivedVisit &visit)
{
    m_error.clear();
    if (!m_local->save(visit, hasServer())) {
        m_error = m_local->lastError();
        return false;
    }
    if (hasServer())
        send();
    return true;
}

int ArchiveKeeper::send()
{
    if (!hasServer())
        return 0;
    const QList<QueuedVisit> queue = m_local->queuedVisits();
    if (queue.isEmpty())
        return 0;
    if (!m_server) {
        ArchiveOpen opened;
        m_server = m_openServer(&opened);
        if (!m_server || opened.readOnly) {
            m_error = opened.message;
            m_server.reset();
            return 0;
        }
    }
    int sent = 0;
    for (const QueuedVisit &queued : queue) {
        const std::optional<ArchivedVisit> visit = m_local->visit(queued.id);
        if (!visit) {
            // Gone from the file: nothing to send.
            m_local->unqueue(queued.id);
            continue;
        }
        if (!m_server->save(*visit)) {
            // The connection is opened anew next time.
            m_error = m_server->lastError();
            m_server.reset();
            break;
        }
        // Saved again meanwhile (another copy of the tool, or the window
        // while this runs on the sender's thread): it stays, to go again.
        m_local->unqueue(queued.id, queued.stamp);
        ++sent;
    }
    if (sent == queue.size())
        m_error.clear();
    return sent;
}

int ArchiveKeeper::waiting()
{
    return hasServer() ? int(m_local->queued().size()) : 0;
}

} // namespace tavik
