// Replay of recorded traffic: the reader of the two kinds of recording, and
// the replay through the session's road, without a window.

#include "files/TrafficLog.h"
#include "session/RecordedLog.h"
#include "session/RepeaterSession.h"
#include "session/Replay.h"
#include "state/ModSniffer.h"
#include "support/SnifferLine.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavik;

namespace {

// A traffic log as the tool writes it, for the given lines and time texts.
QByteArray logOf(const QList<QByteArray> &lines, const QStringList &times)
{
    QByteArray bytes;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray text = LogText(times.at(i % times.size()), lines.at(i));
        bytes += '"' + text + "\"\r\n";
    }
    return bytes;
}

// The result carries its own line end, so lines can be joined directly into a capture. Apart from
// the id the fields stay fixed, which makes lines for one id identical.
QByteArray line(const char *id, const char *status = "000", const char *level = "-60")
{
    return SnifferLine(id, "s", "0000", status, level).line();
}

// The name is fixed, so a second call with the same directory overwrites the first file. The QFile
// is closed on return, which puts all bytes on disk before the caller opens the path.
QString write(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("recorded.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Devices and their packet counts, "ID:count" in row order.
QStringList summary(const ModSniffer &s)
{
    QStringList rows;
    // The scan includes the NextRow() row itself; a row without a DeviceId is passed over, so an
    // empty one adds nothing to the summary.
    for (int row = DeviceTable::FirstRow; row <= s.Devices.NextRow(); ++row) {
        if (!s.Devices.cell(row, DeviceId).isEmpty())
            rows << QString::fromLatin1(s.Devices.cell(row, DeviceId) + ':' + s.Devices.cell(row, PacketCount));
    }
    return rows;
}

// A replay of one file through a fresh session, and its end.
struct ReplayRun
{
    // The order of the members matters: the session holds on to the state, the replay to the
    // session and the spy to the replay. They are built from top to bottom and destroyed in
    // reverse.
    ModSniffer state;
    RepeaterSession session{state, QString(), QLocale()};
    Replay replay{session};
    // Listening begins before a test can call start(), so an early end of the replay is counted
    // too.
    QSignalSpy finished{&replay, &Replay::finished};
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestReplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineEndsOfAnyKind_data();
    void lineEndsOfAnyKind();
    void dateOrderSettledBeforeDating();
    void monthNamesReadOncePerDay();
    void repeatedAutumnHourInOrder();
    void queueStaysBounded_data();
    void queueStaysBounded();
    void longSilenceSkipped();
    void speedHasAFloor();
    void recordings_data();
    void recordings();
    void replayAtFullSpeed();
    void recordedPaceSpreadsASecond();
    void editedLogs_data();
    void editedLogs();
    void refusedFiles_data();
    void refusedFiles();
    void hugeFileDoesNotFreeze();
};

void TestReplay::recordings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("firstTime"); // ISO, of the first record; empty for a capture
    QTest::addColumn<int>("damaged");
    QTest::addColumn<bool>("truncated");
    const QList<QByteArray> three = {line("AAAAA"), line("BBBBB"), line("AAAAA")};
    const QStringList both = {"AAAAA:2", "BBBBB:1"};
    // The kind travels through the table as an int, because the column is declared so;
    // recordings() casts it back.
    const int log = int(RecordedLog::Kind::TrafficLog);
    QTest::newRow("German date, four-digit year")
        << logOf(three, {"03.03.2011 09:15:42"}) << log << both << "2011-03-03T09:15:42" << 0 << false;
    QTest::newRow("two-digit year, as older logs have it")
        << logOf(three, {"03.03.11 09:15:42"}) << log << both << "2011-03-03T09:15:42" << 0 << false;
    // 14 can't be a month, so this date has only one reading. With PM, 9:15:42 becomes 21:15:42.
    QTest::newRow("US date with PM") << logOf(three, {"3/14/2011 9:15:42 PM"}) << log << both << "2011-03-14T21:15:42"
                                     << 0 << false;
    QTest::newRow("a date with a month name")
        << logOf(three, {"13 Dec 2026 06:31:52"}) << log << both << "2026-12-13T06:31:52" << 0 << false;
    QTest::newRow("ISO date") << logOf(three, {"2011-03-03 09:15:42"}) << log << both << "2011-03-03T09:15:42" << 0
                              << false;
    // The middle record is no sniffer line: it adds no device, yet it must not count as damaged
    // either.
    QTest::newRow("t= records come back whole")
        << logOf({line("AAAAA"), "XYt=12\r\n", line("AAAAA")}, {"03.03.2011 09:15:42"}) << log << QStringList{"AAAAA:2"}
        << "2011-03-03T09:15:42" << 0 << false;
    // The quote and line end inside the first record look like the end of a record. The reader has
    // to go on to the real closing quote, or the rest would turn up as damage.
    QTest::newRow("a line ending in a quote") << logOf({"say \"hi\"\r\n", line("CCCCC")}, {"03.03.2011 09:15:42"})
                                              << log << QStringList{"CCCCC:1"} << "2011-03-03T09:15:42" << 0 << false;
    // The last record has a time but neither its full line nor a closing quote. It is dropped, so
    // DDDDD is missing from the devices, and it is reported as truncation, not as damage.
    QTest::newRow("truncated last record")
        << logOf(three, {"03.03.2011 09:15:42"}) + "\"03.03.2011 09:15:43:" + line("DDDDD").left(50) << log << both
        << "2011-03-03T09:15:42" << 0 << true;
    // Two lines of garbage give a damage count of 2, and the reader finds its way back to the
    // records behind them: one AAAAA before, one BBBBB and one AAAAA after.
    QTest::newRow("garbage between records")
        << logOf({line("AAAAA")}, {"03.03.2011 09:15:42"}) + "garbage\r\n\x01\x02 more\r\n" +
               logOf({line("BBBBB"), line("AAAAA")}, {"03.03.2011 09:15:43"})
        << log << both << "2011-03-03T09:15:42" << 2 << false;
    // A capture holds the bare lines without times, so the expected first time is empty and the
    // records must come back with an invalid one.
    QTest::newRow("capture of the repeater's lines")
        << three.join() << int(RecordedLog::Kind::Capture) << both << "" << 0 << false;
    // The 40 bytes of EEEEE have no line end, so they make no record and only set the truncation
    // flag.
    QTest::newRow("capture cut inside a line")
        << three.join() + line("EEEEE").left(40) << int(RecordedLog::Kind::Capture) << both << "" << 0 << true;
}

void TestReplay::recordings()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(QStringList, devices);
    QFETCH(QString, firstTime);
    QFETCH(int, damaged);
    QFETCH(bool, truncated);
    QCOMPARE(int(RecordedLog::detect(content)), kind);
    // In pieces of every size the records are the same.
    for (const int piece : {1, 7, 4096}) {
        // A reader gathers bytes and counts as it goes, so each piece size needs a new one. The
        // locale is fixed to keep the result independent of the machine, and the day-first dates
        // in the table must be read under it too.
        RecordedLog reader(RecordedLog::Kind(kind), QLocale(QLocale::English, QLocale::UnitedStates));
        QList<RecordedLog::Record> records;
        // Pieces of one byte part every CR from its LF and every quote from its line end, so the
        // reader must carry unfinished records from call to call. qMin shortens the last piece: of
        // 10 bytes in pieces of 7, the second takes 3.
        for (qsizetype at = 0; at < content.size(); at += piece)
            reader.append(QByteArrayView(content).sliced(at, qMin<qsizetype>(piece, content.size() - at)), records);
        // Only now does the reader know that no more bytes follow. The records, the damage count
        // and the truncation flag are therefore looked at after this call.
        reader.finish(records);
        ModSniffer state;
        RepeaterSession session(state, QString(), QLocale());
        QList<QByteArray> lines;
        for (const auto &r : std::as_const(records))
            lines << r.line;
        // Going through the session shows that the recovered lines are good enough to be counted
        // as packets, not merely that their number is right.
        session.feedLines(lines);
        QCOMPARE(summary(state), devices);
        QCOMPARE(reader.damagedLines(), damaged);
        QCOMPARE(reader.truncatedAtEnd(), truncated);
        if (firstTime.isEmpty())
            QVERIFY(!records.first().time.isValid());
        else
            QCOMPARE(records.first().time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), firstTime); // the wall clock
        for (const auto &r : std::as_const(records))
            QVERIFY(r.line.endsWith("\r\n"));
    }
}

