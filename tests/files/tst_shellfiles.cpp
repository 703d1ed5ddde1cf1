// The settings file and the traffic log file.

#include "files/Settings.h"
#include "files/ToolSettings.h"
#include "files/TrafficLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tavik;

// Runs the settings functions, the tool's own ini file and the traffic log against real files in
// temporary folders, then compares return values, error texts and the exact bytes on disk. Most
// tests come as a pair: the _data method fills a table of named rows, and the method of the same
// name runs once per row and fetches its columns by name. Tests in the shared folder reuse fixed
// file names, so they truncate or remove a file before relying on its content. The macro here lets
// AppSettings travel in such a table column.
Q_DECLARE_METATYPE(tavik::AppSettings)

namespace {
// tavik-diag.ini in dir holding text; its path.
QString writeToolSettings(const QTemporaryDir &dir, const QByteArray &text)
{
    // Takes the folder from the caller, so each test row gets its own ini file and nothing an
    // earlier row set can be read back.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("tavik-diag.ini"));
    QFile file(path);
    // A short write counts as a failure too. qFatal ends the whole run, because this helper is not
    // a test slot and a failed QVERIFY here would only return from the helper.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("could not write %s", qPrintable(path));
    return path;
}
} // namespace

// Qt Test calls the private slots as tests, in the order they are declared, on one object. Helpers
// must stay outside that section or they would be run as tests themselves.
class TestShellFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readSettings_data();
    void readSettings();
    void readSettingsMissingFile();
    void readSettingsUnreadableFile();
    void settingsFileCheck_data();
    void settingsFileCheck();
    void settingsWrittenInTheirFormat_data();
    void settingsWrittenInTheirFormat();
    void logRecordBytes_data();
    void logRecordBytes();
    void loggingStatus_data();
    void loggingStatus();
    void logCreatesFileAndAppends();
    void logReportsReadOnlyFolder();
    void logTimeText();
    void specialFilesAreRefused_data();
    void specialFilesAreRefused();
    void logFullDiskLeavesNoTornRecord();
    void archiveServerKeptWithoutPassword_data();
    void archiveServerKeptWithoutPassword();
    void speechChoice_data();
    void speechChoice();

private:
    QString write(const QByteArray &content);
    // Lives as long as the test object, so files stay from one test and row to the next. The
    // folder and its content are deleted with the object.
    QTemporaryDir m_dir;
};

// Puts content in app.ini in the shared folder and returns its path. The local QFile is closed on
// return, which flushes its buffer, so the caller can read the complete file at once.
QString TestShellFiles::write(const QByteArray &content)
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("app.ini"));
    QFile file(path);
    // Truncating matters because rows share this file: a 1-byte row after a longer one would
    // otherwise keep the old tail.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the settings file");
    file.write(content);
    return path;
}

// Rows cover how values are split. Commas and line ends both separate, quotes protect a comma, and
// the result is true only when three values were found; what was found before that is still handed
// out.
void TestShellFiles::readSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("allRead");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("extended");
    QTest::newRow("quoted values on one line") << QByteArray("\"3\",\"Y\",\"ON\"\r\n") << true << "3"
                                               << "Y"
                                               << "ON";
    QTest::newRow("bare values on one line") << QByteArray("3,Y,ON\r\n") << true << "3"
                                             << "Y"
                                             << "ON";
    QTest::newRow("one value a line") << QByteArray("3\r\nY\r\nON\r\n") << true << "3"
                                      << "Y"
                                      << "ON";
    QTest::newRow("port only") << QByteArray("3") << false << "3"
                               << ""
                               << "";
    // Reading does not judge or change the case of the switches; CheckSettingsFile is the stricter
    // one and refuses "on" in the same place.
    QTest::newRow("lower case kept as written") << QByteArray("4,y,on") << true << "4"
                                                << "y"
                                                << "on";
    QTest::newRow("quoted comma") << QByteArray("\"1,2\",N,OFF") << true << "1,2"
                                  << "N"
                                  << "OFF";
    QTest::newRow("extra values ignored") << QByteArray("1,Y,ON,junk,more") << true << "1"
                                          << "Y"
                                          << "ON";
    QTest::newRow("empty file") << QByteArray() << false << ""
                                << ""
                                << "";
    // The length 6 is given because the data starts with a zero byte, which would end a plain C
    // string at once. The comma splits it into four characters and one, so the third value is
    // missing and the result is false.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe,\x80", 6) << false
                            << QString::fromLatin1("\x00\x01\xff\xfe", 4) << QString::fromLatin1("\x80") << "";
    // Guards against a huge file with no separator: the first value is cut to 1024 characters, and
    // the file counts as incomplete.
    QTest::newRow("50 MB without line ends")
        << QByteArray(50 * 1024 * 1024, '7') << false << QString(1024, QLatin1Char('7')) << ""
        << "";
}

