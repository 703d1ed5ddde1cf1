/*
 * Runs the sending of queued visits on a thread of its own and reports the outcome by signal. A
 * call to send posts a job to the worker, which opens the local file on first use and lets an
 * ArchiveKeeper do the sending. The result is posted back to the sender's own thread, where the
 * busy mark is cleared before finished is emitted, so a slot may start the next send at once.
 */
#include "archive/ServerSender.h"

#include "archive/ArchiveKeeper.h"

namespace tavik {

// Lives on the sender's thread, with every connection it opens.
class ServerSender::Worker : public QObject
{
public:
    Worker(const QString &localPath, const ServerSettings &server, int timeoutSeconds)
        : m_localPath(localPath)
        , m_server(server)
        , m_timeoutSeconds(timeoutSeconds)
    {
    }

    struct Result
    {
        int sent = 0;
        QString error;
        bool needsPassword = false;
    };

    Result send(const QString &password)
    {
        Result result;
        if (!m_keeper) {
            ArchiveOpen opened;
            std::unique_ptr<Archive> local = Archive::openFile(m_localPath, &opened);
            if (!local) {
                result.error = opened.message;
                return result;
            }
            // Called from within the keeper's send, and only when visits wait and no server
            // connection is open. It therefore reads the password of the current call, and
            // m_needsPassword stays false when it is not called.
            m_keeper = std::make_unique<ArchiveKeeper>(std::move(local), [this](ArchiveOpen *server) {
                std::unique_ptr<Archive> archive = Archive::openServer(m_server, m_password, server, m_timeoutSeconds);
                m_needsPassword = server->needsPassword;
                return archive;
            });
        }
        m_password = password;
        m_needsPassword = false;
        result.sent = m_keeper->send();
        result.error = m_keeper->lastError();
        result.needsPassword = m_needsPassword;
        return result;
    }

    void close() { m_keeper.reset(); }

private:
    QString m_localPath;
    ServerSettings m_server;
    int m_timeoutSeconds;
    QString m_password;
    bool m_needsPassword = false;
    std::unique_ptr<ArchiveKeeper> m_keeper;
};

ServerSender::ServerSender(const QString &localPath, const ServerSettings &server, int timeoutSeconds, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_worker(new Worker(localPath, server, timeoutSeconds))
{
    m_thread.setObjectName(QStringLiteral("archive-sender"));
    // The worker has no parent, because Qt does not move an object that has one to another thread.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

ServerSender::~ServerSender()
{
    // The connections are closed on the thread that opened them.
    Worker *worker = m_worker;
    // Blocks until the worker's thread has run close, after any send posted earlier. The thread
    // must still be running its event loop here, so quit comes afterwards.
    QMetaObject::invokeMethod(
        worker, [worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

bool ServerSender::send(const QString &password)
{
    if (m_busy)
        return false;
    m_busy = true;
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [this, worker, password] {
        const Worker::Result result = worker->send(password);
        // Back on the sender's own thread; dropped if the sender is gone.
        QMetaObject::invokeMethod(this, [this, result] {
            m_busy = false;
            Q_EMIT finished(result.sent, result.error, result.needsPassword);
        });
    });
    return true;
}

} // namespace tavik
