/*
 * Keeps visits in an SQL database, either an SQLite file or a PostgreSQL server, with the same
 * tables and nearly the same statements for both. An Archive comes from openFile or openServer,
 * which connect and then let migrate bring the schema up to date; an object is handed out only
 * when that worked. Each method finds the connection again by m_connection, so an Archive is used
 * on the thread that opened it. save writes a visit whole in one transaction and can put it in the
 * upload queue, which queuedVisits and unqueue work off; visit reads it back in the same column
 * order. Failures after opening leave their text in m_error.
 */
#include "archive/Archive.h"

#include "presentation/InspectorExport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tavik {

namespace {

// Version 1. Times are milliseconds since the epoch (UTC); levels in dBm.
const char *const SchemaV1[] = {
    "CREATE TABLE archive_schema (version INTEGER NOT NULL)",
    "CREATE TABLE sites (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
    "CREATE TABLE visits ("
    " id TEXT PRIMARY KEY, site_id TEXT NOT NULL REFERENCES sites(id),"
    " customer TEXT NOT NULL, technician TEXT NOT NULL, notes TEXT NOT NULL, repeater_id TEXT NOT NULL,"
    " source_kind INTEGER NOT NULL, port_number INTEGER, device TEXT NOT NULL, adapter_device TEXT NOT NULL,"
    " adapter_serial TEXT NOT NULL,"
    " vendor_id INTEGER NOT NULL, product_id INTEGER NOT NULL, replay_file TEXT NOT NULL,"
    " times_estimated INTEGER NOT NULL, started_ms BIGINT NOT NULL, ended_ms BIGINT, listened_ms BIGINT NOT NULL,"
    " log_from BIGINT NOT NULL, log_to BIGINT NOT NULL, device_count INTEGER NOT NULL,"
    " problem_count INTEGER NOT NULL)",
    "CREATE INDEX visits_by_site ON visits (site_id, started_ms)",
    "CREATE TABLE visit_devices ("
    " visit_id TEXT NOT NULL REFERENCES visits(id), device_id TEXT NOT NULL, type TEXT NOT NULL,"
    " zone INTEGER NOT NULL, zone_label TEXT NOT NULL, packets BIGINT NOT NULL, average_level INTEGER,"
    " p1_latest INTEGER, p1_best INTEGER, p1_worst INTEGER, p1_median INTEGER,"
    " p2_latest INTEGER, p2_best INTEGER, p2_worst INTEGER, p2_median INTEGER,"
    " interval_ms BIGINT, health TEXT NOT NULL, first_heard_ms BIGINT NOT NULL, last_heard_ms BIGINT NOT NULL,"
    " PRIMARY KEY (visit_id, device_id))",
    "CREATE TABLE visit_warnings ("
    " visit_id TEXT NOT NULL REFERENCES visits(id), device_id TEXT NOT NULL, warning TEXT NOT NULL,"
    " first_ms BIGINT NOT NULL, last_ms BIGINT NOT NULL, PRIMARY KEY (visit_id, device_id, warning))",
    "CREATE TABLE visit_zones ("
    " visit_id TEXT NOT NULL REFERENCES visits(id), zone INTEGER NOT NULL, device_id TEXT NOT NULL,"
    " label TEXT NOT NULL, code TEXT NOT NULL, PRIMARY KEY (visit_id, zone))",
    // Visits saved here that wait for the company's server.
    "CREATE TABLE upload_queue (visit_id TEXT PRIMARY KEY, queued_ms BIGINT NOT NULL)",
    "INSERT INTO archive_schema (version) VALUES (1)",
};

// Version 2: the walk test of a visit, and each zone's trip.
const char *const SchemaV2[] = {
    "CREATE TABLE visit_walk_tests ("
    " visit_id TEXT PRIMARY KEY REFERENCES visits(id), started_ms BIGINT NOT NULL, ended_ms BIGINT NOT NULL,"
    " tamper_too INTEGER NOT NULL)",
    "CREATE TABLE visit_walk_zones ("
    " visit_id TEXT NOT NULL REFERENCES visits(id), position INTEGER NOT NULL, zone INTEGER NOT NULL,"
    " label TEXT NOT NULL, device_id TEXT NOT NULL, type TEXT NOT NULL, passed INTEGER NOT NULL,"
    " passed_ms BIGINT NOT NULL, level INTEGER, weak INTEGER NOT NULL, tamper_seen INTEGER NOT NULL,"
    " PRIMARY KEY (visit_id, position))",
    "UPDATE archive_schema SET version = 2",
};

// The order here is a contract: save binds its values in this order and visit reads them back in
// it. save drops the first name when it builds the update, and visit drops the first two, so id
// and site_id must stay in front. A new column needs its value at the same place in both methods,
// and a schema step that creates it.
const QStringList VisitColumns = {
    QStringLiteral("id"),
    QStringLiteral("site_id"),
    QStringLiteral("customer"),
    QStringLiteral("technician"),
    QStringLiteral("notes"),
    QStringLiteral("repeater_id"),
    QStringLiteral("source_kind"),
    QStringLiteral("port_number"),
    QStringLiteral("device"),
    QStringLiteral("adapter_device"),
    QStringLiteral("adapter_serial"),
    QStringLiteral("vendor_id"),
    QStringLiteral("product_id"),
    QStringLiteral("replay_file"),
    QStringLiteral("times_estimated"),
    QStringLiteral("started_ms"),
    QStringLiteral("ended_ms"),
    QStringLiteral("listened_ms"),
    QStringLiteral("log_from"),
    QStringLiteral("log_to"),
    QStringLiteral("device_count"),
    QStringLiteral("problem_count"),
};

// The same contract for a device row. The four levels of p1 come before the four of p2 because
// save and visit run through d.paths in one loop, with latest, best, worst and median inside it.
// visit skips visit_id, so that name stays first.
const QStringList DeviceColumns = {
    QStringLiteral("visit_id"),      QStringLiteral("device_id"),  QStringLiteral("type"),
    QStringLiteral("zone"),          QStringLiteral("zone_label"), QStringLiteral("packets"),
    QStringLiteral("average_level"), QStringLiteral("p1_latest"),  QStringLiteral("p1_best"),
    QStringLiteral("p1_worst"),      QStringLiteral("p1_median"),  QStringLiteral("p2_latest"),
    QStringLiteral("p2_best"),       QStringLiteral("p2_worst"),   QStringLiteral("p2_median"),
    QStringLiteral("interval_ms"),   QStringLiteral("health"),     QStringLiteral("first_heard_ms"),
    QStringLiteral("last_heard_ms"),
};

// For table t and columns a and b this gives "INSERT INTO t (a,b) VALUES (?,?)". The names go into
// the text unquoted, so pass only constants such as the lists above; values are bound by position
// afterwards.
QString insertSql(const QString &table, const QStringList &columns)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// Text as the databases take it: PostgreSQL holds no NUL character.
// An empty text is empty, not NULL.
QString storable(const QString &text)
{
    // Site names go through here when they are saved and also when they are looked up. If only one
    // side did it, a name with a NUL character would be stored without it and then not be found.
    QString t = text;
    t.remove(QChar(0));
    // A null QString would be bound as SQL NULL, and the text columns are declared NOT NULL, so
    // the insert would fail.
    return t.isNull() ? QStringLiteral("") : t;
}

// An absent value becomes a null QVariant that still carries the integer type, so the column gets
// NULL and not 0. A level of 0 and no level at all stay different.
QVariant optionalInt(const std::optional<int> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

QVariant optionalLong(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::LongLong));
}

