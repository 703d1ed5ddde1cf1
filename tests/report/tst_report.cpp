// The handover report, read back from the PDF file as a customer's reader
// would show it (pdftotext): the visit, the summary, the legend, every device
// in zone order, "Page n of m" on every page, and names no one chose well.

#include "report/HandoverReport.h"
#include "support/CoreSupport.h"
#include "support/HeardSite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tavik;
using namespace tavik::test;

namespace {

// Builds a live visit with fixed facts that the tests look for in the PDF: it runs 95 minutes,
// from 08:00 to 09:35, of which 80 minutes count as listened. The two durations differ on purpose,
// so a report that printed one in place of the other would fail. The C locale keeps the text
// independent of the machine's settings.
ReportContext context(const VisitDetails &details)
{
    Visit visit;
    visit.details = details;
    visit.source.kind = VisitSource::Live;
    visit.source.portNumber = 3;
    visit.source.device = QStringLiteral("/dev/ttyUSB0");
    visit.source.adapter.serialNumber = QStringLiteral("A1B2");
    visit.start = QDateTime::fromMSecsSinceEpoch(T0());
    visit.end = QDateTime::fromMSecsSinceEpoch(T0() + 95 * 60 * 1000);
    return {visit, 80 * 60 * 1000, QStringLiteral("tester 1.0"), QDateTime::fromMSecsSinceEpoch(T0() + 96 * 60 * 1000),
            QLocale::c()};
}

// QFAIL returns from the function it stands in, so this has to be a macro used directly in a test
// function, as a statement of its own. A missing tool fails the test instead of skipping it, so
// the PDF checks cannot drop out unnoticed.
#define REQUIRE_PDFTOTEXT()                                                                                            \
    if (!CanReadPdf())                                                                                                 \
    QFAIL("pdftotext is missing (poppler-utils): run setup.sh")

} // namespace

// Each test builds its own site and, where it writes a PDF, its own temporary directory, so no
// test depends on another having run. Qt Test calls the private slots itself and feeds
// listeningTime() one row at a time from listeningTime_data().
class TestReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readBack();
    void withoutZoneTableOrVisit();
    void sinceTheLastVisit();
    void keptVisitReadsAsItWasSaved();
    void walkTestSection();
    void cancelledOrRefused();
    void listeningTime_data();
    void listeningTime();
};

