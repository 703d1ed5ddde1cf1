// The device inspector's table without a window: columns, refresh signals,
// health, sorting and filtering, and the exported files.

#include "presentation/InspectorExport.h"
#include "presentation/InspectorModel.h"
#include "presentation/StatusDecoder.h"
#include "state/ModSniffer.h"
#include "support/SnifferLine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

using namespace tavik;

namespace {

// Central European time, without the time zone files the machine may lack.
const QByteArray TimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";

qint64 T0()
{
    return QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0)).toMSecsSinceEpoch();
}

struct Site
{
    ModSniffer s;
    InspectorModel model{s.Devices, s.Zones, s.Health, QLocale::c()};
    // The tool set sniffer mode at the start: silence is judged throughout.
    Site() { s.Health.setListeningAssured(true, T0()); }

    void hear(const QByteArray &id, qint64 second, const QByteArray &level = "-60", const QByteArray &status = "000",
              const QByteArray &path = "1", const QByteArray &type = "12")
    {
        ParseRepeaterLine(s, SnifferLine(id, "s", "0000", status, level, path, type).line(), T0() + second * 1000);
    }
    void zone(int k, const QByteArray &id, const QString &label)
    {
        s.Zones.ZoneID[size_t(k)] = id;
        s.Zones.ZoneLabel[size_t(k)] = label;
    }
    QString cell(int row, int column) const { return model.data(model.index(row, column)).toString(); }

    // A: three transmissions a minute apart on both paths, learned in zone 4.
    // B: a key fob, once, weak, low battery, not learned.
    void twoDevices()
    {
        hear("AAAAA", 0, "-60", "000", "1");
        hear("AAAAA", 60, "-64", "000", "2");
        hear("AAAAA", 120, "-58", "000", "1");
        hear("BBBBB", 100, "-85", "080", "1", "01");
        zone(3, "AAAAA", QStringLiteral("Front door"));
        zone(4, "CCCCC", QString());
    }
};

QStringList columnTexts(const QAbstractItemModel &m, int column)
{
    QStringList texts;
    for (int row = 0; row < m.rowCount(); ++row)
        texts << m.data(m.index(row, column)).toString();
    return texts;
}

} // namespace

class TestInspector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportFileNames_data();
    void exportFileNames();
    void columns();
    void refreshSignalsOnlyChanges();
    void aListenerAfterAGapHearsOfWhatChangedInIt();
    void healthRules();
    void sorting_data();
    void sorting();
    void filters_data();
    void filters();
    void csvExactly();
    void refusedTargets();
    void sinceLastVisit();
};