void TestReplay::replayAtFullSpeed()
{
    QTemporaryDir dir;
    // Fifty ids, hex 10000 to 10031, come round in turn, which gives each device 3000 / 50 = 60
    // lines.
    QList<QByteArray> lines;
    for (int i = 0; i < 3000; ++i)
        lines << line(QByteArray::number(0x10000 + i % 50, 16).constData());
    const QString path = write(dir, logOf(lines, {"03.03.2011 09:15:42", "03.03.2011 09:15:43"}));
    ModSniffer state;
    // Logging is switched on and given a real path, so that the missing log file at the end proves
    // the replay held it back, not the setting.
    state.LogSetting = QStringLiteral("Y");
    const QString logPath = QDir(dir.path()).filePath(QStringLiteral("RepeaterLog.txt"));
    RepeaterSession session(state, logPath, QLocale());
    Replay replay(session);
    QSignalSpy finished(&replay, &Replay::finished);
    QVERIFY(finished.isValid());
    QString error;
    QVERIFY2(replay.start(path, Replay::MaxSpeed, &error), qPrintable(error));
    QVERIFY(session.replaying());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(replay.recordsDone(), 3000);
    QCOMPARE(state.Devices.deviceCount(), 50);
    QCOMPARE(replay.reached().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), QStringLiteral("2011-03-03T09:15:43"));
    // The devices' histories hold the recorded times, and silence is judged
    // against the recording's end until the port opens.
    const qint64 first = QDateTime(QDate(2011, 3, 3), QTime(9, 15, 42)).toMSecsSinceEpoch();
    const DeviceRecord *d = state.Health.device("10000");
    QVERIFY(d);
    QCOMPARE(d->packets, 60);
    QCOMPARE(d->firstHeardMs, first);
    QCOMPARE(d->lastHeardMs, first); // its records are the even ones, all of the first second
    QCOMPARE(session.clockMs(), first + 1000);
    QVERIFY(!session.replaying());
    QVERIFY(!QFile::exists(logPath)); // nothing logged while replaying
    QVERIFY(replay.problems().isEmpty());
}

