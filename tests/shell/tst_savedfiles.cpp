// The files the tool writes never lie: a full disk, a refused write or a link
// in a file's place is said, and the old file stays as it was. Backups keep
// their names, survive their rotation and are only ever the tool's own.

#include "common/FileAccess.h"
#include "data/SensorListFile.h"
#include "files/ToolSettings.h"
#include "presentation/InspectorExport.h"
#include "presentation/InspectorModel.h"
#include "report/HandoverReport.h"
#include "state/ModSniffer.h"
#include "support/SnifferLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace tavik;

namespace {

const QDateTime Moment(QDate(2026, 12, 13), QTime(9, 30, 0));

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ZoneTable zones()
{
    ZoneTable z;
    for (int k = 0; k < 48; ++k) {
        z.ZoneID[size_t(k)] = QByteArray::number(0x10000 + k, 16).toUpper();
        z.ZoneLabel[size_t(k)] = QStringLiteral("Zone label number %1").arg(k);
    }
    return z;
}

// A folder whose file system is full: a small tmpfs when this process may
// mount one (root, as in CI), filled up; else the file-size limit, as a full
// quota does it.
struct FullDisk
{
    QTemporaryDir dir;
    bool mounted = false;
    rlimit before{};
    explicit FullDisk(bool tmpfs)
    {
        if (tmpfs) {
            mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=128k") == 0;
            return;
        }
        ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
        ::getrlimit(RLIMIT_FSIZE, &before);
    }
    // Fills what is left (tmpfs) or lowers the limit below any file written from now.
    void fill()
    {
        if (mounted) {
            QFile filler(QDir(dir.path()).filePath(QStringLiteral(".filler")));
            filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            return;
        }
        rlimit low = before;
        low.rlim_cur = 8;
        ::setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FullDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
        else
            ::setrlimit(RLIMIT_FSIZE, &before);
    }
};

} // namespace

class TestSavedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullDiskNeverSaysSaved_data();
    void fullDiskNeverSaysSaved();
    void linksAreNotWrittenThrough();
    void refusedWriteSaysPermissionDenied();
    void backupsSurviveTheirRotation_data();
    void backupsSurviveTheirRotation();
    void csvCellsAreNoFormulas();
};

void TestSavedFiles::fullDiskNeverSaysSaved_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("tmpfs");
    const bool canMount = ::geteuid() == 0;
    for (const char *file : {"sensor list", "backup", "csv export", "report export", "tool settings"}) {
        QTest::addRow("%s, file-size limit", file) << QString::fromLatin1(file) << false;
        if (canMount)
            QTest::addRow("%s, full tmpfs", file) << QString::fromLatin1(file) << true;
    }
}

void TestSavedFiles::fullDiskNeverSaysSaved()
{
    QFETCH(QString, file);
    QFETCH(bool, tmpfs);
    FullDisk disk(tmpfs);
    if (tmpfs && !disk.mounted)
        QSKIP("no tmpfs can be mounted here; the file-size rows cover the same");
    const QString folder = disk.dir.path();
    ModSniffer state;
    state.Zones = zones();
    InspectorModel model(state.Devices, state.Zones, state.Health);
    for (int i = 0; i < 40; ++i)
        ParseRepeaterLine(state, SnifferLine(QByteArray::number(0x20000 + i, 16)).line());
    model.refresh(QDateTime::currentMSecsSinceEpoch());
    const QString target =
        QDir(folder).filePath(file == QLatin1String("sensor list")     ? SensorListFileName
                              : file == QLatin1String("tool settings") ? ToolSettingsFileName
                              : file == QLatin1String("report export") ? QStringLiteral("survey.pdf")
                                                                       : QStringLiteral("survey.csv"));
    const QByteArray old = "the old content, which must survive\r\n";
    if (file != QLatin1String("backup"))
        put(target, old);
    std::optional<ToolSettings> settings;
    if (file == QLatin1String("tool settings"))
        settings.emplace(target);
    disk.fill();
    bool ok = true;
    QString reason;
    if (file == QLatin1String("sensor list")) {
        const FileResult r = SaveSensorList(folder, state.Zones);
        ok = r.ok;
        reason = r.reason;
    } else if (file == QLatin1String("backup")) {
        const BackupResult r = BackupSensorList(folder, state.Zones, Moment);
        ok = r.ok;
        reason = r.reason;
        QVERIFY(!QFile::exists(r.path)); // no half backup left behind
    } else if (file == QLatin1String("csv export")) {
        const ExportResult r = WriteInspectorCsv(model, target);
        ok = r.ok;
        reason = r.error;
    } else if (file == QLatin1String("report export")) {
        const ExportResult r = WriteHandoverReport(model, ReportContext{}, target);
        ok = r.ok;
        reason = r.error;
    } else {
        ok = settings->setReconnectAutomatically(true);
        reason = settings->error();
    }
    QVERIFY2(!ok, "a write to a full disk was reported as saved");
    QVERIFY2(reason.contains(tmpfs ? QStringLiteral("No space left on device") : QStringLiteral("File too large")),
             qPrintable(reason));
    if (file != QLatin1String("backup"))
        QCOMPARE(contentOf(target), old);
}

