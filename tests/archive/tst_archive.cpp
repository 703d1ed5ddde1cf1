// The site archive on a real SQLite file and a real PostgreSQL server started
// for the run: set up and migrated at open, visits saved whole and read back,
// saved again without doubling, names no one chose well, the last visit of a
// site and what changed since, damaged files left alone, a newer schema read
// only, a server that goes away.

#include "archive/Archive.h"
#include "archive/ArchiveKeeper.h"
#include "archive/ServerSender.h"
#include "support/CoreSupport.h"
#include "support/HeardSite.h"
#include "support/PgServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace tavik;
using namespace tavik::test;

namespace {

// An installation heard for a while, as the archive keeps it.
struct Site : HeardSite
{
    // Builds the visit the tests save, as the site stands at nowSecond after T0(). Each call makes
    // a new UUID, so two snapshots of the same site are two visits to the archive. A test that
    // wants to replace a saved visit must keep the first snapshot and change its fields.
    ArchivedVisit snapshot(const VisitDetails &details, qint64 startSecond, qint64 nowSecond)
    {
        // Refreshed first, so that the model handed to SnapshotVisit below stands at the same
        // moment as the visit's end.
        model.refresh(T0() + nowSecond * 1000);
        Visit visit{details, {}, QDateTime::fromMSecsSinceEpoch(T0() + startSecond * 1000), {}};
        visit.source.kind = VisitSource::Live;
        visit.source.portNumber = 3;
        visit.source.device = QStringLiteral("/dev/ttyUSB0");
        visit.source.adapter = {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("A1"), 0x0403, 0x6001};
        visit.end = QDateTime::fromMSecsSinceEpoch(T0() + nowSecond * 1000);
        return SnapshotVisit(QUuid::createUuid(), visit, model, s.Zones, 42000);
    }
};

// The details the tests share; just the site name varies, because visits are looked up by it. One
// value holds a line break, so comparing the details read back covers text of more than one line.
VisitDetails details(const QString &site)
{
    return {site, QStringLiteral("Harbour Estates"), QStringLiteral("J. Smith"), QStringLiteral("Yearly\nservice"),
            QStringLiteral("0A")};
}

// What is at the path, a link not followed.
QByteArray fileHash(const QString &path)
{
    // The link is tested first because isDir() and open() follow links, and reading /dev/zero
    // through one would not end. For a link the target path stands in for the content.
    const QFileInfo info(path);
    if (info.isSymLink())
        return info.symLinkTarget().toUtf8();
    if (info.isDir())
        return "folder";
    // A path that can't be opened gives an empty array, which differs from a SHA-256 hash, so a
    // file that vanished between two calls shows as changed.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Qt Test runs the slots in the order declared, on one object, so they share the folder, the
// server and the counter. A test that stops the server has to start it again for the tests after
// it.
class TestArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void savedWholeAndReadBack_data();
    void savedWholeAndReadBack();
    void comparedWithTheLastVisit();
    void damagedFilesLeftAlone_data();
    void damagedFilesLeftAlone();
    void newerSchemaReadOnly();
    void earlierSchemaMigrated_data();
    void earlierSchemaMigrated();
    void serverGoneAndBack();
    void offlineQueueSendsEachOnce();
    void twoToolsSaveAtOnce_data();
    void twoToolsSaveAtOnce();
    void senderSignsInWithAPassword();

private:
    // A fresh archive of the kind asked: "sqlite" or "postgres" (a database of its own).
    std::unique_ptr<Archive> open(const QString &kind, ArchiveOpen *result);

    // Holds the archive files the tests make, and is removed with its contents when the test
    // object goes.
    QTemporaryDir m_dir;
    PgServer m_server;
    // The number of the archive open() made last. Tests build "archive%1" from it to reach the
    // same archive over a second connection, which works until open() is called again. In a full
    // run savedWholeAndReadBack takes 1 and 2, so comparedWithTheLastVisit gets archive3.
    int m_databases = 0;
};

// When this fails Qt Test runs none of the test functions, so the SQLite rows need a PostgreSQL
// server that starts as well.
void TestArchive::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void TestArchive::cleanupTestCase()
{
    m_server.stop();
}

// The counter goes up before it is used, so each call gets a name not used before in the run and
// starts from an empty archive. When the database can't be created, null comes back with result
// untouched; the reason is then in m_server.error(), which is why callers print both messages.
std::unique_ptr<Archive> TestArchive::open(const QString &kind, ArchiveOpen *result)
{
    const QString name = QStringLiteral("archive%1").arg(++m_databases);
    if (kind == QLatin1String("sqlite"))
        return Archive::openFile(m_dir.filePath(name + QStringLiteral(".sqlite")), result);
    // SQL takes no bound parameter for a database name. This one is a fixed word and a number, so
    // it can go into the statement without quoting.
    if (!m_server.sql(QStringLiteral("CREATE DATABASE %1").arg(name)))
        return nullptr;
    ServerSettings server{QStringLiteral("127.0.0.1"), m_server.port(), name, QStringLiteral("tavik"),
                          ServerSettings::Disable};
    return Archive::openServer(server, {}, result);
}

// earlierSchemaMigrated_data and twoToolsSaveAtOnce_data call this too, so a row added here runs
// in three tests. Those tests, like open(), treat a kind other than "sqlite" as PostgreSQL.
void TestArchive::savedWholeAndReadBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgres";
}