void TestReplay::recordedPaceSpreadsASecond()
{
    QTemporaryDir dir;
    // Four records in one second, one in the next: at the recorded pace the
    // first is replayed at once, the fifth a second later.
    const QString path =
        write(dir, logOf({line("AAAAA"), line("AAAAA"), line("AAAAA"), line("AAAAA")}, {"03.03.2011 09:15:42"}) +
                       logOf({line("BBBBB")}, {"03.03.2011 09:15:43"}));
    ReplayRun run;
    Replay &replay = run.replay;
    QVERIFY(run.finished.isValid());
    QString error;
    QVERIFY(replay.start(path, 1, &error));
    QTRY_VERIFY(replay.recordsDone() >= 1);
    // The fifth record is due a second after the first four, so this holds as long as the check is
    // reached within that second.
    QVERIFY(replay.recordsDone() < 5);
    // The bar follows the records replayed, not the bytes read ahead.
    QVERIFY(replay.fraction() > 0 && replay.fraction() < 1);
    replay.setPaused(true);
    // The count is taken while paused. After resuming it may already have grown, but it must not
    // fall back.
    const qint64 held = replay.recordsDone();
    QVERIFY(replay.isPaused());
    replay.setPaused(false);
    QVERIFY(replay.recordsDone() >= held);
    QTRY_COMPARE_WITH_TIMEOUT(run.finished.count(), 1, 5000);
    // Four and one: the pause has neither lost a record nor replayed one twice.
    QCOMPARE(summary(run.state), (QStringList{"AAAAA:4", "BBBBB:1"}));
}

