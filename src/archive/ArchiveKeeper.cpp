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
    const QList<QUuid> ids = m_local->queued();
    if (ids.isEmpty())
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
    for (const QUuid &id : ids) {
        const std::optional<ArchivedVisit> visit = m_local->visit(id);
        if (!visit) {
            // Gone from the file: nothing to send.
            m_local->unqueue(id);
            continue;
        }
        if (!m_server->save(*visit)) {
            // The connection is opened anew next time.
            m_error = m_server->lastError();
            m_server.reset();
            break;
        }
        m_local->unqueue(id);
        ++sent;
    }
    if (sent == ids.size())
        m_error.clear();
    return sent;
}

int ArchiveKeeper::waiting()
{
    return hasServer() ? int(m_local->queued().size()) : 0;
}

} // namespace tavik