// The counterpart of optionalInt. Without the isNull test a NULL would come back as 0, because
// toInt gives 0 for it.
std::optional<int> toOptionalInt(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

// NULL becomes an invalid QDateTime. That happens for a visit without an end, and for the latest
// visit of a site that has none.
QDateTime fromMs(const QVariant &v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(v.toLongLong());
}

// Joins what failed and the driver's reason as "what: reason", or gives just the first part when
// the driver has no text.
QString problem(const QString &what, const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, text);
}

} // namespace

// Builds the table in memory, one line per visit in the order given, with CR LF line ends. The
// three bytes at the start are the UTF-8 byte order mark, by which spreadsheet programs recognise
// the encoding.
QByteArray SiteHistoryCsv(const QString &site, const QList<VisitSummary> &visits)
{
    QByteArray csv("\xEF\xBB\xBF");
    csv += "Site,Start,End,Technician,Devices,Problems,Kind,Visit\r\n";
    // A local time in Qt::ISODate is written without its offset. Converting it to a fixed offset
    // first keeps the same clock time and adds the offset, as in 10:00:00+01:00. An invalid time,
    // such as the end of a visit that has none, gives an empty cell.
    auto iso = [](const QDateTime &t) {
        return t.isValid() ? t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate) : QString();
    };
    for (const VisitSummary &v : visits) {
        // The order must match the header line above, since the cells are joined by position.
        const QStringList fields{site,
                                 iso(v.start),
                                 iso(v.end),
                                 v.technician,
                                 QString::number(v.devices),
                                 QString::number(v.problems),
                                 v.replay ? QStringLiteral("replay") : QStringLiteral("live"),
                                 v.id.toString(QUuid::WithoutBraces)};
        QByteArrayList cells;
        for (const QString &f : fields)
            cells << CsvField(f);
        csv += cells.join(',') + "\r\n";
    }
    return csv;
}

// Only notes the name and the kind of database. The connection itself is added under that name by
// openFile or openServer right afterwards.
Archive::Archive(const QString &connection, bool postgres)
    : m_connection(connection)
    , m_postgres(postgres)
{
}