void TestReplay::editedLogs_data()
{
    QTest::addColumn<QByteArray>("content");
    // Four records, one of them the "t=" line, which is no packet. That is why the test expects 4
    // records done but only three packets in the table.
    const QByteArray log = logOf({line("AAAAA"), line("BBBBB"), "XYt=12\r\n", line("AAAAA")}, {"03.03.2011 09:15:42"});
    QTest::newRow("saved with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + log;
    // replace() changes the array in place, so it works on a copy. It also alters the line ends
    // inside the quotes, as an editor would.
    QTest::newRow("saved with LF line ends") << QByteArray(log).replace("\r\n", "\n");
    // The pattern is a closing quote, a line end and the next opening quote, so blank lines appear
    // only between records: three of them for four records.
    QTest::newRow("blank lines between records") << QByteArray(log).replace("\"\r\n\"", "\"\r\n\r\n\"");
}

// A log opened and saved again in an editor replays as it was written.
void TestReplay::editedLogs()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = write(dir, content);
    ReplayRun run;
    Replay &replay = run.replay;
    QVERIFY(run.finished.isValid());
    QString error;
    QVERIFY2(replay.start(path, Replay::MaxSpeed, &error), qPrintable(error));
    QCOMPARE(replay.kind(), RecordedLog::Kind::TrafficLog);
    QTRY_COMPARE(run.finished.count(), 1);
    QCOMPARE(replay.recordsDone(), 4);
    QCOMPARE(summary(run.state), (QStringList{"AAAAA:2", "BBBBB:1"}));
    QVERIFY2(replay.problems().isEmpty(), qPrintable(replay.problems()));
    QCOMPARE(replay.notRecords(), 1); // the "t=" line: listed, not parsed
}

void TestReplay::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // "-": none, "fifo", "zero"
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray("-") << "does not exist";
    QTest::newRow("FIFO") << QByteArray("fifo") << "not a regular file";
    QTest::newRow("link to /dev/zero") << QByteArray("zero") << "not a regular file";
    // The length is given because the bytes contain zeros, at which a plain literal would end. The
    // literal is split after \x7f because the E that follows is a hex digit and would be read as
    // part of the escape.
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\x02\x01\x00\x00\x00",
                                          9)
                            << "neither a traffic log";
    // The file exists but has no bytes, so neither kind can be recognised, and the reason is the
    // same as for the binary one.
    QTest::newRow("empty") << QByteArray() << "neither a traffic log";
}

