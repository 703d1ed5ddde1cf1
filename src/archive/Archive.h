#pragma once

// The archive of visits: an SQLite file on the laptop, or a company's
// PostgreSQL server, with one schema for both. The schema is versioned and
// migrated at open inside a transaction; a database of a newer version is
// opened read-only. A visit is saved whole and idempotently (its ID is a
// UUID): saved again, it replaces what was kept of it, so a save retried
// after a failure never writes it twice. Every value is bound as a
// parameter, never spliced into the SQL.

#include "archive/ArchivedVisit.h"
#include "common/ServerSettings.h"

#include <QString>

#include <memory>

namespace tavik {

struct ArchiveOpen
{
    bool ok = false;
    bool readOnly = false;      // a newer tool's database: read, never written
    QString message;            // for the technician: why not, or why read-only
    bool needsPassword = false; // the server asked for a password it was not given, or refused it
};

struct SiteSummary
{
    QString name;
    int visits = 0;
    QDateTime lastVisit;
};

struct VisitSummary
{
    QUuid id;
    QDateTime start;
    QDateTime end;
    QString technician;
    int devices = 0;
    int problems = 0; // devices whose health was not OK
    bool replay = false;
    qint64 logFrom = -1; // its records in the traffic log: [from, to) in bytes; unknown when negative
    qint64 logTo = -1;
};

// A site's visits as CSV (UTF-8 with its byte-order mark, RFC 4180, the
// formula rule of every export): site, start, end (ISO 8601 with the
// offset), technician, devices, problems, kind (live or replay), visit ID.
QByteArray SiteHistoryCsv(const QString &site, const QList<VisitSummary> &visits);

// A visit waiting for the server, and the stamp of its last save.
struct QueuedVisit
{
    QUuid id;
    qint64 stamp = 0;
};

class Archive
{
public:
    // The schema this tool writes.
    static constexpr int SchemaVersion = 2;

    ~Archive();
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    // The SQLite file, created when missing. A file that is no SQLite
    // database (random bytes, cut short, a folder in its place) is refused
    // and left as it is.
    static std::unique_ptr<Archive> openFile(const QString &path, ArchiveOpen *result);
    // The company's server; password empty: libpq's password file.
    static std::unique_ptr<Archive> openServer(const ServerSettings &server, const QString &password,
                                               ArchiveOpen *result, int connectTimeoutSeconds = 10);

    bool readOnly() const { return m_readOnly; }
    QString lastError() const { return m_error; }

    // Saves the visit whole in one transaction; false (and lastError) when
    // anything failed, and then nothing of this save is kept. queueForServer:
    // in the same transaction, the visit joins the queue for the company's server.
    bool save(const ArchivedVisit &visit, bool queueForServer = false);
    // The visits waiting for the company's server, the least recently saved
    // first; one leaves the queue once the server holds it.
    QList<QUuid> queued();
    QList<QueuedVisit> queuedVisits();
    // stamp: only if it was not saved again since (its stamp is still this one).
    bool unqueue(const QUuid &id, std::optional<qint64> stamp = std::nullopt);

    QList<SiteSummary> sites();
    QList<VisitSummary> visitsOf(const QString &site);
    std::optional<ArchivedVisit> visit(const QUuid &id);
    // The device's average level at each visit of the site that heard it,
    // other than `except`; the newest `limit` of them, newest first.
    QList<std::pair<QDateTime, int>> levelsOf(const QString &site, const QByteArray &device, const QUuid &except = {},
                                              int limit = 20);
    // The last visit of the site that began before `before`, other than `except`.
    std::optional<ArchivedVisit> lastVisitBefore(const QString &site, const QDateTime &before,
                                                 const QUuid &except = {});

private:
    Archive(const QString &connection, bool postgres);
    bool migrate(ArchiveOpen *result);

    QString m_connection;
    bool m_postgres = false;
    bool m_readOnly = false;
    QString m_error;
};

} // namespace tavik