// The inner block ends the life of the local handle before removeDatabase runs; with a handle
// still alive Qt warns that the connection is in use. The false argument keeps the lookup from
// opening a connection that was never opened.
Archive::~Archive()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Gives an open archive, or null with the reason in result->message. A path where nothing exists
// yet skips the checks on the file, and SQLite creates the database there. Whatever else is found
// at the path is checked by reading only, before migrate may write to it.
std::unique_ptr<Archive> Archive::openFile(const QString &path, ArchiveOpen *result)
{
    *result = {};
    const QFileInfo info(path);
    // exists() follows a link and is false for one whose target is gone, so links are asked for
    // separately. Otherwise a dangling link would pass as a free path.
    if (info.exists() || info.isSymLink()) {
        if (info.isSymLink() || !info.isFile()) {
            result->message = QStringLiteral("The archive \"%1\" is not a file (a folder, a link or a device is in its "
                                             "place). The tool works on without an archive.")
                                  .arg(path);
            return nullptr;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result->message = QStringLiteral("The archive \"%1\" cannot be read: %2").arg(path, file.errorString());
            return nullptr;
        }
        // An SQLite database begins with these 16 bytes, the closing NUL included, which is why
        // the length is given explicitly. An empty file passes: SQLite takes it as a new database.
        const QByteArray head = file.read(16);
        if (!head.isEmpty() && head != QByteArrayView("SQLite format 3\0", 16)) {
            result->message = QStringLiteral("The archive \"%1\" is damaged (it is no database); it is left as it is, "
                                             "and the tool works on without an archive.")
                                  .arg(path);
            return nullptr;
        }
    }
    // The name must be unique within the process, because addDatabase replaces an existing
    // connection of the same name. With a fresh UUID two archives can be open side by side.
    const QString connection = QStringLiteral("archive-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Declared before db because locals are destroyed in reverse order: on an early return the
    // handle goes first, and then the Archive's destructor can remove the connection.
    std::unique_ptr<Archive> archive(new Archive(connection, false));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!db.isValid()) {
        result->message = QStringLiteral("The archive cannot be opened: Qt's SQLite driver is missing.");
        return nullptr;
    }
    db.setDatabaseName(path);
    // Another copy of the tool saving at the same time: wait for it.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        result->message = problem(QStringLiteral("The archive \"%1\" cannot be opened").arg(path), db.lastError());
        return nullptr;
    }
    // Opening an SQLite file does not yet read its content; the first query does. Counting the
    // schema's entries makes a damaged file show itself here, before migrate begins to change
    // anything.
    QSqlQuery check(db);
    if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        result->message = problem(QStringLiteral("The archive \"%1\" is damaged; it is left as it is, and the tool "
                                                 "works on without an archive")
                                      .arg(path),
                                  check.lastError());
        return nullptr;
    }
    // Ends the read, so that this statement is no longer active on the connection when migrate
    // starts its transaction.
    check.finish();
    if (!archive->migrate(result))
        return nullptr;
    return archive;
}

// Follows the same path as openFile, without the file checks: a unique connection, open, then
// migrate. On failure it returns null with a message, and needsPassword tells the caller whether
// asking for a password and trying again makes sense.
std::unique_ptr<Archive> Archive::openServer(const ServerSettings &server, const QString &password, ArchiveOpen *result,
                                             int connectTimeoutSeconds)
{
    *result = {};
    const QString connection = QStringLiteral("archive-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::unique_ptr<Archive> archive(new Archive(connection, true));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    if (!db.isValid()) {
        result->message = QStringLiteral("The company archive cannot be reached: Qt's PostgreSQL driver is missing.");
        return nullptr;
    }
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.database);
    db.setUserName(server.user);
    // With no password set, libpq looks in its own places, such as the PGPASSWORD variable or the
    // user's password file. An empty password is therefore not passed on.
    if (!password.isEmpty())
        db.setPassword(password);
    // libpq waits without limit for a connect_timeout of zero or less, so the smallest value
    // passed is 1.
    db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=%2")
                             .arg(TlsModeName(server.tls))
                             .arg(qMax(1, connectTimeoutSeconds)));
    if (!db.open()) {
        result->message =
            problem(QStringLiteral("The company archive on %1 cannot be reached").arg(server.host), db.lastError());
        // libpq's words when no password was found, or the one given was wrong.
        const QString why = db.lastError().text();
        result->needsPassword = why.contains(QLatin1String("no password supplied")) ||
                                why.contains(QLatin1String("password authentication failed"));
        return nullptr;
    }
    if (!archive->migrate(result))
        return nullptr;
    return archive;
}