void TestReplay::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("recorded.txt"));
    // Nobody writes to the FIFO, so opening it for plain reading would block the test, and
    // /dev/zero never comes to an end. start() has to refuse both instead of reading them.
    if (content == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (content == "zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (content != "-")
        write(dir, content);
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    Replay replay(session);
    QString error;
    QVERIFY(!replay.start(path, 1, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!replay.isRunning());
    // A refused start must leave the session as it was, not stuck in replay.
    QVERIFY(!session.replaying());
}

void TestReplay::hugeFileDoesNotFreeze()
{
    // A valid start, then 2 GB of nothing (a sparse file): the records are
    // replayed at once and the event loop keeps running while the rest is read.
    QTemporaryDir dir;
    QList<QByteArray> lines;
    for (int i = 0; i < 100; ++i)
        lines << line("AAAAA");
    const QString path = write(dir, logOf(lines, {"03.03.2011 09:15:42"}));
    // The call lengthens the file, and the added part reads as zero bytes. The LL is needed
    // because 2 * 1024 * 1024 * 1024 is one more than a 32-bit int can hold.
    QVERIFY(::truncate(QFile::encodeName(path).constData(), 2LL * 1024 * 1024 * 1024) == 0);
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    Replay replay(session);
    QString error;
    QVERIFY(replay.start(path, Replay::MaxSpeed, &error));
    QTRY_COMPARE(replay.recordsDone(), 100);
    // Either the rest is still being read, or a quick machine has already reached the end of the
    // file; both are fine.
    QVERIFY(replay.isRunning() || replay.fraction() == 1.0);
    replay.stop();
    QVERIFY(!replay.isRunning());
    // Stopping ends the reading but takes nothing back: the 100 packets stay in the table.
    QCOMPARE(state.Devices.cell(state.Devices.FindDeviceRow("AAAAA"), PacketCount), QByteArray("100"));
}

void TestReplay::lineEndsOfAnyKind_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("records");
    QByteArray capture, log;
    for (int i = 0; i < 2000; ++i) {
        capture += line("AAAAA");
        log += '"' + LogText(QStringLiteral("03.03.2011 09:15:42"), line("AAAAA")) + "\"\r\n";
    }
    QTest::newRow("capture, CR LF") << capture << 2000;
    QTest::newRow("capture, CR alone") << QByteArray(capture).replace("\r\n", "\r") << 2000;
    QTest::newRow("capture, LF CR") << QByteArray(capture).replace("\r\n", "\n\r") << 2000;
    // In a log the change reaches both the line ends inside the quotes and those between records,
    // so the reader has to find the closing quotes without any LF.
    QTest::newRow("log, CR alone") << QByteArray(log).replace("\r\n", "\r") << 2000;
}

void TestReplay::lineEndsOfAnyKind()
{
    QFETCH(QByteArray, content);
    QFETCH(int, records);
    // Declared before the run and so destroyed after it: the directory outlives the replay that
    // reads from it.
    QTemporaryDir dir;
    ReplayRun run;
    QString error;
    QVERIFY2(run.replay.start(write(dir, content), Replay::MaxSpeed, &error), qPrintable(error));
    QTRY_COMPARE(run.finished.count(), 1);
    // The exact count catches errors both ways: a line lost where two chunks meet, and a two-byte
    // line end taken for two.
    QCOMPARE(run.replay.recordsDone(), records);
    QCOMPARE(summary(run.state), QStringList{QStringLiteral("AAAAA:%1").arg(records)});
}

// A month-first log from 1 to 13 March on a day-first machine: the order is
// settled from the file before the first record is dated.
void TestReplay::dateOrderSettledBeforeDating()
{
    QList<QByteArray> lines;
    QStringList times;
    for (int day = 1; day <= 13; ++day) {
        lines << line("AAAAA");
        // From 3/1 to 3/12 both readings are possible; only 3/13 shows that the month comes first.
        // Dated at once as day-first, the first record would fall on 3 January instead of 1 March.
        times << QStringLiteral("3/%1/2026 10:00:00").arg(day);
    }
    QTemporaryDir dir;
    const QString path = write(dir, logOf(lines, times));
    ModSniffer state;
    RepeaterSession session(state, QString(), QLocale());
    QSignalSpy fed(&session, &RepeaterSession::trafficLines);
    Replay replay(session);
    QSignalSpy finished(&replay, &Replay::finished);
    QString error;
    QVERIFY(replay.start(path, Replay::MaxSpeed, &error));
    QTRY_COMPARE(finished.count(), 1);
    const DeviceRecord *d = state.Health.device("AAAAA");
    QVERIFY(d);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(d->firstHeardMs).date(), QDate(2026, 3, 1));
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(d->lastHeardMs).date(), QDate(2026, 3, 13));
    // Steps of exactly 24 hours show that no single date was read the other way round. The clocks
    // change on the last Sunday of March, after the 13th, so no day here is shorter.
    for (qsizetype i = 1; i < d->history.size(); ++i)
        QCOMPARE(d->history.at(i).timeMs - d->history.at(i - 1).timeMs, 24LL * 3600 * 1000);
}

void TestReplay::monthNamesReadOncePerDay()
{
    // The tool's own log under LANG=C: "13 Dec 2026" dates, a record a second.
    QByteArray bytes;
    // Two seconds before midnight: of the four records, two fall on the 13th and two on the 14th.
    const QDateTime start(QDate(2026, 12, 13), QTime(23, 59, 58));
    for (int i = 0; i < 4; ++i)
        bytes +=
            '"' +
            LogText(QLocale::c().toString(start.addSecs(i), QStringLiteral("d MMM yyyy HH:mm:ss")), line("AAAAA")) +
            "\"\r\n";
    RecordedLog reader(RecordedLog::Kind::TrafficLog, QLocale::c());
    QList<RecordedLog::Record> records;
    reader.append(bytes, records);
    reader.finish(records);
    QCOMPARE(records.size(), 4);
    // Whole date-times are compared. If the 13th were kept for the third record, its 00:00:00
    // would lie a day too early.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(records.at(i).time, start.addSecs(i)); // across midnight: the new day read anew
}