void TestInspector::columns()
{
    Site site;
    site.twoDevices();
    site.model.refresh(T0() + 130 * 1000);
    QCOMPARE(site.model.rowCount(), 2);
    const QString firstHeard = site.model.timeText(T0());
    const QStringList a = {
        "AAAAA",
        "Front door",
        "OK",
        "PIR +1",
        DecodeStatus("000", "12"),
        "-62 dBm (Ideal)",
        "3 packets, -64 to -58 dBm, latest -58 dBm",
        "-58",
        "-58",
        "-60",
        "-64",
        "-64",
        "-64",
        "3",
        firstHeard,
        site.model.timeText(T0() + 120 * 1000) + ", 10 s ago",
        "",
        "1 min",
        "", // no last visit to compare with
    };
    const QStringList b = {
        "BBBBB",
        "not learned",
        "Low battery, Not learned, Weak",
        "Key fob",
        DecodeStatus("080", "01"),
        "-85 dBm (Bad)",
        "1 packet, -85 to -85 dBm, latest -85 dBm",
        "-85",
        "-85",
        "-85",
        "",
        "",
        "",
        "1",
        site.model.timeText(T0() + 100 * 1000),
        site.model.timeText(T0() + 100 * 1000) + ", 30 s ago",
        "",
        "",
        "",
    };
    // The session's day goes without its date.
    QCOMPARE(firstHeard, QStringLiteral("08:00:00"));
    const QString yesterday = site.model.timeText(T0() - 86400 * 1000);
    QVERIFY2(yesterday.endsWith(QStringLiteral(" 08:00:00")) && yesterday.contains(QStringLiteral("12")),
             qPrintable(yesterday));
    // The type's kinds whole in the tooltip.
    QCOMPARE(site.model.data(site.model.index(0, InspectorModel::Type), Qt::ToolTipRole).toString(),
             QStringLiteral("PIR or DUAL (type code 12)"));
    for (int column = 0; column < InspectorModel::ColumnCount; ++column) {
        QCOMPARE(site.cell(0, column), a.at(column));
        QCOMPARE(site.cell(1, column), b.at(column));
        QVERIFY(!site.model.headerData(column, Qt::Horizontal).toString().isEmpty());
    }
    // The level cell carries its class colour; the history its levels for the sparkline.
    QCOMPARE(site.model.data(site.model.index(1, InspectorModel::Level), Qt::BackgroundRole).value<QColor>(),
             QColor(Qt::red));
    QCOMPARE(
        site.model.data(site.model.index(0, InspectorModel::History), InspectorModel::LevelsRole).value<QList<int>>(),
        (QList<int>{-60, -64, -58}));
    // The warning's first and last time, for the tooltip.
    QVERIFY(site.model.data(site.model.index(1, InspectorModel::Health), Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("Low battery: first ") + site.model.timeText(T0() + 100 * 1000)));
    // Without a zone table nobody is a stranger.
    Site plain;
    plain.hear("AAAAA", 0);
    plain.model.refresh(T0());
    QCOMPARE(plain.cell(0, InspectorModel::Zone), QString());
    QCOMPARE(plain.cell(0, InspectorModel::Health), QStringLiteral("OK"));
}

// Nobody listening (the inspector closed), the cells are not compared; a view
// attached later hears of every cell that differs from what it was last told,
// so a level that moves in the gap and back after it is announced.
void TestInspector::aListenerAfterAGapHearsOfWhatChangedInIt()
{
    Site site;
    site.hear("AAAAA", 0, "-60");
    const auto announced = [](const QSignalSpy &spy, int column) {
        return std::any_of(spy.cbegin(), spy.cend(), [column](const QList<QVariant> &signal) {
            return signal.at(0).toModelIndex().row() == 0 && signal.at(0).toModelIndex().column() <= column &&
                   signal.at(1).toModelIndex().column() >= column;
        });
    };
    {
        QSignalSpy first(&site.model, &QAbstractItemModel::dataChanged);
        site.model.refresh(T0() + 1000);
        site.hear("AAAAA", 2, "-60");
        site.model.refresh(T0() + 3000);
        QVERIFY(announced(first, InspectorModel::Packets));
    }
    site.hear("AAAAA", 4, "-70");
    site.model.refresh(T0() + 5000);
    QSignalSpy later(&site.model, &QAbstractItemModel::dataChanged);
    site.model.refresh(T0() + 6000); // what a view opened now reads is -70
    later.clear();
    site.hear("AAAAA", 7, "-60");
    site.model.refresh(T0() + 8000);
    QCOMPARE(site.cell(0, InspectorModel::Path1Latest), QStringLiteral("-60"));
    QVERIFY(announced(later, InspectorModel::Path1Latest));
}