// Takes one large report from traffic to printed page. The contents are chosen so that arrival
// order, ID order and zone order all differ, and so that names are too long, broken over lines or
// written from right to left.
void TestReport::readBack()
{
    REQUIRE_PDFTOTEXT();
    HeardSite site;
    // 120 devices over several pages: zones 1 to 40 learned, the rest not;
    // heard out of order, with levels across the classes and on both paths.
    QList<QByteArray> ids;
    // Counting down while prepending leaves ids in ascending order, so ids.at(i) is the device
    // made for i: ids.at(0) is "20000" and ids.at(39) is "20111" (39 * 7 = 273 = 0x111). The
    // traffic itself arrives from the highest ID to the lowest.
    for (int i = 119; i >= 0; --i) {
        const QByteArray id = QByteArray::number(0x20000 + i * 7, 16).toUpper();
        ids.prepend(id);
        // Path 1 gets levels from -55 to -94 and path 2 from -60 to -89, which covers Ideal, Good
        // and Bad. For i = 45 that is -60 on path 1 and -75 on path 2.
        site.hear(id, i, -55 - i % 40, '1');
        site.hear(id, i + 1, -60 - i % 30, '2');
    }
    // Zones run against the IDs: zone 1 is ids.at(39) and zone 40 is ids.at(0). A table sorted by
    // ID alone would therefore fail the order check below. The other 80 devices give "Not learned:
    // 80".
    for (int zone = 1; zone <= 40; ++zone)
        site.zone(zone, ids.at(40 - zone), QStringLiteral("Room %1").arg(zone));
    // The report reads the model, so the model has to be refreshed after the traffic and the zones
    // are in place.
    site.model.refresh(T0() + 200 * 1000);

    // 5 + 10000 characters make the 10005 that the shortened name has to state.
    const QString longCustomer = QStringLiteral("Acme ") + QString(10000, QLatin1Char('x'));
    // The line break in the site's name must come out as a space, since the name is printed on one
    // line, while the notes may keep their two lines. The inspector's name mixes Hebrew with Latin
    // letters.
    const VisitDetails details{QStringLiteral("Harbour \"North\", quay 7\nwest"), longCustomer,
                               QStringLiteral("\u05D3\u05E0\u05D9 Levi"), QStringLiteral("Notes\nover two lines"),
                               QStringLiteral("R-0042")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    int told = 0;
    // The callback is told the progress and answers whether to go on. Answering false for any
    // total but 120 turns a wrong total into a cancelled export, which the check of result.ok then
    // catches. The last value kept in told shows that the count reached the end.
    const ExportResult result = WriteHandoverReport(site.model, context(details), path, [&](int done, int total) {
        told = done;
        return total == 120;
    });
    // Checked before the file is read, so a failed export shows its own error and not a puzzling
    // lack of text.
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(told, 120);

    // t refers into pdf, so pdf has to live as long as t is used.
    const PdfText pdf = ReadPdf(path);
    const QString &t = pdf.text;
    // With fewer pages the checks of page numbers and repeated table headers would prove little.
    QVERIFY2(pdf.pages >= 3, qPrintable(QString::number(pdf.pages)));
    // The visit, names printed whole or visibly shortened, on one line each.
    for (const QString &field :
         {QStringLiteral("Handover report"), QStringLiteral("Harbour \"North\", quay 7 west"),
          QStringLiteral("(10005 characters, shortened)"), QStringLiteral("\u05D3\u05E0\u05D9"), QStringLiteral("Levi"),
          QStringLiteral("R-0042"), QStringLiteral("2026-12-13"), QStringLiteral("08:00 to 09:35 (1 h 35 min)"),
          QStringLiteral("1 h 20 min with the repeater's traffic arriving"),
          QStringLiteral("port 3, /dev/ttyUSB0, serial number A1B2"), QStringLiteral("over two lines"),
          QStringLiteral("tester 1.0")})
        QVERIFY2(t.contains(field), qPrintable(field));
    // The note about shortening could stand beside the full name, so a long run of the letter must
    // be absent as well.
    QVERIFY(!t.contains(QString(400, QLatin1Char('x'))));
    // The summary and the legend.
    for (const QString &line :
         {QStringLiteral("Devices: 120"), QStringLiteral("Not learned: 80"), QStringLiteral("The weakest five"),
          QStringLiteral("Ideal: above -71 dBm"), QStringLiteral("Good: -71 to -80 dBm"),
          QStringLiteral("Bad: below -80 dBm"), QStringLiteral("Signature and date")})
        QVERIFY2(t.contains(line), qPrintable(line));
    // The number of overdue devices is left open. What counts is that the report names the
    // listened 80 minutes as its basis, not the 95 minutes of the visit.
    QVERIFY(t.contains(QRegularExpression(QStringLiteral("Overdue: \\d+ \\(judged over the 1 h 20 min of listening"))));
    // Every page numbered, out of the right total.
    for (int n = 1; n <= pdf.pages; ++n)
        QVERIFY2(t.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pdf.pages)), qPrintable(QString::number(n)));
    // The device table's header on every page it runs over: it starts on the
    // first or second page and ends on the last.
    QVERIFY2(t.count(QStringLiteral("Path 2 (dBm)")) >= pdf.pages - 1, qPrintable(t));
    // Every device, the learned ones first in zone order, then the others by ID.
    const QString table = t.mid(t.indexOf(QStringLiteral("All devices (120)")));
    // Position of the last device found. It runs on through both loops, which makes them one check
    // of order over the whole table.
    qsizetype at = 0;
    for (int zone = 1; zone <= 40; ++zone) {
        // Each search starts at the device before it. A device printed too early is not found from
        // there, gives -1 and fails the comparison.
        const qsizetype found = table.indexOf(QString::fromLatin1(ids.at(40 - zone)), at);
        QVERIFY2(found > at, qPrintable(QStringLiteral("zone %1").arg(zone)));
        at = found;
    }
    // Continues from where zone 40 was found, so a device without a zone that stood among the
    // learned ones would fail. From ids.at(40) on, the IDs must rise.
    for (int i = 40; i < 120; ++i) {
        const qsizetype found = table.indexOf(QString::fromLatin1(ids.at(i)), at);
        QVERIFY2(found > at, qPrintable(QString::fromLatin1(ids.at(i))));
        at = found;
    }
    QVERIFY(table.contains(QStringLiteral("Room 40")));
}