// Brings the tables to the version this tool knows, all in one transaction, so a failing statement
// leaves the database as it was. It returns true for an archive of a newer version as well, but
// marks it read-only; callers tell the two cases apart by result->readOnly.
bool Archive::migrate(ArchiveOpen *result)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        result->message = problem(QStringLiteral("The archive cannot be opened"), db.lastError());
        return false;
    }
    QSqlQuery q(db);
    auto fail = [&](const QString &what) {
        result->message = problem(what, q.lastError());
        db.rollback();
        return false;
    };
    // Two copies opening a new server database at once: one creates the tables.
    if (m_postgres && !q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7415201)")))
        return fail(QStringLiteral("The archive cannot be opened"));
    // Zero stands for a database without archive tables. On a server this is read after the lock
    // is taken, so a second copy that had to wait sees the tables the first one committed and does
    // not create them again. The lock belongs to the transaction and ends with it.
    int version = 0;
    if (db.tables().contains(QStringLiteral("archive_schema"))) {
        if (!q.exec(QStringLiteral("SELECT max(version) FROM archive_schema")) || !q.next())
            return fail(QStringLiteral("The archive's version cannot be read"));
        version = q.value(0).toInt();
    }
    // Nothing has been written at this point, so the rollback only ends the transaction.
    // m_readOnly is what makes save refuse later; the reading methods do not look at it.
    if (version > SchemaVersion) {
        db.rollback();
        m_readOnly = true;
        result->ok = true;
        result->readOnly = true;
        result->message = QStringLiteral("The archive was written by a newer version of the tool (schema %1, this "
                                         "tool knows %2): it is shown, and nothing is saved to it.")
                              .arg(version)
                              .arg(SchemaVersion);
        return true;
    }
    // A new database runs both lists: the first ends by inserting version 1 and the second by
    // setting it to 2. A database at version 1 runs only the second, and one at 2 runs neither. A
    // further version needs its own list and its own test after these, with the version update in
    // that list. The statements are executed one at a time.
    if (version < 1) {
        for (const char *statement : SchemaV1) {
            if (!q.exec(QString::fromLatin1(statement)))
                return fail(QStringLiteral("The archive cannot be set up"));
        }
    }
    // An archive of an earlier version is brought up to this one, in the same transaction.
    if (version < 2) {
        for (const char *statement : SchemaV2) {
            if (!q.exec(QString::fromLatin1(statement)))
                return fail(QStringLiteral("The archive cannot be brought up to this version"));
        }
    }
    if (!db.commit())
        return fail(QStringLiteral("The archive cannot be set up"));
    result->ok = true;
    return true;
}