void TestSavedFiles::linksAreNotWrittenThrough()
{
    QTemporaryDir dir;
    const QString victim = QDir(dir.path()).filePath(QStringLiteral("passwd-copy"));
    put(victim, "root:x:0:0:root:/root:/bin/bash\n");
    // The tool's own settings file made a link to another file.
    const QString own = QDir(dir.path()).filePath(ToolSettingsFileName);
    QVERIFY(QFile::link(victim, own));
    ToolSettings settings(own);
    QVERIFY(settings.error().contains(QStringLiteral("is a symbolic link")));
    QVERIFY(!settings.setReconnectAutomatically(true));
    QCOMPARE(contentOf(victim), QByteArray("root:x:0:0:root:/root:/bin/bash\n"));
    // A link planted at the next backup's name: the backup goes to another name.
    const QString planted = BackupPath(dir.path(), Moment);
    QVERIFY(QFile::link(victim, planted));
    const BackupResult backup = BackupSensorList(dir.path(), zones(), Moment);
    QVERIFY2(backup.ok, qPrintable(backup.reason));
    QVERIFY(backup.path != planted);
    QCOMPARE(contentOf(victim), QByteArray("root:x:0:0:root:/root:/bin/bash\n"));
    // Written straight at a link's name, a new file is refused.
    QString error;
    QVERIFY(!writeNewFile(planted, "x", &error));
    QCOMPARE(contentOf(victim), QByteArray("root:x:0:0:root:/root:/bin/bash\n"));
    // An export over a link is refused too.
    ModSniffer state;
    InspectorModel model(state.Devices, state.Zones, state.Health);
    const QString csvLink = QDir(dir.path()).filePath(QStringLiteral("survey.csv"));
    QVERIFY(QFile::link(victim, csvLink));
    QVERIFY(!WriteInspectorCsv(model, csvLink).ok);
    QCOMPARE(contentOf(victim), QByteArray("root:x:0:0:root:/root:/bin/bash\n"));
}