// The smallest report: one device, no zone table and an empty context. Each missing piece must be
// named in words, not left blank or counted as zero.
void TestReport::withoutZoneTableOrVisit()
{
    REQUIRE_PDFTOTEXT();
    HeardSite site;
    // -90 dBm lies below the -80 limit, so this one device is the one counted as weak.
    site.hear("AAAAA", 0, -90);
    site.model.refresh(T0() + 10 * 1000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    // The empty context carries no visit and no listening time, so "no traffic yet" is expected
    // although the model has heard a device.
    const ExportResult result = WriteHandoverReport(site.model, ReportContext{}, path);
    QVERIFY2(result.ok, qPrintable(result.error));
    const PdfText pdf = ReadPdf(path);
    for (const QString &line :
         {QStringLiteral("unnamed site"), QStringLiteral("Not learned: unknown, no zone table loaded"),
          QStringLiteral("Weak (average level Bad): 1"), QStringLiteral("no traffic yet"), QStringLiteral("AAAAA"),
          QStringLiteral("Page 1 of 1")})
        QVERIFY2(pdf.text.contains(line), qPrintable(line + QLatin1Char('\n') + pdf.text));
    QCOMPARE(pdf.pages, 1);
}

// The comparison is filled in by hand, so this tests how changes are printed and not how they are
// found. The three reports go to the same path, each replacing the one before.
void TestReport::sinceTheLastVisit()
{
    REQUIRE_PDFTOTEXT();
    HeardSite site;
    site.hear("AAAAA", 0, -68);
    site.model.refresh(T0() + 10 * 1000);
    ReportContext c = context(VisitDetails{QStringLiteral("Dock"), {}, {}, {}, {}});
    VisitComparison since;
    since.lastStart = QDateTime(QDate(2025, 12, 1), QTime(9, 0));
    // Sets what the four changes share. Level changes, warnings and the time last heard stay at
    // their defaults unless set below.
    auto change = [](const char *id, DeviceChange::Kind kind, int zone) {
        DeviceChange d;
        d.id = id;
        d.kind = kind;
        d.zone = zone;
        d.zoneLabel = QStringLiteral("Room %1").arg(zone);
        return d;
    };
    // One device with two things to say: a drop of 8 dB, past the 6 dB that counts as weaker, and
    // a warning that was there before.
    DeviceChange weaker = change("AAAAA", DeviceChange::Both, 1);
    weaker.levelChange = -8;
    weaker.stillWarnings = {QStringLiteral("Low battery")};
    DeviceChange fresh = change("DDDDD", DeviceChange::New, 0);
    fresh.newWarnings = {QStringLiteral("Tamper")};
    DeviceChange gone = change("CCCCC", DeviceChange::Missing, 3);
    // 600 s after 09:00 gives the "last heard" time of 09:10.
    gone.lastHeardMs = since.lastStart.addSecs(600).toMSecsSinceEpoch();
    // In both visits, without warnings and only 2 dB down: the device that must add nothing to the
    // section.
    DeviceChange same = change("BBBBB", DeviceChange::Both, 2);
    same.levelChange = -2;
    since.devices = {weaker, same, gone, fresh};
    // The context holds its own copy, so the later steps change c.sinceLast and not since.
    c.sinceLast = since;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(WriteHandoverReport(site.model, c, path).ok);
    const QString t = ReadPdf(path).text;
    for (const QString &line :
         {QStringLiteral("Since the last visit on 2025-12-01"), QStringLiteral("Missing"), QStringLiteral("CCCCC"),
          QStringLiteral("Room 3"), QStringLiteral("last heard 2025-12-01 09:10"), QStringLiteral("New"),
          QStringLiteral("DDDDD"), QStringLiteral("Weaker"), QStringLiteral("-8 dB"), QStringLiteral("New warning"),
          QStringLiteral("Tamper"), QStringLiteral("Warning still there"), QStringLiteral("Low battery")})
        QVERIFY2(t.contains(line), qPrintable(line));
    QVERIFY(!t.contains(QStringLiteral("-2 dB"))); // 2 dB is no change worth saying
    // Nothing worth saying: said so.
    c.sinceLast->devices = {same};
    QVERIFY(WriteHandoverReport(site.model, c, path).ok);
    QVERIFY(ReadPdf(path).text.contains(QStringLiteral("No device missing or new, none 6 dB weaker")));
    // No earlier visit: no such section.
    c.sinceLast.reset();
    // An empty list of changes and no comparison at all are different cases: the first prints a
    // sentence, the second leaves out the heading too.
    QVERIFY(WriteHandoverReport(site.model, c, path).ok);
    QVERIFY(!ReadPdf(path).text.contains(QStringLiteral("Since the last visit")));
}

void TestReport::keptVisitReadsAsItWasSaved()
{
    // A visit opened again from the archive reports what the inspector showed
    // when it was saved: the same devices, levels, health and counts.
    REQUIRE_PDFTOTEXT();
    HeardSite site;
    // Three receptions over two paths with different levels, so the levels of each path have to
    // survive the saving, not just one figure for the device.
    site.hear("1A2B3", 0, -60, '1', "080"); // low battery
    site.hear("1A2B3", 30, -64, '2');
    site.hear("1A2B3", 4000, -61, '1');
    site.hear("9A001", 5, -88);         // weak, and silent long since: overdue
    site.hear("55555", 4100, -70, '2'); // not learned
    site.zone(1, "1A2B3", QStringLiteral("Front door"));
    // The comma and the quotes have to come through the snapshot unchanged.
    site.zone(2, "9A001", QStringLiteral("Store, \"back\""));
    site.model.refresh(T0() + 4200 * 1000);
    ReportContext c = context({QStringLiteral("Quay"), {}, QStringLiteral("R. Lind"), {}, QStringLiteral("0A")});
    // 4200 s is 70 minutes: the visit ends at the moment the model was refreshed for, so the live
    // and the kept report describe the same instant.
    c.visit->end = QDateTime::fromMSecsSinceEpoch(T0() + 4200 * 1000);
    const ArchivedVisit kept = SnapshotVisit(QUuid::createUuid(), *c.visit, site.model, site.s.Zones, c.listenedMs);
    ReportContext again = ArchivedReportContext(kept);
    // The producer and the time of writing belong to the writing of a report, not to the visit.
    // They are made equal here so that they cannot cause a difference between the two.
    again.producer = c.producer;
    again.written = c.written;

    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("live.pdf"));
    const QString archived = dir.filePath(QStringLiteral("archived.pdf"));
    QVERIFY(WriteHandoverReport(site.model, c, live).ok);
    QVERIFY(WriteHandoverReport(ReportDevicesOf(kept), again, archived).ok);
    const QString a = ReadPdf(live).text;
    const QString b = ReadPdf(archived).text;
    // Cuts the text from one heading up to the next. A missing first heading gives an empty
    // string, which the size check below turns into a failure.
    auto section = [](const QString &text, const QString &from, const QString &to) {
        const qsizetype start = text.indexOf(from);
        return start < 0 ? QString() : text.mid(start, text.indexOf(to, start) - start);
    };
    // The same words; the lines a reader extracts run in the order of the
    // page, which a longer summary moves.
    auto words = [&](const QString &text, const QString &from, const QString &to) {
        QStringList lines;
        for (const QString &line : section(text, from, to).split(QLatin1Char('\n'))) {
            const QString l = line.trimmed(); // a page break reads as a form feed
            // Page numbers and the running title fall wherever a page happens to end, which may
            // differ between the two reports, so they are left out.
            if (!l.isEmpty() && !l.startsWith(QStringLiteral("Page ")) && l != QStringLiteral("Handover report: Quay"))
                lines << l;
        }
        // Sorting drops the order but keeps repeated lines, so a line printed twice in one report
        // must appear twice in the other.
        lines.sort();
        return lines;
    };
    // The summary's own counts are not in these ranges, because the two summaries may differ in
    // length. The loop after this one checks them line by line.
    for (const auto &[from, to] : {std::pair{QStringLiteral("Site"), QStringLiteral("Summary")},
                                   std::pair{QStringLiteral("The weakest five"), QStringLiteral("Level classes")},
                                   std::pair{QStringLiteral("All devices"), QStringLiteral("Handed over")}}) {
        const QStringList want = words(a, from, to);
        // Two missing sections would compare as equal, so a minimum number of lines is required
        // first.
        QVERIFY2(want.size() > 5 && want == words(b, from, to),
                 qPrintable(want.join(QLatin1Char('|')) + QStringLiteral("\n----\n") +
                            words(b, from, to).join(QLatin1Char('|'))));
    }
    // Each of the three devices falls into a different group: one has a warning, one is overdue
    // and one is not learned. That leaves none for "OK".
    for (const QString &line :
         {QStringLiteral("Devices: 3"), QStringLiteral("OK: 0"),
          QStringLiteral("Warnings (tamper, low battery, supervision): 1"), QStringLiteral("Overdue: 1"),
          QStringLiteral("Not learned: 1"), QStringLiteral("Weak (average level Bad): 1")}) {
        QVERIFY2(a.contains(line), qPrintable(line + QStringLiteral(" in\n") + a));
        QVERIFY2(b.contains(line), qPrintable(line + QStringLiteral(" in\n") + b));
    }
}