// Writes the visit with its devices, warnings, zones and walk test, replacing what was stored
// under the same ID. It returns true only after the commit; on every other way out m_error holds
// the reason and nothing of this call is kept.
bool Archive::save(const ArchivedVisit &v, bool queueForServer)
{
    m_error.clear();
    if (m_readOnly) {
        m_error = QStringLiteral("The archive is read-only (written by a newer version of the tool).");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen() || !db.transaction()) {
        m_error = problem(QStringLiteral("The visit was not saved"), db.lastError());
        return false;
    }
    QSqlQuery q(db);
    // The error is passed in because it can come from the several queries below or, at the commit,
    // from the connection itself. The rollback also undoes a site that was added in this call.
    auto fail = [&](const QSqlError &error) {
        m_error = problem(QStringLiteral("The visit was not saved"), error);
        q.finish();
        db.rollback();
        return false;
    };
    const QString siteName = storable(SiteText(v.details));
    const QString visitId = v.id.toString(QUuid::WithoutBraces);

    // The site: made by whoever comes first.
    q.prepare(QStringLiteral("INSERT INTO sites (id, name) VALUES (?, ?) ON CONFLICT (name) DO NOTHING"));
    q.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
    q.addBindValue(siteName);
    if (!q.exec())
        return fail(q.lastError());
    // Asked for whether or not the insert added a row. If the name was already there, the insert
    // did nothing, the new UUID was dropped, and the ID that counts is the one stored earlier.
    q.prepare(QStringLiteral("SELECT id FROM sites WHERE name = ?"));
    q.addBindValue(siteName);
    if (!q.exec() || !q.next())
        return fail(q.lastError());
    const QString siteId = q.value(0).toString();
    q.finish();

    // What was kept of this visit before goes: it is saved whole again.
    for (const char *table :
         {"visit_warnings", "visit_devices", "visit_zones", "visit_walk_zones", "visit_walk_tests"}) {
        // Only the dependent rows are deleted. The row in visits stays and is overwritten below,
        // so its ID remains valid for whatever refers to it. Without the deletion the inserts
        // would collide with the old primary keys, and a device no longer in the visit would
        // linger.
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE visit_id = ?").arg(QLatin1String(table)));
        q.addBindValue(visitId);
        if (!q.exec())
            return fail(q.lastError());
    }
    // Each comparison adds 0 or 1, so a device counts as a problem when its health is anything but
    // exactly "OK". Three devices of which one has another text give 1.
    int problems = 0;
    for (const ArchivedDevice &d : v.devices)
        problems += d.health != QLatin1String("OK");
    // Each name becomes a part such as "customer = excluded.customer", where excluded is the row
    // the insert tried to add. The ID is left out because it is what the conflict is about.
    // site_id is included, so a visit saved again under another site name moves to that site.
    QStringList updates;
    for (const QString &c : VisitColumns.mid(1))
        updates << QStringLiteral("%1 = excluded.%1").arg(c);
    q.prepare(insertSql(QStringLiteral("visits"), VisitColumns) + QStringLiteral(" ON CONFLICT (id) DO UPDATE SET ") +
              updates.join(QLatin1Char(',')));
    // One value for each name in VisitColumns, in the same order. The device and problem counts
    // are stored with the visit, so that visitsOf can list visits without reading their devices.
    const QList<QVariant> visitValues = {
        visitId,
        siteId,
        storable(v.details.customer),
        storable(v.details.technician),
        storable(v.details.notes),
        storable(v.details.repeaterId),
        int(v.source.kind),
        v.source.portNumber ? QVariant(*v.source.portNumber) : QVariant(QMetaType(QMetaType::Int)),
        storable(v.source.device),
        storable(v.source.adapter.device),
        storable(v.source.adapter.serialNumber),
        int(v.source.adapter.vendorId),
        int(v.source.adapter.productId),
        storable(v.source.replayFile),
        int(v.source.timesEstimated),
        v.start.toMSecsSinceEpoch(),
        v.end.isValid() ? QVariant(v.end.toMSecsSinceEpoch()) : QVariant(QMetaType(QMetaType::LongLong)),
        v.listenedMs,
        v.logFrom,
        v.logTo,
        int(v.devices.size()),
        problems,
    };
    for (const QVariant &value : visitValues)
        q.addBindValue(value);
    if (!q.exec())
        return fail(q.lastError());

    QSqlQuery device(db);
    // Prepared once and executed for each device. After an exec, addBindValue starts again at the
    // first placeholder, so every round must bind the full set of values.
    device.prepare(insertSql(QStringLiteral("visit_devices"), DeviceColumns));
    QSqlQuery warning(db);
    warning.prepare(QStringLiteral(
        "INSERT INTO visit_warnings (visit_id, device_id, warning, first_ms, last_ms) VALUES (?, ?, ?, ?, ?)"));
    for (const ArchivedDevice &d : v.devices) {
        const QString id = storable(QString::fromLatin1(d.id));
        // Seven values here, four for each path and four at the end. With two paths that makes 7 +
        // 8 + 4 = 19, the number of names in DeviceColumns; d.paths must therefore have exactly
        // two entries.
        QList<QVariant> values = {visitId,
                                  id,
                                  storable(QString::fromLatin1(d.type)),
                                  d.zone,
                                  storable(d.zoneLabel),
                                  d.packets,
                                  optionalInt(d.averageLevel)};
        for (const ArchivedPath &p : d.paths)
            values << optionalInt(p.latest) << optionalInt(p.best) << optionalInt(p.worst) << optionalInt(p.median);
        values << optionalLong(d.intervalMs) << storable(d.health) << d.firstHeardMs << d.lastHeardMs;
        for (const QVariant &value : std::as_const(values))
            device.addBindValue(value);
        if (!device.exec())
            return fail(device.lastError());
        // The primary key is visit, device and warning name. The same name twice for one device
        // makes the insert fail, and with it the whole save.
        for (const ArchivedWarning &w : d.warnings) {
            for (const QVariant &value :
                 {QVariant(visitId), QVariant(id), QVariant(storable(w.name)), QVariant(w.firstMs), QVariant(w.lastMs)})
                warning.addBindValue(value);
            if (!warning.exec())
                return fail(warning.lastError());
        }
    }
    QSqlQuery zone(db);
    zone.prepare(
        QStringLiteral("INSERT INTO visit_zones (visit_id, zone, device_id, label, code) VALUES (?, ?, ?, ?, ?)"));
    // A zone number may occur once per visit, as the primary key of visit_zones demands; a
    // duplicate undoes the save.
    for (const ArchivedZone &z : v.zones) {
        for (const QVariant &value :
             {QVariant(visitId), QVariant(z.zone), QVariant(storable(QString::fromLatin1(z.id))),
              QVariant(storable(z.label)), QVariant(storable(QString::fromLatin1(z.code)))})
            zone.addBindValue(value);
        if (!zone.exec())
            return fail(zone.lastError());
    }
    device.finish();
    warning.finish();
    zone.finish();
    // A visit without a walk test writes nothing here. Since the old walk rows were deleted above,
    // a result stored earlier is gone too when the visit is saved again without one.
    if (const std::optional<WalkTestResult> &walk = v.walkTest) {
        q.prepare(QStringLiteral(
            "INSERT INTO visit_walk_tests (visit_id, started_ms, ended_ms, tamper_too) VALUES (?, ?, ?, ?)"));
        for (const QVariant &value :
             {QVariant(visitId), QVariant(walk->startMs), QVariant(walk->endMs), QVariant(int(walk->tamperToo))})
            q.addBindValue(value);
        if (!q.exec())
            return fail(q.lastError());
        QSqlQuery walkZone(db);
        walkZone.prepare(QStringLiteral(
            "INSERT INTO visit_walk_zones (visit_id, position, zone, label, device_id, type, passed, passed_ms, "
            "level, weak, tamper_seen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // The index is stored as position. It is part of the primary key in place of the zone
        // number, and visit sorts by it, so the zones come back in the order of this list.
        for (qsizetype i = 0; i < walk->zones.size(); ++i) {
            const WalkTestZone &z = walk->zones.at(i);
            for (const QVariant &value :
                 {QVariant(visitId), QVariant(int(i)), QVariant(z.zone), QVariant(storable(z.label)),
                  QVariant(storable(QString::fromLatin1(z.id))), QVariant(storable(z.type)), QVariant(int(z.passed)),
                  QVariant(z.passedMs), optionalInt(z.level), QVariant(int(z.weak)), QVariant(int(z.tamperSeen))})
                walkZone.addBindValue(value);
            if (!walkZone.exec())
                return fail(walkZone.lastError());
        }
        walkZone.finish();
    }
    // The queue entry is part of the same transaction, so a visit is queued only if it was also
    // saved. A waiting stamp of 1000 becomes 1500 when the clock says 1500, but 1001 when the
    // clock says 990: it grows with each save even if the clock was set back.
    if (queueForServer) {
        q.prepare(QStringLiteral(
            // Saved again while it waits, its stamp moves on: a send of the
            // older content under way does not take it off the queue.
            "INSERT INTO upload_queue (visit_id, queued_ms) VALUES (?, ?) ON CONFLICT (visit_id) DO UPDATE SET "
            "queued_ms = CASE WHEN excluded.queued_ms > upload_queue.queued_ms THEN excluded.queued_ms "
            "ELSE upload_queue.queued_ms + 1 END"));
        q.addBindValue(visitId);
        q.addBindValue(QDateTime::currentMSecsSinceEpoch());
        if (!q.exec())
            return fail(q.lastError());
    }
    q.finish();
    if (!db.commit())
        return fail(db.lastError());
    return true;
}

// Lists the sites by name, each with its number of visits and the start of the latest. The LEFT
// JOIN keeps a site without visits; count(v.id) gives 0 for it, where count(*) would give 1, and
// its time is invalid. A failed read gives an empty list and sets m_error.
QList<SiteSummary> Archive::sites()
{
    QList<SiteSummary> list;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // The rows are read once from first to last, so the query need not keep earlier ones for going
    // back.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT s.name, count(v.id), max(v.started_ms) FROM sites s LEFT JOIN visits v ON "
                               "v.site_id = s.id GROUP BY s.name ORDER BY s.name"))) {
        m_error = problem(QStringLiteral("The sites cannot be read"), q.lastError());
        return list;
    }
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toInt(), fromMs(q.value(2))});
    return list;
}