// Fills a visit with awkward content, saves it twice under one ID, and reads it back through
// visit(), sites() and visitsOf(). Both kinds of archive must give the same answers.
void TestArchive::savedWholeAndReadBack()
{
    QFETCH(QString, kind);
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive = open(kind, &opened);
    QVERIFY2(archive && opened.ok && !opened.readOnly, qPrintable(opened.message + m_server.error()));

    Site site;
    // The fourth argument is the path: '1' ends up in paths[0] and '2' in paths[1]. Path 1 of this
    // device thus holds -60 and -62, path 2 just -66, which the best, latest and median checks
    // below rely on.
    site.hear("1A2B3", 0, -60, '1', "080"); // low battery
    site.hear("1A2B3", 1, -66, '2');
    site.hear("1A2B3", 61, -62, '1');
    site.hear("9A001", 5, -88);
    // Just this device gets a zone. The others count as not learned, which makes two of the three
    // problems expected in the summary.
    site.zone(1, "1A2B3", QStringLiteral("Front door"));
    // Names no one chose well: quotes, SQL, a NUL, right-to-left, a page of text.
    const QString hostile = QStringLiteral("O'Brien \"Dock\"; DROP TABLE visits; --\n\u05D3\u05E0\u05D9") + QChar(0) +
                            QString(10000, QLatin1Char('x'));
    // The site keeps a plain name because the visits are looked up by it further down; the hostile
    // text goes into the customer and a zone label.
    VisitDetails d = details(QStringLiteral("Harbour office"));
    d.customer = hostile;
    ArchivedVisit visit = site.snapshot(d, 0, 120);
    // Two different numbers, so that a mix-up of the two fields would show when they are read
    // back.
    visit.logFrom = 100;
    visit.logTo = 5000;
    WalkTestResult walk{T0(), T0() + 60000, true, {}};
    // The two entries are opposites: one with a label, a time and a level, the other with an empty
    // label and std::nullopt in place of the level. The missing level has to come back as missing,
    // not as 0.
    walk.zones.append({1, hostile, "1A2B3", QStringLiteral("PIR"), true, T0() + 5000, -62, false, true});
    walk.zones.append({0, QString(), "9A001", QStringLiteral("PIR"), false, 0, std::nullopt, false, false});
    visit.walkTest = walk;
    QVERIFY2(archive->save(visit), qPrintable(archive->lastError()));
    // Saved again, later in the visit: replaced, not doubled.
    site.hear("5E200", 100, -70);
    // Just the devices are taken from the new snapshot, since its own ID would make it a second
    // visit. The first save had two devices and this one has three; a save that added instead of
    // replacing would leave 2 + 3 = 5.
    visit.devices = site.snapshot(d, 0, 130).devices;
    QVERIFY2(archive->save(visit), qPrintable(archive->lastError()));

    const std::optional<ArchivedVisit> back = archive->visit(visit.id);
    QVERIFY(back);
    ArchivedVisit expected = visit;
    // PostgreSQL text can't hold a NUL character, so the archive drops it, and SQLite is held to
    // the same result. The rest of the text, quotes and line break included, must match exactly.
    expected.details.customer.remove(QChar(0));
    QCOMPARE(back->details, expected.details);
    QCOMPARE(back->source, expected.source);
    QCOMPARE(back->start, expected.start);
    QCOMPARE(back->end, expected.end);
    QCOMPARE(back->devices.size(), 3);
    QCOMPARE(back->devices, expected.devices);
    QCOMPARE(back->zones, expected.zones);
    QCOMPARE(back->logFrom, 100);
    QCOMPARE(back->logTo, 5000);
    QVERIFY(back->walkTest);
    QCOMPARE(back->walkTest->zones.size(), 2);
    QCOMPARE(back->walkTest->zones.at(0).label.size(), hostile.size() - 1); // without its NUL
    // The label is the one part of the walk test that comes back changed, one character shorter.
    // Putting the sent label into a copy lets the remaining fields be compared in one go.
    WalkTestResult walkBack = *back->walkTest;
    walkBack.zones[0].label = walk.zones.at(0).label;
    QCOMPARE(walkBack, walk);
    const ArchivedDevice &door = back->devices.at(0);
    QCOMPARE(door.id, QByteArray("1A2B3"));
    QCOMPARE(door.zone, 1);
    QCOMPARE(door.zoneLabel, QStringLiteral("Front door"));
    QCOMPARE(door.paths[0].best, -60);
    QCOMPARE(door.paths[1].latest, -66);
    // The upper of the two middle levels of path 1; one level on path 2, none on the other device's.
    QCOMPARE(door.paths[0].median, -60);
    QCOMPARE(door.paths[1].median, -66);
    // Neither of the other two devices was heard on path 2, so the median has to be absent rather
    // than 0.
    QCOMPARE(back->devices.at(2).paths[1].median, std::nullopt);
    QCOMPARE(door.warnings.size(), 1);
    QCOMPARE(door.warnings.at(0).name, QStringLiteral("Low battery"));

    const QList<SiteSummary> sites = archive->sites();
    QCOMPARE(sites.size(), 1);
    QCOMPARE(sites.at(0).name, QStringLiteral("Harbour office"));
    // Still one after two saves: the count goes by visit ID, not by the number of saves.
    QCOMPARE(sites.at(0).visits, 1);
    const QList<VisitSummary> visits = archive->visitsOf(QStringLiteral("Harbour office"));
    QCOMPARE(visits.size(), 1);
    QCOMPARE(visits.at(0).devices, 3);
    QCOMPARE(visits.at(0).problems, 3); // the low battery, two not learned
    QCOMPARE(visits.at(0).technician, QStringLiteral("J. Smith"));
}