void TestShellFiles::readSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, allRead);
    QFETCH(QString, port);
    QFETCH(QString, log);
    QFETCH(QString, extended);
    AppSettings settings;
    QCOMPARE(ReadSettings(write(file), settings), allRead);
    QCOMPARE(settings.ComPort, port);
    QCOMPARE(settings.LogSetting, log);
    QCOMPARE(settings.ExtendedSetting, extended);
}

void TestShellFiles::readSettingsMissingFile()
{
    AppSettings settings;
    // A value set beforehand shows that a failed read of an absent file leaves the caller's
    // settings alone instead of clearing them.
    settings.ComPort = QStringLiteral("kept");
    QVERIFY(!ReadSettings(QDir(m_dir.path()).filePath(QStringLiteral("absent.ini")), settings));
    QCOMPARE(settings.ComPort, QStringLiteral("kept"));
}

void TestShellFiles::readSettingsUnreadableFile()
{
    // A folder where the file should be cannot be read as a file.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("app.ini")));
    AppSettings settings;
    QVERIFY(!ReadSettings(QDir(dir.path()).filePath(QStringLiteral("app.ini")), settings));
    QVERIFY(settings.ComPort.isEmpty());
}

void TestShellFiles::logRecordBytes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("line keeps its CR LF inside the quotes")
        << QByteArray("ABCDE\r\n") << QByteArray("\"03.03.2011 09:15:42:ABCDE\r\n\"\r\n");
    // Here the last two characters are the CR LF, so the closing quote follows "12" directly. The
    // bare "t" row below checks that a line too short to hold "t=" is not cut.
    QTest::newRow("t= line loses its last two characters")
        << QByteArray("XYt=12\r\n") << QByteArray("\"03.03.2011 09:15:42:XYt=12\"\r\n");
    QTest::newRow("quotes are not escaped")
        << QByteArray("a\"b\r\n") << QByteArray("\"03.03.2011 09:15:42:a\"b\r\n\"\r\n");
    QTest::newRow("short t= line") << QByteArray("t") << QByteArray("\"03.03.2011 09:15:42:t\"\r\n");
}

void TestShellFiles::logRecordBytes()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, record);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("record.txt"));
    // Rows share record.txt and the log appends, so without this the records of the previous row
    // would come first.
    QFile::remove(path);
    TrafficLog log(path);
    QVERIFY(log.AppendLogLine(LogText(QStringLiteral("03.03.2011 09:15:42"), line)));
    // A burst's records made in one buffer: the same bytes, twice over.
    QByteArray records;
    AppendLogRecord(records, "03.03.2011 09:15:42", line);
    AppendLogRecord(records, "03.03.2011 09:15:42", line);
    QVERIFY(log.AppendLogRecords(records));
    // An empty buffer is a success that writes nothing: the file must hold three records, one from
    // AppendLogLine and two from the buffer.
    QVERIFY(log.AppendLogRecords({}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), record + record + record);
}

void TestShellFiles::logCreatesFileAndAppends()
{
    const QString path = QDir(m_dir.path()).filePath(TrafficLogFileName);
    TrafficLog log(path);
    QVERIFY(log.AppendLogLine("one"));
    // The log must not go on writing to the deleted file, or "two" would be lost. "one" goes with
    // the old file and is absent from the expected bytes.
    QVERIFY(QFile::remove(path)); // deleted between two lines: made again
    QVERIFY(log.AppendLogLine("two"));
    QVERIFY(log.AppendLogLine("three"));
    // A burst in one write: the same records as one by one.
    QVERIFY(log.AppendLogLines({"four", "", "six"}));
    // An empty list adds nothing, while the empty string in the list above still makes a record of
    // two quotes and a line end.
    QVERIFY(log.AppendLogLines({}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\"two\"\r\n\"three\"\r\n\"four\"\r\n\"\"\r\n\"six\"\r\n"));
}