// Gives the visits of one site, newest first, from the visits table alone. The site name must
// match exactly. An unknown site gives an empty list without an error, a failed query an empty
// list with m_error set.
QList<VisitSummary> Archive::visitsOf(const QString &site)
{
    QList<VisitSummary> list;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT v.id, v.started_ms, v.ended_ms, v.technician, v.device_count, v.problem_count, "
                             "v.source_kind, v.log_from, v.log_to FROM visits v JOIN sites s ON s.id = v.site_id "
                             "WHERE s.name = ? ORDER BY v.started_ms DESC"));
    q.addBindValue(storable(site));
    if (!q.exec()) {
        m_error = problem(QStringLiteral("The visits cannot be read"), q.lastError());
        return list;
    }
    // The values fill VisitSummary by position, so the order of the SELECT must follow the order
    // of its fields.
    while (q.next())
        list.append({QUuid::fromString(q.value(0).toString()), fromMs(q.value(1)), fromMs(q.value(2)),
                     q.value(3).toString(), q.value(4).toInt(), q.value(5).toInt(),
                     q.value(6).toInt() == int(VisitSource::Replay), q.value(7).toLongLong(), q.value(8).toLongLong()});
    return list;
}

// Gives the start and average level of a device in earlier and later visits to a site, newest
// first and at most limit of them. The visit named by except is left out, as are visits in which
// the device has no average level, so these do not use up the limit.
QList<std::pair<QDateTime, int>> Archive::levelsOf(const QString &site, const QByteArray &device, const QUuid &except,
                                                   int limit)
{
    QList<std::pair<QDateTime, int>> list;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT v.started_ms, d.average_level FROM visits v JOIN sites s ON s.id = v.site_id "
                             "JOIN visit_devices d ON d.visit_id = v.id WHERE s.name = ? AND d.device_id = ? AND "
                             "v.id <> ? AND d.average_level IS NOT NULL ORDER BY v.started_ms DESC LIMIT ?"));
    q.addBindValue(storable(site));
    q.addBindValue(storable(QString::fromLatin1(device)));
    q.addBindValue(except.toString(QUuid::WithoutBraces));
    q.addBindValue(limit);
    if (!q.exec()) {
        m_error = problem(QStringLiteral("The device's earlier levels cannot be read"), q.lastError());
        return list;
    }
    while (q.next())
        list.append({fromMs(q.value(0)), q.value(1).toInt()});
    return list;
}