// Saves two visits of one site a year apart, finds the earlier from the later, and compares them.
// The four devices cover the cases: weaker, hardly changed, missing and new.
void TestArchive::comparedWithTheLastVisit()
{
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive = open(QStringLiteral("sqlite"), &opened);
    QVERIFY(archive);
    // Last year: A strong, B with a low battery, C heard.
    Site lastYear;
    lastYear.hear("AAAAA", 0, -60);
    lastYear.hear("BBBBB", 0, -70, '1', "080");
    lastYear.hear("CCCCC", 0, -75);
    const ArchivedVisit last = lastYear.snapshot(details(QStringLiteral("Dock 7")), 0, 10);
    QVERIFY(archive->save(last));
    // This year: A 8 dB weaker, B's battery still low, C missing, D new with a supervision warning.
    Site now;
    now.hear("AAAAA", 0, -68);
    now.hear("BBBBB", 0, -71, '1', "080");
    now.hear("DDDDD", 0, -65, '1', "040");
    ArchivedVisit current = now.snapshot(details(QStringLiteral("Dock 7")), 0, 10);
    // Both snapshots start at T0(), so without this shift neither visit would lie before the other
    // and the search below would have nothing to find.
    current.start = last.start.addYears(1);
    QVERIFY(archive->save(current));

    // The current visit is in the archive already, so its ID is passed along to keep the search
    // from returning the visit itself.
    const std::optional<ArchivedVisit> found =
        archive->lastVisitBefore(QStringLiteral("Dock 7"), current.start, current.id);
    QVERIFY(found);
    QCOMPARE(found->id, last.id);
    // The first visit of a site has nothing before it, and a name without visits finds nothing
    // either; both give an empty optional.
    QVERIFY(!archive->lastVisitBefore(QStringLiteral("Dock 7"), last.start, last.id));
    QVERIFY(!archive->lastVisitBefore(QStringLiteral("Another site"), current.start));

    const VisitComparison c = CompareVisits(*found, current);
    QCOMPARE(c.lastStart, last.start);
    // Reduces a list of changes to its IDs, in the list's order, so that one comparison checks
    // both which devices are in it and how many.
    auto ids = [](const QList<DeviceChange> &list) {
        QByteArrayList out;
        for (const DeviceChange &d : list)
            out << d.id;
        return out;
    };
    QCOMPARE(ids(c.ofKind(DeviceChange::New)), QByteArrayList{"DDDDD"});
    QCOMPARE(ids(c.ofKind(DeviceChange::Missing)), QByteArrayList{"CCCCC"});
    // A fell from -60 to -68, a change of -8. B fell from -70 to -71, and that 1 dB must not be
    // enough to list it as weaker.
    QCOMPARE(ids(c.weaker()), QByteArrayList{"AAAAA"});
    QCOMPARE(c.devices.at(0).levelChange, -8);
    // The low battery was there at both visits, so it belongs to the warnings that remain and must
    // not be reported as new.
    QCOMPARE(c.devices.at(1).stillWarnings, QStringList{QStringLiteral("Low battery")});
    QVERIFY(c.devices.at(1).newWarnings.isEmpty());
    QCOMPARE(c.devices.at(3).newWarnings, QStringList{QStringLiteral("Supervision")});
}