void TestShellFiles::logReportsReadOnlyFolder()
{
    if (geteuid() == 0) {
        // root writes anywhere: use a path whose folder does not exist instead.
        TrafficLog log(QDir(m_dir.path()).filePath(QStringLiteral("missing/RepeaterLog.txt")));
        QVERIFY(!log.AppendLogLine("x"));
        QVERIFY(!log.errorString().isEmpty());
        return;
    }
    QTemporaryDir dir;
    // Without write permission on the folder no new file can be made in it, and the log file does
    // not exist yet.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    TrafficLog log(QDir(dir.path()).filePath(TrafficLogFileName));
    QVERIFY(!log.AppendLogLine("x"));
    QVERIFY(!log.errorString().isEmpty());
    // Gives the write permission back so that the temporary folder can be removed normally.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The same moment in four locales: order, separators and leading zeros follow the locale, but the
// year has four digits and the seconds are shown in all of them.
void TestShellFiles::logTimeText()
{
    const QDateTime moment(QDate(2011, 3, 3), QTime(9, 15, 42));
    QCOMPARE(LogTimeText(moment, QLocale(QStringLiteral("de_DE"))), QStringLiteral("03.03.2011 09:15:42"));
    // The compared text is exactly 16 characters. Cutting there leaves out the AM/PM mark, whose
    // spacing differs between versions of the locale data.
    QCOMPARE(LogTimeText(moment, QLocale(QStringLiteral("en_US"))).left(16), QStringLiteral("3/3/2011 9:15:42"));
    QCOMPARE(LogTimeText(moment, QLocale(QStringLiteral("en_GB"))), QStringLiteral("03/03/2011 09:15:42"));
    QCOMPARE(LogTimeText(moment, QLocale(QStringLiteral("sv_SE"))), QStringLiteral("2011-03-03 09:15:42"));
}

void TestShellFiles::specialFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
}

// A pipe or a device in the place of a file must not freeze the tool: reading
// and writing give up at once.
void TestShellFiles::specialFilesAreRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("app.ini"));
    const QString log = QDir(dir.path()).filePath(TrafficLogFileName);
    for (const QString &path : {ini, log}) {
        if (kind == QLatin1String("fifo"))
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    AppSettings settings;
    QVERIFY(!ReadSettings(ini, settings));
    QVERIFY(settings.ComPort.isEmpty());
    TrafficLog writer(log);
    QVERIFY(!writer.AppendLogLine("x"));
    QVERIFY2(writer.errorString().contains(QStringLiteral("not a regular file")), qPrintable(writer.errorString()));
}

void TestShellFiles::logFullDiskLeavesNoTornRecord()
{
    // A file size limit makes the disk "full" for this process: the write
    // that crosses it is cut short.
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("full.txt"));
    QFile::remove(path);
    TrafficLog log(path);
    QVERIFY(log.AppendLogLine("first"));
    rlimit old = {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. With it ignored, the write past the limit
    // fails with an error the log can report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again without privileges. The first
    // record takes 9 bytes, which leaves 11 of the 20, while the next record alone needs 33.
    small.rlim_cur = 20;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = log.AppendLogLines({"second, longer than what fits", "third"});
    // Limit and handler are restored before any check of the result, because a failing QVERIFY
    // returns at once and would leave later tests with a 20-byte limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    QVERIFY(!written);
    QVERIFY(!log.errorString().isEmpty());
    QVERIFY(log.AppendLogLine("fourth"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Neither a piece of "second" nor "third" may remain: a burst that fails is taken back as a
    // whole, and the next record starts right after the first.
    QCOMPARE(file.readAll(), QByteArray("\"first\"\r\n\"fourth\"\r\n"));
}

// A file is rewritable when writing three values back would lose nothing. Extra lines or values,
// missing values and unknown switch words each block it with a reason, while an empty port does
// not.
void TestShellFiles::settingsFileCheck_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("rewritable");
    QTest::addColumn<QString>("problem"); // a part of the reason

    QTest::newRow("as the tools write it") << QByteArray("\"1\",\"N\",\"OFF\"\r\n") << true << "";
    QTest::newRow("unquoted") << QByteArray("3,Y,ON") << true << "";
    QTest::newRow("a device") << QByteArray("\"/dev/ttyUSB0\",\"Y\",\"OFF\"\r\n") << true << "";
    QTest::newRow("trailing line ends") << QByteArray("\"1\",\"N\",\"OFF\"\r\n\r\n") << true << "";
    QTest::newRow("another line") << QByteArray("\"1\",\"N\",\"OFF\"\r\n\"COM9\"\r\n") << false << "more than the port";
    QTest::newRow("a fourth value") << QByteArray("1,N,OFF,1") << false << "more than the port";
    QTest::newRow("two values") << QByteArray("1,N") << false << "fewer than its three values";
    QTest::newRow("empty") << QByteArray() << false << "fewer than its three values";
    QTest::newRow("log switch unknown") << QByteArray("1,yes,OFF") << false << "log switch is \"yes\"";
    QTest::newRow("extended switch lower case") << QByteArray("1,N,on") << false << "extended switch is \"on\"";
    QTest::newRow("no port") << QByteArray("\"\",N,OFF") << true << "";
    // The three bytes of the mark stand before the opening quote, and the check then names the
    // port as the value that cannot be kept.
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF\"1\",\"N\",\"OFF\"\r\n") << false << "port cannot be written back";
}