void TestReplay::repeatedAutumnHourInOrder()
{
    // Central European time (set for the whole run): on 25 October 2026 the
    // hour from 02:00 comes twice.
    QStringList times;
    for (const char *t : {"02:30:00", "02:59:59", "02:00:00", "02:30:00", "03:00:00"})
        times << QStringLiteral("25.10.2026 %1").arg(QLatin1String(t));
    QList<QByteArray> lines(times.size(), line("AAAAA"));
    RecordedLog reader(RecordedLog::Kind::TrafficLog);
    QList<RecordedLog::Record> records;
    reader.append(logOf(lines, times), records);
    reader.finish(records);
    QCOMPARE(records.size(), 5);
    QList<qint64> utc;
    for (const auto &r : records)
        utc << r.time.toMSecsSinceEpoch() / 1000;
    // From 02:30:00 to 02:59:59 it is 29 * 60 + 59 = 1799 seconds.
    QCOMPARE(utc.at(1) - utc.at(0), 1799);
    // Read as the first 02:00:00, this record would lie 3599 seconds before the one above it. Only
    // the order of the records tells that the second pass has begun.
    QCOMPARE(utc.at(2) - utc.at(1), 1); // the clocks went back: the next second
    QCOMPARE(utc.at(3) - utc.at(2), 1800);
    // All steps together make 5400 seconds, an hour and a half, though the wall clock went only
    // from 02:30 to 03:00.
    QCOMPARE(utc.at(4) - utc.at(3), 1800);
}

void TestReplay::queueStaysBounded_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray capture, oneStamp;
    for (int i = 0; i < 200000; ++i) {
        capture += line("AAAAA");
        if (i < 120000)
            oneStamp += '"' + LogText(QStringLiteral("03.03.2011 09:15:42"), line("BBBBB")) + "\"\r\n";
    }
    // Without times there is nothing to pace the replay by, so this row can't rely on due times to
    // empty the queue.
    QTest::newRow("capture: no times") << capture;
    // With a single time every record is due at the same moment, so the queue can't wait for a
    // later time before it lets records go.
    QTest::newRow("log: one stamp for every record") << oneStamp;
}

// Whatever the file, replayed records leave the queue: memory follows the
// chunk read, not the file.
void TestReplay::queueStaysBounded()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    ReplayRun run;
    QString error;
    QVERIFY(run.replay.start(write(dir, content), Replay::MaxSpeed, &error));
    qsizetype most = 0;
    // The queue is sampled at each progress signal, and the largest value seen is kept.
    connect(&run.replay, &Replay::progress, &run.replay, [&] { most = qMax(most, run.replay.held()); });
    QTRY_COMPARE_WITH_TIMEOUT(run.finished.count(), 1, 60000);
    // The files hold 200000 and 120000 records, so a replay that queued a whole file would go far
    // beyond this limit.
    QVERIFY2(most < 20000, qPrintable(QString::number(most)));
}

void TestReplay::longSilenceSkipped()
{
    // A clock step of five hours in the middle: a paced replay does not stall on it.
    QList<QByteArray> lines(6, line("AAAAA"));
    const QStringList times = {"03.03.2011 09:15:40", "03.03.2011 09:15:41", "03.03.2011 09:15:42",
                               "03.03.2011 14:15:42", "03.03.2011 14:15:43", "03.03.2011 14:15:44"};
    QTemporaryDir dir;
    ReplayRun run;
    QString error;
    // At speed 100 the four steps of one second take 40 ms in all, while five hours would take 180
    // seconds, far more than the 5 seconds allowed below.
    QVERIFY(run.replay.start(write(dir, logOf(lines, times)), 100, &error));
    QTRY_COMPARE_WITH_TIMEOUT(run.finished.count(), 1, 5000);
    QCOMPARE(run.replay.recordsDone(), 6);
    // The gap from 09:15:42 to 14:15:42 is reported in full, and the ordinary steps of a second
    // add nothing to it.
    QCOMPARE(run.replay.skippedMs(), 5 * 3600 * 1000);
}

void TestReplay::speedHasAFloor()
{
    QTemporaryDir dir;
    ReplayRun run;
    QString error;
    // Waiting times divided by 1e-300 would be too large for any timer, so start() raises the
    // speed to MinSpeed.
    QVERIFY(run.replay.start(write(dir, logOf({line("AAAAA")}, {"03.03.2011 09:15:40"})), 1e-300, &error));
    QCOMPARE(run.replay.speed(), Replay::MinSpeed);
    // A speed above the floor is taken over unchanged.
    run.replay.setSpeed(3);
    QCOMPARE(run.replay.speed(), 3.0);
}

// TZ has to be set before anything in the process works with local time, hence a main() of its
// own. The application object supplies the event loop on which the replays run.
int main(int argc, char **argv)
{
    // Central European time, without the time zone files the machine may lack.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    QCoreApplication app(argc, argv);
    TestReplay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_replay.moc"