// Puts a visit together from its tables, one query after the other. An empty result means either
// that no visit has this ID or that a part could not be read; only the second sets m_error. A part
// that fails drops the whole visit, so a caller does not get an incomplete one.
std::optional<ArchivedVisit> Archive::visit(const QUuid &id)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QString visitId = id.toString(QUuid::WithoutBraces);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Each part of the visit by its ID; false, with the error kept, when it cannot be read.
    const auto select = [&](const QString &sql) {
        // All parts share q, and preparing the next statement discards the rows of the one before.
        // Each part must be read to its end before select is called again.
        q.prepare(sql);
        q.addBindValue(visitId);
        if (q.exec())
            return true;
        m_error = problem(QStringLiteral("The visit cannot be read"), q.lastError());
        return false;
    };
    // Joining with ", v." puts the table's prefix before each name; the first one has it from the
    // template: "SELECT s.name, v.customer, v.technician, ...". The site's name takes the place of
    // the two columns skipped.
    if (!select(QStringLiteral("SELECT s.name, v.%1 FROM visits v JOIN sites s ON s.id = v.site_id WHERE v.id = ?")
                    .arg(VisitColumns.mid(2).join(QStringLiteral(", v.")))))
        return std::nullopt;
    if (!q.next())
        return std::nullopt;
    ArchivedVisit v;
    v.id = id;
    int c = 0;
    // Each call moves on by one column, so exactly one call belongs to each name, in the order of
    // VisitColumns. Keep the calls in separate statements: as arguments of one function call their
    // order would not be fixed.
    auto next = [&] { return q.value(c++); };
    v.details.site = next().toString();
    v.details.customer = next().toString();
    v.details.technician = next().toString();
    v.details.notes = next().toString();
    v.details.repeaterId = next().toString();
    // save stores the enumerator's number, so renumbering VisitSource::Kind would change the
    // meaning of visits already stored.
    v.source.kind = VisitSource::Kind(next().toInt());
    // Held in a variable because next() moves on each time it is called, and the value is needed
    // twice: for the NULL test and for the number. NULL leaves portNumber empty.
    const QVariant port = next();
    if (!port.isNull())
        v.source.portNumber = port.toInt();
    v.source.device = next().toString();
    v.source.adapter.device = next().toString();
    v.source.adapter.serialNumber = next().toString();
    v.source.adapter.vendorId = quint16(next().toInt());
    v.source.adapter.productId = quint16(next().toInt());
    v.source.replayFile = next().toString();
    v.source.timesEstimated = next().toInt() != 0;
    v.start = fromMs(next());
    v.end = fromMs(next());
    v.listenedMs = next().toLongLong();
    v.logFrom = next().toLongLong();
    v.logTo = next().toLongLong();
    q.finish();

    if (!select(QStringLiteral("SELECT %1 FROM visit_devices WHERE visit_id = ? ORDER BY device_id")
                    .arg(DeviceColumns.mid(1).join(QStringLiteral(", ")))))
        return std::nullopt;
    while (q.next()) {
        ArchivedDevice d;
        // The counter starts again for every row, at device_id, since visit_id is not selected.
        c = 0;
        d.id = next().toString().toLatin1();
        d.type = next().toString().toLatin1();
        d.zone = next().toInt();
        d.zoneLabel = next().toString();
        d.packets = next().toLongLong();
        d.averageLevel = toOptionalInt(next());
        // The same order of paths and levels as in save; a change in one loop needs the same
        // change in the other.
        for (ArchivedPath &p : d.paths) {
            p.latest = toOptionalInt(next());
            p.best = toOptionalInt(next());
            p.worst = toOptionalInt(next());
            p.median = toOptionalInt(next());
        }
        const QVariant interval = next();
        if (!interval.isNull())
            d.intervalMs = interval.toLongLong();
        d.health = next().toString();
        d.firstHeardMs = next().toLongLong();
        d.lastHeardMs = next().toLongLong();
        v.devices.append(d);
    }
    if (!select(QStringLiteral("SELECT device_id, warning, first_ms, last_ms FROM visit_warnings WHERE visit_id = ? "
                               "ORDER BY device_id, first_ms")))
        return std::nullopt;
    while (q.next()) {
        const QByteArray device = q.value(0).toString().toLatin1();
        // The warnings of all devices come in one query and are given to their device by ID. IDs
        // are unique within a visit through the primary key, so at most one device matches. The
        // sorting by first_ms carries over to each device's list.
        for (ArchivedDevice &d : v.devices) {
            if (d.id == device)
                d.warnings.append({q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong()});
        }
    }
    if (!select(
            QStringLiteral("SELECT zone, device_id, label, code FROM visit_zones WHERE visit_id = ? ORDER BY zone")))
        return std::nullopt;
    while (q.next())
        v.zones.append({q.value(0).toInt(), q.value(1).toString().toLatin1(), q.value(2).toString(),
                        q.value(3).toString().toLatin1()});
    if (!select(QStringLiteral("SELECT started_ms, ended_ms, tamper_too FROM visit_walk_tests WHERE visit_id = ?")))
        return std::nullopt;
    if (q.next()) {
        // The head of the walk test is copied out before the next select, which reuses q and would
        // discard this row. The zones are then added to the copy.
        WalkTestResult walk{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt() != 0, {}};
        if (!select(QStringLiteral("SELECT zone, label, device_id, type, passed, passed_ms, level, weak, tamper_seen "
                                   "FROM visit_walk_zones WHERE visit_id = ? ORDER BY position")))
            return std::nullopt;
        while (q.next())
            walk.zones.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().toLatin1(),
                               q.value(3).toString(), q.value(4).toInt() != 0, q.value(5).toLongLong(),
                               toOptionalInt(q.value(6)), q.value(7).toInt() != 0, q.value(8).toInt() != 0});
        v.walkTest = walk;
    }
    return v;
}