void TestInspector::refreshSignalsOnlyChanges()
{
    Site site;
    site.twoDevices();
    QSignalSpy inserted(&site.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&site.model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&site.model, &QAbstractItemModel::modelReset);
    site.model.refresh(T0() + 130 * 1000);
    QCOMPARE(inserted.count(), 1);
    changed.clear();
    // Nothing heard, nothing due: no signal at all.
    site.model.refresh(T0() + 131 * 1000);
    QCOMPARE(changed.count(), 0);
    // The columns the signals name, for the one row they must all name.
    const auto columnsOf = [&](int row) {
        QSet<int> columns;
        for (const QList<QVariant> &signal : std::as_const(changed)) {
            const QModelIndex from = signal.at(0).toModelIndex(), to = signal.at(1).toModelIndex();
            if (from.row() != row || to.row() != row)
                return QSet<int>{-1};
            for (int column = from.column(); column <= to.column(); ++column)
                columns.insert(column);
        }
        return columns;
    };
    // B heard again as before (its low battery known already): its row alone,
    // the columns of what is new.
    site.hear("BBBBB", 140, "-86", "080", "1", "01");
    site.model.refresh(T0() + 141 * 1000);
    QSet<int> columns = columnsOf(1);
    for (int column :
         {InspectorModel::History, InspectorModel::Path1Latest, InspectorModel::Packets, InspectorModel::LastHeard})
        QVERIFY2(columns.contains(column), qPrintable(QString::number(column)));
    for (int column : {InspectorModel::Id, InspectorModel::Zone, InspectorModel::Health, InspectorModel::Type,
                       InspectorModel::Status, InspectorModel::FirstHeard, InspectorModel::Path2Latest})
        QVERIFY2(!columns.contains(column), qPrintable(QString::number(column)));
    // A turns overdue three intervals after its last transmission: its health
    // and how long ago it was heard, not what it sent.
    changed.clear();
    site.model.refresh(T0() + 300 * 1000);
    columns = columnsOf(0);
    QVERIFY(columns.contains(InspectorModel::Health));
    QVERIFY(!columns.contains(InspectorModel::Packets) && !columns.contains(InspectorModel::Level));
    QCOMPARE(site.model.problems(0), unsigned(Overdue));
    // Heard again the next day: its first time now shows its date, and is named.
    {
        Site nextDay;
        nextDay.hear("AAAAA", 0);
        nextDay.model.refresh(T0() + 1000);
        const QString before = nextDay.cell(0, InspectorModel::FirstHeard);
        QSignalSpy dayChanged(&nextDay.model, &QAbstractItemModel::dataChanged);
        nextDay.hear("AAAAA", 86400);
        nextDay.model.refresh(T0() + 86401 * 1000);
        QVERIFY(nextDay.cell(0, InspectorModel::FirstHeard) != before);
        QVERIFY(std::any_of(dayChanged.cbegin(), dayChanged.cend(), [](const QList<QVariant> &signal) {
            return signal.at(0).toModelIndex().column() <= InspectorModel::FirstHeard &&
                   signal.at(1).toModelIndex().column() >= InspectorModel::FirstHeard;
        }));
    }
    // Heard with another type, on its other path: the type, that path and the
    // level are named.
    {
        Site other;
        other.hear("AAAAA", 0, "-60", "000", "1", "12");
        other.model.refresh(T0() + 1000);
        QSignalSpy otherChanged(&other.model, &QAbstractItemModel::dataChanged);
        other.hear("AAAAA", 2, "-70", "000", "2", "01");
        other.model.refresh(T0() + 3000);
        for (int column : {InspectorModel::Type, InspectorModel::Path2Latest, InspectorModel::Level})
            QVERIFY2(std::any_of(otherChanged.cbegin(), otherChanged.cend(),
                                 [column](const QList<QVariant> &signal) {
                                     return signal.at(0).toModelIndex().column() <= column &&
                                            signal.at(1).toModelIndex().column() >= column;
                                 }),
                     qPrintable(QString::number(column)));
    }
    // A new device is a new row at the end.
    site.hear("DDDDD", 301);
    site.model.refresh(T0() + 302 * 1000);
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(site.model.idAt(2), QByteArray("DDDDD"));
    // "Clear List" clears the table: the devices keep their rows, histories
    // and warnings, and one heard again goes on where it was.
    site.s.Devices.ClearDeviceTable();
    site.hear("DDDDD", 310);
    site.model.refresh(T0() + 311 * 1000);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(site.model.rowCount(), 3);
    QCOMPARE(site.model.rowOf("DDDDD"), 2);
    QCOMPARE(site.model.record(2)->packets, 2);
    QCOMPARE(site.model.healthText(1), QStringLiteral("Low battery, Not learned, Weak"));
    QCOMPARE(site.model.counts().warned, 1);
    QCOMPARE(site.cell(1, InspectorModel::Status), DecodeStatus("080", "01")); // as its row last said
    // Only a history cleared for a replay starts the table again.
    site.s.Health.clear();
    site.s.Devices.ResetDeviceTable();
    site.model.refresh(T0() + 312 * 1000);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(site.model.rowCount(), 0);
}