void TestShellFiles::settingsFileCheck()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, rewritable);
    QFETCH(QString, problem);
    const SettingsFileCheck check = CheckSettingsFile(write(content));
    QVERIFY(check.exists);
    QCOMPARE(check.rewritable, rewritable);
    // Every string contains the empty string, so this proves nothing for the rewritable rows; the
    // next check covers them by requiring an empty reason exactly when the file is rewritable.
    QVERIFY2(check.problem.contains(problem), qPrintable(check.problem));
    QCOMPARE(check.problem.isEmpty(), rewritable);
}

void TestShellFiles::settingsWrittenInTheirFormat_data()
{
    QTest::addColumn<AppSettings>("settings");
    QTest::addColumn<QByteArray>("bytes"); // empty: not written
    QTest::newRow("number") << AppSettings{QStringLiteral("1"), QStringLiteral("N"), QStringLiteral("OFF")}
                            << QByteArray("\"1\",\"N\",\"OFF\"\r\n");
    QTest::newRow("device, log, extended")
        << AppSettings{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("Y"), QStringLiteral("ON")}
        << QByteArray("\"/dev/ttyUSB0\",\"Y\",\"ON\"\r\n");
    // U+00C9 must become the single byte C9, not its two UTF-8 bytes. The Hebrew letter in the
    // last row has no byte in that code page, so the write is refused.
    QTest::newRow("code page 1252") << AppSettings{QStringLiteral("\u00C9"), QStringLiteral("N"), QStringLiteral("OFF")}
                                    << QByteArray("\"\xC9\",\"N\",\"OFF\"\r\n");
    QTest::newRow("a quote") << AppSettings{QStringLiteral("1\""), QStringLiteral("N"), QStringLiteral("OFF")}
                             << QByteArray();
    QTest::newRow("a line end") << AppSettings{QStringLiteral("1\r\n2"), QStringLiteral("N"), QStringLiteral("OFF")}
                                << QByteArray();
    QTest::newRow("outside the code page")
        << AppSettings{QStringLiteral("\u05D0"), QStringLiteral("N"), QStringLiteral("OFF")} << QByteArray();
}

void TestShellFiles::settingsWrittenInTheirFormat()
{
    QFETCH(AppSettings, settings);
    QFETCH(QByteArray, bytes);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("written.ini"));
    // Without this, a file left by an earlier row would make the check that a refused write
    // creates nothing fail.
    QFile::remove(path);
    QString error;
    // An empty expected value stands for a refusal, which must give an error text and leave no
    // file behind.
    QCOMPARE(WriteSettings(path, settings, &error), !bytes.isEmpty());
    if (bytes.isEmpty()) {
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // Read back as written, and rewritable again.
    const SettingsFileCheck check = CheckSettingsFile(path);
    QCOMPARE(check.values, settings);
    QVERIFY(check.rewritable);
}

void TestShellFiles::loggingStatus_data()
{
    QTest::addColumn<bool>("logging");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("logging: the file's name, its path in the tooltip")
        << true << "Logging to RepeaterLog.txt"
        << QDir::toNativeSeparators(QStringLiteral("/data/tool/RepeaterLog.txt"));
    QTest::newRow("not logging: how to turn it on") << false << "Not logging"
                                                    << "The traffic is not logged: \"Settings...\" turns the log on";
}

void TestShellFiles::loggingStatus()
{
    QFETCH(bool, logging);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    const LoggingText shown = LoggingStatus(logging, QStringLiteral("/data/tool/RepeaterLog.txt"));
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.toolTip, toolTip);
}