void TestArchive::damagedFilesLeftAlone_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("cut short") << "truncated";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to /dev/zero") << "zero";
}

// Puts something that is not a whole archive at the path and opens it. The open either fails with
// a message or, for the cut file, gives an archive whose reads fail. What was at the path must be
// the same afterwards.
void TestArchive::damagedFilesLeftAlone()
{
    QFETCH(QString, what);
    const QString path = m_dir.filePath(QStringLiteral("damaged-%1.sqlite").arg(what));
    if (what == QLatin1String("random")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes;
        // A fixed formula instead of random numbers, so each run tests the same bytes. The first
        // is 13, which is not the "S" that a SQLite file begins with.
        for (int i = 0; i < 8192; ++i)
            bytes += char((i * 7919 + 13) & 0xFF);
        // The bytes reach the disk when f is destroyed at the end of this branch, ahead of the
        // hash and the open below.
        f.write(bytes);
    } else if (what == QLatin1String("truncated")) {
        {
            // The inner scope closes the archive before its file is cut, so no connection is open
            // on the file while its size changes.
            ArchiveOpen made;
            std::unique_ptr<Archive> whole = Archive::openFile(path, &made);
            QVERIFY(whole);
            Site site;
            // The IDs run from "10000" to "100C7", five hexadecimal digits each. Two hundred
            // devices make the file big enough for a cut that loses real content.
            for (int i = 0; i < 200; ++i)
                site.hear(QByteArray::number(0x10000 + i, 16).toUpper(), i, -60);
            QVERIFY(whole->save(site.snapshot(details(QStringLiteral("Dock")), 0, 300)));
        }
        QFile f(path);
        // With more than 8192 bytes, the third that is kept has at least 2731. That is past the
        // 100-byte header at the front of a SQLite file, so the file can still be taken for a
        // database.
        QVERIFY(f.size() > 8192);
        QVERIFY(f.resize(f.size() / 3));
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    // Taken once the damage is done and before the archive touches the path, so a later difference
    // comes from the open, the reads or the close.
    const QByteArray before = fileHash(path);
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive = Archive::openFile(path, &opened);
    if (archive && what == QLatin1String("truncated")) {
        // A cut that spared the first pages opens; then reading what is gone fails, saying so.
        QVERIFY(archive->sites().isEmpty() || archive->visitsOf(QStringLiteral("Dock")).isEmpty() ||
                !archive->visit(archive->visitsOf(QStringLiteral("Dock")).at(0).id));
        // The condition above stops at the first read that fails, so the error asked for here
        // belongs to that read.
        QVERIFY(!archive->lastError().isEmpty());
    } else {
        QVERIFY(!archive);
        QVERIFY(!opened.ok);
        QVERIFY2(opened.message.contains(QStringLiteral("archive")), qPrintable(opened.message));
    }
    // Closed before the second hash, so that anything written on closing would be noticed too.
    archive.reset();
    QCOMPARE(fileHash(path), before);
}

// Makes an archive, raises its schema version behind its back, and opens it again. Reading has to
// work and saving has to be refused, with the file's bytes unchanged.
void TestArchive::newerSchemaReadOnly()
{
    const QString path = m_dir.filePath(QStringLiteral("newer.sqlite"));
    {
        ArchiveOpen opened;
        std::unique_ptr<Archive> archive = Archive::openFile(path, &opened);
        QVERIFY(archive);
        Site site;
        site.hear("AAAAA", 0, -60);
        QVERIFY(archive->save(site.snapshot(details(QStringLiteral("Dock")), 0, 10)));
    }
    {
        // A plain Qt connection changes the version, as Archive is not used for it. The scope ends
        // the life of db before removeDatabase(), which Qt requires: a connection still held by an
        // object counts as in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE archive_schema SET version = 99")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    // Hashed after the version was changed, so the comparison at the end covers what the read-only
    // archive did and nothing earlier.
    const QByteArray before = fileHash(path);
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive = Archive::openFile(path, &opened);
    QVERIFY(archive && opened.ok && opened.readOnly && archive->readOnly());
    QVERIFY2(opened.message.contains(QStringLiteral("newer version")), qPrintable(opened.message));
    QCOMPARE(archive->visitsOf(QStringLiteral("Dock")).size(), 1);
    Site site;
    site.hear("BBBBB", 0, -60);
    QVERIFY(!archive->save(site.snapshot(details(QStringLiteral("Dock")), 0, 10)));
    QVERIFY(archive->lastError().contains(QStringLiteral("read-only")));
    archive.reset();
    QCOMPARE(fileHash(path), before);
}

void TestArchive::earlierSchemaMigrated_data()
{
    savedWholeAndReadBack_data();
}

// Takes an archive of the present form back to version 1, opens it, and checks that the old visit
// is intact and that a walk test can be saved.
void TestArchive::earlierSchemaMigrated()
{
    // An archive of the first version (before walk tests were kept), with a
    // visit in it: opened, it is brought up to this version in place.
    QFETCH(QString, kind);
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive = open(kind, &opened);
    QVERIFY2(archive, qPrintable(opened.message + m_server.error()));
    Site site;
    site.hear("AAAAA", 0, -60);
    const ArchivedVisit before = site.snapshot(details(QStringLiteral("Dock")), 0, 10);
    QVERIFY(archive->save(before));
    archive.reset();
    // Rebuilt from the counter because open() does not hand out the name; open() can't be used a
    // second time here, as it would make a new, empty archive.
    const QString name = QStringLiteral("archive%1").arg(m_databases);
    {
        QSqlDatabase db = kind == QLatin1String("sqlite")
                              ? QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"))
                              : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("earlier"));
        if (kind == QLatin1String("sqlite")) {
            db.setDatabaseName(m_dir.filePath(name + QStringLiteral(".sqlite")));
        } else {
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_server.port());
            db.setDatabaseName(name);
            db.setUserName(QStringLiteral("tavik"));
        }
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Both halves are needed: the walk test tables go, and the recorded version goes back to 1
        // to match. With the version left as it was, the archive would claim a form it no longer
        // has.
        for (const char *statement :
             {"DROP TABLE visit_walk_zones", "DROP TABLE visit_walk_tests", "UPDATE archive_schema SET version = 1"})
            QVERIFY2(q.exec(QString::fromLatin1(statement)), qPrintable(q.lastError().text()));
        // Ends the statement before the connection is closed; q and db then go out of scope ahead
        // of removeDatabase().
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
    archive = kind == QLatin1String("sqlite")
                  ? Archive::openFile(m_dir.filePath(name + QStringLiteral(".sqlite")), &opened)
                  : Archive::openServer({QStringLiteral("127.0.0.1"), m_server.port(), name, QStringLiteral("tavik"),
                                         ServerSettings::Disable},
                                        {}, &opened);
    QVERIFY2(archive && opened.ok && !opened.readOnly, qPrintable(opened.message));
    QCOMPARE(archive->visit(before.id)->devices, before.devices);
    // A visit saved without a walk test has none after the migration either: the new tables start
    // out empty.
    QVERIFY(!archive->visit(before.id)->walkTest);
    ArchivedVisit after = site.snapshot(details(QStringLiteral("Dock")), 20, 30);
    // A walk test with no zones at all. It must still come back as a walk test, distinct from a
    // visit that had none.
    after.walkTest = WalkTestResult{T0(), T0() + 1000, false, {}};
    QVERIFY2(archive->save(after), qPrintable(archive->lastError()));
    QVERIFY(archive->visit(after.id)->walkTest);
}

// Stops the server under an open archive, then checks three things: the save fails with an error,
// a new connection is refused with a message, and after the restart the same visit can be saved.
void TestArchive::serverGoneAndBack()
{
    ArchiveOpen opened;
    std::unique_ptr<Archive> archive = open(QStringLiteral("postgres"), &opened);
    QVERIFY2(archive, qPrintable(opened.message + m_server.error()));
    Site site;
    for (int i = 0; i < 50; ++i)
        site.hear(QByteArray::number(0x10000 + i, 16).toUpper(), i, -60);
    const ArchivedVisit visit = site.snapshot(details(QStringLiteral("Dock")), 0, 60);
    // The server stops: the save fails and says so.
    QVERIFY(m_server.stop());
    QVERIFY(!archive->save(visit));
    QVERIFY(!archive->lastError().isEmpty());
    // Nor can it be reached anew.
    ArchiveOpen refused;
    // Asks for PostgreSQL's standard "postgres" database, since the server is down and no name
    // could be reached. The same settings serve after the restart with another database, so the
    // port has to stay the same across stop and start.
    ServerSettings server{QStringLiteral("127.0.0.1"), m_server.port(), QStringLiteral("postgres"),
                          QStringLiteral("tavik"), ServerSettings::Disable};
    QVERIFY(!Archive::openServer(server, {}, &refused, 2));
    QVERIFY2(refused.message.contains(QStringLiteral("cannot be reached")), qPrintable(refused.message));
    // Back: a new connection saves it, once.
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    server.database = QStringLiteral("archive%1").arg(m_databases);
    ArchiveOpen again;
    std::unique_ptr<Archive> reopened = Archive::openServer(server, {}, &again);
    QVERIFY2(reopened, qPrintable(again.message));
    QVERIFY2(reopened->save(visit), qPrintable(reopened->lastError()));
    // A tool that can't tell whether its save arrived may repeat it: the ID is the same, so one
    // visit remains.
    QVERIFY(reopened->save(visit));
    QCOMPARE(reopened->visitsOf(QStringLiteral("Dock")).size(), 1);
    QCOMPARE(reopened->visit(visit.id)->devices.size(), 50);
}

// Follows visits through the keeper: saved to the local file, queued while the server is down,
// sent when it is back. Sending must neither lose a visit nor double one.
void TestArchive::offlineQueueSendsEachOnce()
{
    ArchiveOpen opened;
    std::unique_ptr<Archive> server = open(QStringLiteral("postgres"), &opened);
    QVERIFY2(server, qPrintable(opened.message + m_server.error()));
    // Opened once so that the database exists, then closed; from here on the keeper makes its own
    // connection.
    server.reset();
    const ServerSettings settings{QStringLiteral("127.0.0.1"), m_server.port(),
                                  QStringLiteral("archive%1").arg(m_databases), QStringLiteral("tavik"),
                                  ServerSettings::Disable};
    // Counts how often the keeper asks for a connection. It and settings are captured by reference
    // and declared before the keeper, so they outlive it.
    int opens = 0;
    ArchiveKeeper keeper(Archive::openFile(m_dir.filePath(QStringLiteral("laptop.sqlite")), &opened),
                         [&](ArchiveOpen *result) {
                             ++opens;
                             return Archive::openServer(settings, {}, result, 2);
                         });
    QVERIFY(keeper.hasServer());
    Site site;
    site.hear("AAAAA", 0, -60);
    const ArchivedVisit first = site.snapshot(details(QStringLiteral("Dock")), 0, 10);
    site.hear("BBBBB", 20, -70);
    ArchivedVisit second = site.snapshot(details(QStringLiteral("Quay")), 20, 30);

    // The server is down: both visits wait in the file.
    QVERIFY(m_server.stop());
    // Saving succeeds although the server is down, because the visit is in the local file. The
    // trouble with the server shows in lastError() and waiting() instead.
    QVERIFY(keeper.save(first));
    QVERIFY(keeper.save(second));
    QCOMPARE(keeper.waiting(), 2);
    QVERIFY2(keeper.lastError().contains(QStringLiteral("cannot be reached")), qPrintable(keeper.lastError()));
    QCOMPARE(keeper.local().visitsOf(QStringLiteral("Quay")).size(), 1);
    // Back: each goes once; sending again sends nothing.
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QCOMPARE(keeper.send(), 2);
    QCOMPARE(keeper.waiting(), 0);
    QVERIFY(keeper.lastError().isEmpty());
    QCOMPARE(keeper.send(), 0);
    // Saved again (the minute's save): sent again, still one visit on the server.
    second.listenedMs = 99000;
    // This save goes to the server at once, over the connection kept from send(). The listened
    // time checked below proves that the server's copy was updated, not just left single.
    QVERIFY(keeper.save(second));
    QCOMPARE(keeper.waiting(), 0);
    ArchiveOpen check;
    std::unique_ptr<Archive> onServer = Archive::openServer(settings, {}, &check);
    QVERIFY(onServer);
    QCOMPARE(onServer->visitsOf(QStringLiteral("Dock")).size(), 1);
    QCOMPARE(onServer->visitsOf(QStringLiteral("Quay")).size(), 1);
    QCOMPARE(onServer->visit(second.id)->listenedMs, 99000);
    // Two saves while the server was down and the first send() after it came back make three; the
    // second send() and the later save reuse the connection.
    QCOMPARE(opens, 3); // tried at each save while down; once back, the connection is kept
    // Saved again while a send of its older content went on: it stays queued, to go again.
    QVERIFY(keeper.local().save(second, true));
    // value(0) gives a default entry when the queue is empty, so the ID check below fails instead
    // of reading past the end.
    const QueuedVisit before = keeper.local().queuedVisits().value(0);
    QCOMPARE(before.id, second.id);
    QVERIFY(keeper.local().save(second, true));
    // The entry was stamped anew by the save in between, so the old stamp no longer matches and
    // the visit stays queued. True means that the call went through, not that an entry was
    // removed.
    QVERIFY(keeper.local().unqueue(before.id, before.stamp));
    QCOMPARE(keeper.waiting(), 1);
    QCOMPARE(keeper.send(), 1);
    QCOMPARE(keeper.waiting(), 0);
}

void TestArchive::twoToolsSaveAtOnce_data()
{
    savedWholeAndReadBack_data();
}

// Two threads save ten visits each of a site the archive does not know yet. They compete for
// creating the site, and the result must be one site with 20 visits.
void TestArchive::twoToolsSaveAtOnce()
{
    QFETCH(QString, kind);
    ArchiveOpen opened;
    // Opened before the threads start, so the tables are set up by then and the threads compete in
    // saving, not in the setup.
    std::unique_ptr<Archive> archive = open(kind, &opened);
    QVERIFY2(archive, qPrintable(opened.message + m_server.error()));
    const QString file = m_dir.filePath(QStringLiteral("archive%1.sqlite").arg(m_databases));
    const ServerSettings settings{QStringLiteral("127.0.0.1"), m_server.port(),
                                  QStringLiteral("archive%1").arg(m_databases), QStringLiteral("tavik"),
                                  ServerSettings::Disable};
    // Two copies of the tool, each with its own connection, save visits of
    // the same new site at the same time.
    std::atomic<int> saved{0};
    // Runs whole in its thread, connection included, because a Qt SQL connection may be used just
    // by the thread that created it. Each snapshot has an ID of its own, so no save replaces
    // another.
    auto tool = [&] {
        ArchiveOpen result;
        std::unique_ptr<Archive> mine = kind == QLatin1String("sqlite") ? Archive::openFile(file, &result)
                                                                        : Archive::openServer(settings, {}, &result);
        // A failed open ends this tool quietly; it shows in the main thread as fewer than 20
        // saves.
        if (!mine)
            return;
        Site site;
        site.hear("AAAAA", 0, -60);
        for (int i = 0; i < 10; ++i) {
            if (mine->save(site.snapshot(details(QStringLiteral("Shared site")), i, i + 1)))
                ++saved;
        }
    };
    std::unique_ptr<QThread> a(QThread::create(tool));
    std::unique_ptr<QThread> b(QThread::create(tool));
    a->start();
    b->start();
    // The threads use this function's variables by reference, so they have to be finished before
    // the counts are read and the function returns.
    QVERIFY(a->wait(60000) && b->wait(60000));
    QCOMPARE(saved.load(), 20);
    const QList<SiteSummary> sites = archive->sites();
    QCOMPARE(sites.size(), 1);
    QCOMPARE(sites.at(0).visits, 20);
}

// Sends queued visits through ServerSender with different passwords and checks the three values of
// its finished signal: the number sent, the error text, and whether a password is needed.
void TestArchive::senderSignsInWithAPassword()
{
    // A company's user signs in with a password: none given, a wrong one, the
    // right one typed, and the right one from libpq's password file.
    const QString password = QStringLiteral("Sea-Gate 7");
    QVERIFY2(m_server.sql(QStringLiteral("CREATE ROLE keeper LOGIN PASSWORD '%1'").arg(password)),
             qPrintable(m_server.error()));
    // The role owns the database, so the archive may create its tables in it when the sender first
    // connects.
    QVERIFY2(m_server.sql(QStringLiteral("CREATE DATABASE company OWNER keeper")), qPrintable(m_server.error()));
    const QString passFile = m_dir.filePath(QStringLiteral("pgpass"));
    // libpq looks at this variable when it connects. The file does not exist yet, so the first
    // sends find no password there.
    qputenv("PGPASSFILE", QFile::encodeName(passFile)); // not the machine's own
    const QString laptop = m_dir.filePath(QStringLiteral("sender.sqlite"));
    ArchiveOpen opened;
    std::unique_ptr<Archive> local = Archive::openFile(laptop, &opened);
    QVERIFY(local);
    Site site;
    site.hear("AAAAA", 0, -60);
    const ArchivedVisit first = site.snapshot(details(QStringLiteral("Dock")), 0, 10);
    const ArchivedVisit second = site.snapshot(details(QStringLiteral("Dock")), 20, 30);
    QVERIFY(local->save(first, true));

    const ServerSettings settings{QStringLiteral("127.0.0.1"), m_server.port(), QStringLiteral("company"),
                                  QStringLiteral("keeper"), ServerSettings::Disable};
    // Sends once and returns the values of the signal. The spy exists before the send so the
    // signal can't be missed. The checks sit in small lambdas of their own because a failing
    // QVERIFY does a plain return, which would not compile in a function that returns a list.
    auto sendWith = [&](ServerSender &sender, const QString &typed) {
        QSignalSpy finished(&sender, &ServerSender::finished);
        [&] { QVERIFY(sender.send(typed)); }();
        // One send at a time.
        [&] { QVERIFY(!sender.send(typed)); }();
        [&] { QVERIFY(finished.wait(30000)); }();
        return finished.value(0);
    };
    {
        ServerSender sender(laptop, settings, 5);
        QList<QVariant> result = sendWith(sender, {});
        QCOMPARE(result.at(0).toInt(), 0);
        QVERIFY2(result.at(2).toBool(), qPrintable(result.at(1).toString()));
        // Differs from the right password in the case of two letters, so the server refuses it.
        // The visit must stay queued and a password be asked for again.
        result = sendWith(sender, QStringLiteral("sea-gate 7"));
        QCOMPARE(result.at(0).toInt(), 0);
        QVERIFY(result.at(2).toBool());
        QVERIFY(result.at(1).toString().contains(QStringLiteral("password authentication failed")));
        QCOMPARE(local->queued(), QList<QUuid>{first.id});
        result = sendWith(sender, password);
        QCOMPARE(result.at(0).toInt(), 1);
        QVERIFY2(result.at(1).toString().isEmpty(), qPrintable(result.at(1).toString()));
        QVERIFY(!result.at(2).toBool());
        // Read through the test's own connection to the laptop file, so the sender's change to the
        // queue has reached the file itself.
        QVERIFY(local->queued().isEmpty());
    }
    // libpq's password file (its owner's alone) answers without asking.
    QFile pass(passFile);
    QVERIFY(pass.open(QIODevice::WriteOnly));
    // One line in libpq's form: host, port, database, user, password. A colon or backslash in the
    // password would need escaping; this one has neither.
    pass.write(QStringLiteral("127.0.0.1:%1:company:keeper:%2\n").arg(m_server.port()).arg(password).toUtf8());
    pass.close();
    // On Unix, libpq ignores the file when its group or others have any access to it.
    QVERIFY(pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(local->save(second, true));
    {
        // A new sender, so nothing typed into the first one can help; the password has to come
        // from the file.
        ServerSender sender(laptop, settings, 5);
        const QList<QVariant> result = sendWith(sender, {});
        QCOMPARE(result.at(0).toInt(), 1);
        QVERIFY2(result.at(1).toString().isEmpty(), qPrintable(result.at(1).toString()));
    }
    // A server that refuses TLS where TLS is required: said, and no password asked for.
    ServerSettings tls = settings;
    // The right password is passed, so TLS is the one thing that can stop this connection, and
    // asking for a password would mislead the user.
    tls.tls = ServerSettings::Require;
    ArchiveOpen refused;
    QVERIFY(!Archive::openServer(tls, password, &refused, 5));
    QVERIFY2(refused.message.contains(QStringLiteral("SSL")), qPrintable(refused.message));
    QVERIFY(!refused.needsPassword);
    // The variable holds for the whole process, so it is taken back before the last connection,
    // which gives the password directly.
    qunsetenv("PGPASSFILE");
    QVERIFY(local->queued().isEmpty());
    ArchiveOpen check;
    std::unique_ptr<Archive> company = Archive::openServer(settings, password, &check);
    QVERIFY2(company, qPrintable(check.message));
    QCOMPARE(company->visitsOf(QStringLiteral("Dock")).size(), 2);
}

// Gives the tests a QCoreApplication without a window system; the signal spy's wait() needs its
// event loop. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