void TestReport::walkTestSection()
{
    REQUIRE_PDFTOTEXT();
    HeardSite site;
    site.hear("1A2B3", 0, -60);
    site.model.refresh(T0() + 60 * 1000);
    ReportContext c = context({QStringLiteral("Quay"), {}, {}, {}, {}});
    WalkTestResult walk{T0(), T0() + 600 * 1000, true, {}};
    // 65 s after 08:00:00 is the "passed 08:01:05" looked for below.
    walk.zones.append(
        {1, QStringLiteral("Front door"), "1A2B3", QStringLiteral("PIR"), true, T0() + 65 * 1000, -62, false, true});
    // -86 dBm is below -80, so this zone passes with a weak signal. It counts both among the 2
    // passed and as the 1 weak.
    walk.zones.append(
        {2, QStringLiteral("Store"), "9A001", QStringLiteral("PIR"), true, T0() + 90 * 1000, -86, true, true});
    // Not passed, so it has no level and its time of 0 must not be printed as a time of day. Its
    // tamper was seen all the same, and the report has to say so.
    walk.zones.append(
        {3, QStringLiteral("Garage"), "5F3A1", QStringLiteral("DWS"), false, 0, std::nullopt, false, true});
    c.visit->walkTest = walk;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("walk.pdf"));
    QVERIFY(WriteHandoverReport(site.model, c, path).ok);
    const QString t = ReadPdf(path).text;
    for (const QString &line :
         {QStringLiteral("Walk test: 2 of 3 passed, 1 weak"), QStringLiteral("with its tamper seen as well"),
          QStringLiteral("passed 08:01:05"), QStringLiteral("passed 08:01:30, weak signal"),
          QStringLiteral("not passed (tamper seen)"), QStringLiteral("Garage")})
        QVERIFY2(t.contains(line), qPrintable(line + QStringLiteral(" in\n") + t));
    // Without a walk test, no such section.
    c.visit->walkTest.reset();
    QVERIFY(WriteHandoverReport(site.model, c, path).ok);
    QVERIFY(!ReadPdf(path).text.contains(QStringLiteral("Walk test")));
}