void TestInspector::healthRules()
{
    Site site;
    site.twoDevices();
    // A stranger: heard, a zone table loaded, and not in it.
    site.hear("EEEEE", 0);
    for (int i = 1; i <= 3; ++i)
        site.hear("EEEEE", i * 600); // every ten minutes
    site.model.refresh(T0() + 1800 * 1000 + 1000);
    QCOMPARE(site.model.healthText(2), QStringLiteral("Not learned"));
    // A: overdue by its own interval (a minute) long ago; E not yet.
    QCOMPARE(site.model.problems(0), unsigned(Overdue));
    site.model.refresh(T0() + 3600 * 1000);
    QCOMPARE(site.model.problems(2), unsigned(Overdue | NotLearned));
    // Not listening (the sniffer switched off, or disconnected): silence is not judged.
    site.s.Health.setListeningAssured(false, T0() + 3600 * 1000);
    site.model.refresh(T0() + 3700 * 1000);
    QCOMPARE(site.model.problems(2), unsigned(NotLearned));
    QCOMPARE(site.model.healthText(0), QStringLiteral("not judged"));
    QVERIFY(!site.model.counts().overdueJudged);
    site.s.Health.setListeningAssured(true, T0() + 3700 * 1000);
    // B has one packet: overdue only by the fixed limit (65 minutes by default).
    QVERIFY(!(site.model.problems(1) & Overdue));
    // 65 minutes of listening: the 100 s without it do not count.
    site.model.refresh(T0() + (100 + 65 * 60) * 1000);
    QVERIFY(!(site.model.problems(1) & Overdue));
    site.model.refresh(T0() + (100 + 65 * 60 + 100) * 1000);
    QVERIFY(site.model.problems(1) & Overdue);
    site.model.setOverdueLimitMs(24LL * 3600 * 1000);
    QVERIFY(!(site.model.problems(1) & Overdue));
    HealthCounts counts = site.model.counts();
    QCOMPARE(counts.devices, 3);
    QCOMPARE(counts.overdue, 2);
    QCOMPARE(counts.warned, 1);
    QCOMPARE(counts.notLearned, 2);
    QCOMPARE(counts.weak, 1);
    QCOMPARE(counts.ok, 0);
    // Warnings stay until acknowledged, then come back with the next one.
    site.hear("BBBBB", 200, "-60", "000", "1", "01");
    site.model.refresh(T0() + 201 * 1000);
    QVERIFY(site.model.problems(1) & Warned);
    site.model.acknowledge(1);
    QCOMPARE(site.model.healthText(1), QStringLiteral("Not learned, Weak"));
    site.hear("BBBBB", 210, "-60", "020", "1", "01");
    site.model.refresh(T0() + 211 * 1000);
    QCOMPARE(site.model.healthText(1), QStringLiteral("Tamper, Not learned, Weak"));
    site.model.acknowledgeAll();
    QCOMPARE(site.model.counts().warned, 0);
}