void TestSavedFiles::refusedWriteSaysPermissionDenied()
{
    // A folder the user may read and not write. Root may write anywhere: as
    // root the save runs in a child that has become an ordinary user first.
    QTemporaryDir dir;
    const QString own = QDir(dir.path()).filePath(ToolSettingsFileName);
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
    QString error;
    if (::geteuid() != 0) {
        ToolSettings settings(own);
        QVERIFY(!settings.setReconnectAutomatically(true));
        error = settings.error();
    } else {
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ToolSettings settings(own);
            const QByteArray said = settings.setReconnectAutomatically(true) ? "saved" : settings.error().toUtf8();
            const ssize_t written = ::write(pipeEnds[1], said.constData(), size_t(said.size()));
            ::_exit(written == said.size() ? 0 : 3);
        }
        ::close(pipeEnds[1]);
        QByteArray said;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        error = QString::fromUtf8(said);
    }
    QVERIFY2(error.contains(QStringLiteral("Permission denied")), qPrintable(error));
    QVERIFY(!error.contains(QStringLiteral("disk is full")));
    QVERIFY(!QFile::exists(own));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSavedFiles::backupsSurviveTheirRotation_data()
{
    QTest::addColumn<QStringList>("present"); // files in the folder before, oldest first on disk
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<QStringList>("gone");
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("Sensorlist-backup-20301231-2359%1.app").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("clock behind: the new one stays, the oldest on disk goes")
        << twenty << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << QStringList{twenty.first()};
    QTest::newRow("files that only look like backups stay")
        << QStringList{"Sensorlist-backup-2019copy-orig01.app", "Sensorlist-backup-00000000-before.app",
                       "SENSORLIST-BACKUP-20261213-093000.APP", "Sensorlist-backup-20261213-093000.app.bak"}
        << Moment << QStringList{};
}

void TestSavedFiles::backupsSurviveTheirRotation()
{
    QFETCH(QStringList, present);
    QFETCH(QDateTime, clock);
    QFETCH(QStringList, gone);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    qint64 stamp = QDateTime::currentSecsSinceEpoch() - 100000;
    for (const QString &name : present) {
        put(folder.filePath(name), "old backup");
        utimbuf times{time_t(stamp), time_t(stamp)};
        ::utime(QFile::encodeName(folder.filePath(name)).constData(), &times);
        stamp += 60;
    }
    const BackupResult backup = BackupSensorList(dir.path(), zones(), clock);
    QVERIFY2(backup.ok, qPrintable(backup.reason));
    QVERIFY(QFile::exists(backup.path)); // the file the question named is never removed
    for (const QString &name : present)
        QCOMPARE(folder.exists(name), !gone.contains(name));
    // Two backups in one second: two files, the first not overwritten.
    const BackupResult second = BackupSensorList(dir.path(), ZoneTable(), clock);
    QVERIFY(second.ok);
    QVERIFY(second.path != backup.path);
    QVERIFY(second.path.endsWith(QStringLiteral("-2.app")));
    QVERIFY(QFile::exists(backup.path));
    QVERIFY(contentOf(backup.path) != contentOf(second.path));
    QVERIFY(IsBackupName(QFileInfo(second.path).fileName()));
}

void TestSavedFiles::csvCellsAreNoFormulas()
{
    ModSniffer state;
    state.Health.setListeningAssured(true, 0);
    InspectorModel model(state.Devices, state.Zones, state.Health);
    // IDs from the radio, labels from the sensor list.
    ParseRepeaterLine(state, SnifferLine("=1+22", "s", "0000", "000").line());
    ParseRepeaterLine(state, SnifferLine("@SUM1").line());
    state.Zones.ZoneID[0] = "=1+22";
    state.Zones.ZoneLabel[0] = QStringLiteral("=cmd|'/C calc'!A0");
    state.Zones.ZoneID[1] = "@SUM1";
    state.Zones.ZoneLabel[1] = QStringLiteral("Entr\u00e9e \u0085 hall");
    model.refresh(QDateTime::currentMSecsSinceEpoch());
    const QByteArray csv = InspectorCsv(model);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF")); // UTF-8, said so to spreadsheet programs
    QVERIFY2(csv.contains("\n'=1+22,"), csv.constData());
    QVERIFY(csv.contains(",\"'=cmd|'/C calc'!A0\"") || csv.contains(",'=cmd|'/C calc'!A0,"));
    QVERIFY(csv.contains("\n'@SUM1,"));
    QVERIFY(csv.contains("\"Entr\xC3\xA9"
                         "e \xC2\x85 hall\"")); // a C1 control character is quoted
    QVERIFY(csv.contains(",-60,"));             // a negative level stays a number
    QVERIFY(!csv.contains(",=") && !csv.contains(",@") && !csv.contains(",+"));
}

QTEST_MAIN(TestSavedFiles)
#include "tst_savedfiles.moc"