void TestShellFiles::archiveServerKeptWithoutPassword_data()
{
    QTest::addColumn<QByteArray>("section"); // the [ArchiveServer] part of tavik-diag.ini
    QTest::addColumn<bool>("used");
    const QByteArray whole = "Host=db.example.com\nPort=6543\nDatabase=sites\nUser=afielding\n";
    QTest::newRow("whole") << whole + "Tls=verify-full\n" << true;
    // The section is taken as a whole or not at all: one unknown, missing or out-of-range entry,
    // such as port 70000 above the limit of 65535, leaves no server.
    QTest::newRow("TLS mode not known") << whole + "Tls=prefer\n" << false;
    QTest::newRow("no database") << QByteArray("Host=db\nUser=a\nTls=require\n") << false;
    QTest::newRow("port out of range") << QByteArray("Host=db\nPort=70000\nDatabase=d\nUser=a\nTls=disable\n") << false;
}

void TestShellFiles::archiveServerKeptWithoutPassword()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, used);
    QTemporaryDir dir;
    const QString path = writeToolSettings(dir, "[ArchiveServer]\n" + section);
    ToolSettings read(path);
    QCOMPARE(read.archiveServer().has_value(), used);
    if (!used)
        return;
    QCOMPARE(read.archiveServer()->port, 6543);
    QCOMPARE(read.archiveServer()->tls, ServerSettings::VerifyFull);
    // Names no one chose well come back as they were; no password is kept.
    const ServerSettings odd{QStringLiteral("db \"main\"; host=evil"), 5432, QStringLiteral("O'Brien\\sites"),
                             QStringLiteral("a b"), ServerSettings::Disable};
    QVERIFY(read.setArchiveServer(odd));
    // A second object on the same path must see the values while the first still exists, so the
    // setter has to store them before it returns.
    QCOMPARE(ToolSettings(path).archiveServer(), std::optional<ServerSettings>(odd));
    QVERIFY(read.setArchiveServer(std::nullopt));
    QVERIFY(!ToolSettings(path).archiveServer());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Clearing the server must remove the section's name as well, not just leave its entries
    // empty.
    QVERIFY(!file.readAll().contains("ArchiveServer"));
}

void TestShellFiles::speechChoice_data()
{
    QTest::addColumn<QByteArray>("section"); // the [WalkTest] part of tavik-diag.ini
    QTest::addColumn<QString>("voice");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("muted");
    QTest::newRow("whole") << QByteArray("Voice=kal16\nVolume=35\nRate=-4\nMute=true\n") << QStringLiteral("kal16")
                           << 35 << -4 << true;
    // Each entry falls back by itself: volume 250 becomes 80 and rate 11 becomes 0, while the
    // voice beside them is kept.
    QTest::newRow("out of range") << QByteArray("Voice=slt\nVolume=250\nRate=11\n") << QStringLiteral("slt") << 80 << 0
                                  << false;
    QTest::newRow("not numbers") << QByteArray("Volume=loud\nRate=1.5x\nMute=perhaps\n") << QString() << 80 << 0
                                 << false;
    // A voice of 101 characters is dropped to an empty name. Volume 0 is valid and must not be
    // mistaken for a missing value and turned into 80.
    QTest::newRow("voice too long") << "Voice=" + QByteArray(101, 'v') + "\nVolume=0\n" << QString() << 0 << 0 << false;
}

// How the walk test speaks, read back with each bad value at its default, and
// written back with a voice's name as it was.
void TestShellFiles::speechChoice()
{
    QFETCH(QByteArray, section);
    QTemporaryDir dir;
    const QString path = writeToolSettings(dir, "[WalkTest]\n" + section);
    ToolSettings read(path);
    QTEST(read.speech().voice, "voice");
    QTEST(read.speech().volume, "volume");
    QTEST(read.speech().rate, "rate");
    QTEST(read.speech().muted, "muted");
    // Uses volume 100 and rate -10, which must be accepted, with quotes and a semicolon in the
    // name, characters that an ini file can treat as syntax.
    const SpeechChoice odd{QStringLiteral("Microsoft \"Zira\" Desktop; en-US"), 100, -10, true};
    QVERIFY(read.setSpeech(odd));
    QCOMPARE(ToolSettings(path).speech(), odd);
}

// Makes a main function without an application object, so the code tested here has to work without
// one. The moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestShellFiles)
#include "tst_shellfiles.moc"