// Covers the exports that must not happen. It compares raw bytes and file types, so it needs no
// PDF reader.
void TestReport::cancelledOrRefused()
{
    HeardSite site;
    for (int i = 0; i < 30; ++i)
        site.hear(QByteArray::number(0x10000 + i, 16).toUpper(), i, -60);
    site.model.refresh(T0() + 40 * 1000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(WriteHandoverReport(site.model, {}, path).ok);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    QVERIFY(before.startsWith("%PDF-"));
    // Closed so that the same object can be opened again below. That second open reads whatever
    // then stands at the path, from its start.
    file.close();
    // Cancelled halfway: the older report stays whole, nothing beside it.
    const ExportResult cancelled = WriteHandoverReport(site.model, {}, path, [](int done, int) { return done < 10; });
    // The callback answers false once 10 of the 30 devices are done. Being cancelled is reported
    // apart from being refused, but neither counts as ok.
    QVERIFY(cancelled.cancelled && !cancelled.ok);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // Hidden files are counted too, so a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // No regular file in the report's place: refused, and left alone.
    const QString fifo = dir.filePath(QStringLiteral("pipe.pdf"));
    // Opening a pipe for writing normally blocks until someone reads it, so a writer that did not
    // look at the kind of file first could hang here.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir.filePath(QStringLiteral("zero.pdf"));
    // The link's own name looks like an ordinary PDF, so the writer has to judge what the link
    // leads to.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    for (const QString &target : {fifo, zeroLink, dir.path()}) {
        const ExportResult refused = WriteHandoverReport(site.model, {}, target);
        QVERIFY(!refused.ok && !refused.cancelled);
        QVERIFY2(refused.error.contains(QStringLiteral("not a regular file")), qPrintable(refused.error));
    }
    // The pipe must still be a pipe: a writer that put a new file in its place would leave a
    // regular file here.
    QVERIFY(QFileInfo::exists(fifo) && !QFileInfo(fifo).isFile());
}