void TestInspector::sorting_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QByteArrayList>("ids");
    QTest::newRow("level, weakest first")
        << int(InspectorModel::Level) << false << QByteArrayList{"CCCCC", "BBBBB", "AAAAA"};
    QTest::newRow("level, strongest first")
        << int(InspectorModel::Level) << true << QByteArrayList{"AAAAA", "BBBBB", "CCCCC"};
    QTest::newRow("packets as numbers") << int(InspectorModel::Packets) << true
                                        << QByteArrayList{"CCCCC", "AAAAA", "BBBBB"};
    QTest::newRow("last heard") << int(InspectorModel::LastHeard) << false << QByteArrayList{"BBBBB", "AAAAA", "CCCCC"};
    QTest::newRow("path 2, none lowest") << int(InspectorModel::Path2Latest) << false
                                         << QByteArrayList{"BBBBB", "CCCCC", "AAAAA"};
    QTest::newRow("health, worst first") << int(InspectorModel::Health) << true
                                         << QByteArrayList{"BBBBB", "CCCCC", "AAAAA"};
    QTest::newRow("ID") << int(InspectorModel::Id) << true << QByteArrayList{"CCCCC", "BBBBB", "AAAAA"};
}

void TestInspector::sorting()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QByteArrayList, ids);
    Site site;
    site.twoDevices();
    // C: twelve packets, path 2 at -90 and -72 on path 1, heard last.
    for (int i = 0; i < 12; ++i)
        site.hear("CCCCC", 125 + i, i % 2 ? "-72" : "-90", "000", i % 2 ? "1" : "2");
    site.zone(5, "BBBBB", QStringLiteral("Key"));
    site.model.refresh(T0() + 140 * 1000);
    InspectorFilter filter;
    filter.setSourceModel(&site.model);
    filter.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QByteArrayList sorted;
    for (int row = 0; row < filter.rowCount(); ++row)
        sorted << filter.data(filter.index(row, 0), InspectorModel::IdRole).toByteArray();
    QCOMPARE(sorted, ids);
}

void TestInspector::filters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("problemsOnly");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("everything") << QString() << false << QStringList{"AAAAA", "BBBBB", "CCCCC"};
    QTest::newRow("an ID, any case") << QStringLiteral("aaa") << false << QStringList{"AAAAA"};
    QTest::newRow("a zone label") << QStringLiteral("front DOOR") << false << QStringList{"AAAAA"};
    QTest::newRow("strangers by their zone text")
        << QStringLiteral("not learned") << false << QStringList{"BBBBB", "CCCCC"};
    QTest::newRow("problems only") << QString() << true << QStringList{"BBBBB", "CCCCC"};
    QTest::newRow("both") << QStringLiteral("ccc") << true << QStringList{"CCCCC"};
    QTest::newRow("nothing found") << QStringLiteral("zzz") << false << QStringList{};
}

void TestInspector::filters()
{
    QFETCH(QString, text);
    QFETCH(bool, problemsOnly);
    QFETCH(QStringList, ids);
    Site site;
    site.twoDevices();
    site.hear("CCCCC", 125);
    site.zone(4, QByteArray(), QString()); // C is a stranger
    site.model.refresh(T0() + 130 * 1000);
    InspectorFilter filter;
    filter.setSourceModel(&site.model);
    filter.setText(text);
    filter.setProblemsOnly(problemsOnly);
    QCOMPARE(columnTexts(filter, InspectorModel::Id), ids);
    // A device turning healthy leaves the problems-only view at the next refresh.
    if (problemsOnly && text.isEmpty()) {
        site.zone(6, "CCCCC", QStringLiteral("Hall"));
        site.model.refresh(T0() + 131 * 1000);
        QCOMPARE(columnTexts(filter, InspectorModel::Id), QStringList{"BBBBB"});
    }
}