// The same visits in the same order as queuedVisits, without their stamps. A failed read looks
// like an empty queue here, apart from m_error.
QList<QUuid> Archive::queued()
{
    QList<QUuid> ids;
    for (const QueuedVisit &visit : queuedVisits())
        ids << visit.id;
    return ids;
}

// Longest waiting first, with the ID deciding between equal stamps so that the order is fixed. The
// stamp that comes along is the one to hand to unqueue after sending.
QList<QueuedVisit> Archive::queuedVisits()
{
    QList<QueuedVisit> visits;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT visit_id, queued_ms FROM upload_queue ORDER BY queued_ms, visit_id"))) {
        m_error = problem(QStringLiteral("The visits waiting for the server cannot be read"), q.lastError());
        return visits;
    }
    while (q.next())
        visits.append({QUuid::fromString(q.value(0).toString()), q.value(1).toLongLong()});
    return visits;
}

// With a stamp the entry goes only if it still has that stamp. If a visit read at 1000 is saved
// again during the send, its stamp is now higher, nothing matches, and it stays queued for the
// newer content. True means that the statement ran, not that an entry was removed; without a stamp
// the entry goes whatever its stamp.
bool Archive::unqueue(const QUuid &id, std::optional<qint64> stamp)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(stamp ? QStringLiteral("DELETE FROM upload_queue WHERE visit_id = ? AND queued_ms = ?")
                    : QStringLiteral("DELETE FROM upload_queue WHERE visit_id = ?"));
    q.addBindValue(id.toString(QUuid::WithoutBraces));
    if (stamp)
        q.addBindValue(*stamp);
    if (!q.exec()) {
        m_error = problem(QStringLiteral("The queue of visits for the server cannot be written"), q.lastError());
        return false;
    }
    return true;
}

// Finds the newest visit to the site that started strictly earlier than the given time, then loads
// it through visit. The visit named by except does not count. The result is empty when there is no
// such visit as well as when a query fails.
std::optional<ArchivedVisit> Archive::lastVisitBefore(const QString &site, const QDateTime &before, const QUuid &except)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT v.id FROM visits v JOIN sites s ON s.id = v.site_id WHERE s.name = ? AND "
                             "v.started_ms < ? AND v.id <> ? ORDER BY v.started_ms DESC LIMIT 1"));
    q.addBindValue(storable(site));
    q.addBindValue(before.toMSecsSinceEpoch());
    q.addBindValue(except.toString(QUuid::WithoutBraces));
    if (!q.exec()) {
        m_error = problem(QStringLiteral("The last visit cannot be read"), q.lastError());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    const QUuid id = QUuid::fromString(q.value(0).toString());
    q.finish();
    return visit(id);
}

} // namespace tavik