void TestReport::listeningTime_data()
{
    QTest::addColumn<int>("kind"); // 0 none, 1 live ended, 2 live going on, 3 replay, 4 replay, times estimated
    QTest::addColumn<qint64>("listened");
    // Listening from 08:00 to 08:30 (the tool's modes), then from 09:00 to 09:10.
    QTest::newRow("no visit") << 0 << qint64(-1);
    // Only listening inside the visit counts: 08:20 to 08:30 is 10 minutes and 09:00 to 09:05 is
    // 5.
    QTest::newRow("live, 08:20 to 09:05") << 1 << qint64((10 + 5) * 60 * 1000);
    // Without an end the visit reaches up to now, 09:10, so the second stretch counts in full: 10
    // + 10 minutes.
    QTest::newRow("live from 08:20, going on at 09:10") << 2 << qint64((10 + 10) * 60 * 1000);
    // A replay takes both stretches whole, 30 + 10 minutes, although the visit's start is set to
    // 08:20.
    QTest::newRow("replay: all its traffic") << 3 << qint64((30 + 10) * 60 * 1000);
    // Estimated times give no usable duration. -1 stands for "not known", which is different from
    // zero minutes.
    QTest::newRow("replay, times estimated") << 4 << qint64(-1);
}

void TestReport::listeningTime()
{
    QFETCH(int, kind);
    QFETCH(qint64, listened);
    DeviceHealth health;
    const qint64 minute = 60 * 1000;
    // Two stretches with a gap of 30 minutes between them, so a result that simply ran from the
    // first start to the last stop would be too long.
    health.setListeningAssured(true, T0());
    health.stopListening(T0() + 30 * minute);
    health.setListeningAssured(true, T0() + 60 * minute);
    health.stopListening(T0() + 70 * minute);
    std::optional<Visit> visit;
    if (kind > 0) {
        visit = Visit{};
        visit->source.kind = kind >= 3 ? VisitSource::Replay : VisitSource::Live;
        visit->start = QDateTime::fromMSecsSinceEpoch(T0() + 20 * minute);
        // Only kind 1 has an end. The other visits keep an invalid end time, which means still
        // going on for the live one.
        if (kind == 1)
            visit->end = QDateTime::fromMSecsSinceEpoch(T0() + 65 * minute);
    }
    QCOMPARE(VisitListenedMs(visit, health, T0() + 70 * minute, kind == 4), listened);
}

// Writing a PDF needs fonts, so this test runs with more than the bare core application. The moc
// file is included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