void TestInspector::csvExactly()
{
    Site site;
    site.twoDevices();
    site.zone(3, "AAAAA", QStringLiteral("Door \"A\", left"));
    site.model.refresh(T0() + 130 * 1000);
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "ID,Type,Zone,Status,Level (dBm),Path 1 (dBm),Path 1 best (dBm),Path 1 worst (dBm),Path 2 (dBm),"
        "Path 2 best (dBm),Path 2 worst (dBm),Packets,First heard,Last heard,Last alarm,Interval (s),Health,Times\r\n"
        "AAAAA,PIR/DUAL,\"Door \"\"A\"\", left\"," +
        DecodeStatus("000", "12").toUtf8() +
        ",-62,-58,-58,-60,-64,-64,-64,3,2026-12-13T08:00:00+01:00,2026-12-13T08:02:00+01:00,,60,OK,received\r\n"
        "BBBBB,Key fob,not learned,'" + // a status starting with "-" is no formula
        DecodeStatus("080", "01").toUtf8() +
        ",-85,-85,-85,-85,,,,1,2026-12-13T08:01:40+01:00,2026-12-13T08:01:40+01:00,,,"
        "\"Low battery, Not learned, Weak\",received\r\n";
    QCOMPARE(InspectorCsv(site.model), expected);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("survey.csv"));
    QVERIFY(WriteInspectorCsv(site.model, path).ok);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

void TestInspector::refusedTargets()
{
    Site site;
    site.hear("AAAAA", 0);
    site.model.refresh(T0());
    QTemporaryDir dir;
    const QString fifo = QDir(dir.path()).filePath(QStringLiteral("pipe.csv"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = QDir(dir.path()).filePath(QStringLiteral("zero.pdf"));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    for (const QString &path : {fifo, zeroLink, dir.path()}) {
        const ExportResult csv = WriteInspectorCsv(site.model, path);
        QVERIFY(!csv.ok);
        QVERIFY2(csv.error.contains(QStringLiteral("not a regular file")), qPrintable(csv.error));
    }
    QVERIFY(QFileInfo(fifo).isFile() == false && QFileInfo::exists(fifo));
}

void TestInspector::exportFileNames_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Harbour office"
                           << "Harbour office 2026-12-13 devices.csv";
    QTest::newRow("quotes, slashes, colon") << "A \"B\" C/D\\E:F"
                                            << "A -B- C-D-E-F 2026-12-13 devices.csv";
    QTest::newRow("line ends and tabs") << "Dock\n7\tnorth"
                                        << "Dock 7 north 2026-12-13 devices.csv";
    QTest::newRow("right to left") << QStringLiteral("\u05D1\u05D9\u05EA \u202E")
                                   << QStringLiteral("\u05D1\u05D9\u05EA - 2026-12-13 devices.csv");
    QTest::newRow("empty") << "  "
                           << "unnamed site 2026-12-13 devices.csv";
    QTest::newRow("dots") << ".."
                          << "unnamed site 2026-12-13 devices.csv";
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('x'))
                                       << QString(60, QLatin1Char('x')) + QStringLiteral(" 2026-12-13 devices.csv");
}

void TestInspector::exportFileNames()
{
    QFETCH(QString, site);
    QFETCH(QString, name);
    QCOMPARE(ExportFileName(site, QDate(2026, 12, 13), QStringLiteral("devices"), QStringLiteral("csv")), name);
}

void TestInspector::sinceLastVisit()
{
    Site site;
    site.twoDevices(); // AAAAA averages -62 dBm, BBBBB -85 dBm
    const qint64 lastYear = T0() - 365LL * 86400 * 1000;
    LastVisit last{QDateTime::fromMSecsSinceEpoch(lastYear), {}};
    last.devices = {
        {"AAAAA", -54, 4, QStringLiteral("Front door"), lastYear + 60000},
        {"DDDDD", -70, 7, QStringLiteral("Garage"), lastYear + 120000},
        {"EEEEE", std::nullopt, 8, QStringLiteral("Learned, never heard"), 0},
    };
    site.model.setLastVisit(last);
    site.model.refresh(T0() + 130 * 1000);
    QCOMPARE(site.model.rowCount(), 3);
    const int a = site.model.rowOf("AAAAA");
    const int b = site.model.rowOf("BBBBB");
    const int d = site.model.rowOf("DDDDD");
    QVERIFY(d >= 0 && site.model.isMissing(d) && !site.model.isMissing(a));
    QCOMPARE(site.cell(a, InspectorModel::SinceLast), QStringLiteral("-8 dB"));
    // 6 dB weaker or more, and missing, stand out; new does not.
    auto marked = [&](int row) {
        return site.model.data(site.model.index(row, InspectorModel::SinceLast), Qt::BackgroundRole).isValid();
    };
    QVERIFY(marked(a));
    QVERIFY(marked(site.model.rowOf("DDDDD")));
    QVERIFY(!marked(site.model.rowOf("BBBBB")));
    QCOMPARE(site.cell(b, InspectorModel::SinceLast), QStringLiteral("new"));
    QCOMPARE(site.cell(d, InspectorModel::SinceLast), QStringLiteral("missing since 2025-12-13"));
    QCOMPARE(site.cell(d, InspectorModel::Health), QStringLiteral("Missing"));
    QCOMPARE(site.cell(d, InspectorModel::Zone), QStringLiteral("Garage"));
    QCOMPARE(site.model.zoneNumber(d), 7);
    QVERIFY(!site.model.record(d));
    for (int column = InspectorModel::Type; column < InspectorModel::SinceLast; ++column)
        QVERIFY2(site.cell(d, column).isEmpty(), qPrintable(site.cell(d, column)));
    // Not a device of this visit: not counted, not exported, but among the problems.
    QCOMPARE(site.model.counts().devices, 2);
    QVERIFY(!InspectorCsv(site.model).contains("DDDDD"));
    InspectorFilter filter;
    filter.setSourceModel(&site.model);
    filter.setProblemsOnly(true);
    QVERIFY(columnTexts(filter, InspectorModel::Id).contains(QStringLiteral("DDDDD")));
    // Sorted by the change: missing first, then the weakest change, new ones last.
    filter.setProblemsOnly(false);
    filter.sort(InspectorModel::SinceLast, Qt::AscendingOrder);
    QCOMPARE(columnTexts(filter, InspectorModel::Id),
             (QStringList{QStringLiteral("DDDDD"), QStringLiteral("AAAAA"), QStringLiteral("BBBBB")}));
    // Heard again: a device of this visit, on the same row.
    site.hear("DDDDD", 125, "-73");
    site.model.refresh(T0() + 130 * 1000);
    QCOMPARE(site.model.rowCount(), 3);
    QCOMPARE(site.model.rowOf("DDDDD"), d);
    QVERIFY(!site.model.isMissing(d));
    QCOMPARE(site.cell(d, InspectorModel::SinceLast), QStringLiteral("-3 dB"));
    QCOMPARE(site.model.counts().devices, 3);
    // Another site's last visit, then none: its rows go with it.
    last.devices = {{"FFFFF", -60, 0, QString(), lastYear}};
    site.model.setLastVisit(last);
    QCOMPARE(site.model.rowCount(), 4);
    QCOMPARE(site.cell(site.model.rowOf("AAAAA"), InspectorModel::SinceLast), QStringLiteral("new"));
    site.model.setLastVisit(std::nullopt);
    QCOMPARE(site.model.rowCount(), 3);
    QCOMPARE(site.model.rowOf("FFFFF"), -1);
    QCOMPARE(site.cell(site.model.rowOf("AAAAA"), InspectorModel::SinceLast), QString());
}

int main(int argc, char **argv)
{
    qputenv("TZ", TimeZone);
    QGuiApplication app(argc, argv);
    TestInspector test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inspector.moc"
