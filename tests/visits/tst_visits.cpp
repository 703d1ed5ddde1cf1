// Site visits without a window: when one begins, goes on and ends, and the
// texts that name it.

#include "visits/Visit.h"

#include <QLocale>
#include <QTest>

using namespace tavik;

// Lets a test table carry a VisitSource in a column. The macro has to stand outside any namespace,
// hence the full name.
Q_DECLARE_METATYPE(tavik::VisitSource)

class TestVisits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visitsOfARun_data();
    void visitsOfARun();
    void repeaterIdFromTheNextReply_data();
    void repeaterIdFromTheNextReply();
    void texts_data();
    void texts();
};

namespace {
// The port number and the adapter stay at their defaults, which SourceText then leaves out.
VisitSource live(const QString &device)
{
    VisitSource s;
    s.kind = VisitSource::Live;
    s.device = device;
    return s;
}
VisitSource replayOf(const QString &file)
{
    VisitSource s;
    s.kind = VisitSource::Replay;
    s.replayFile = file;
    return s;
}
} // namespace

void TestVisits::visitsOfARun_data()
{
    // Steps: N<site> new visit, C<device> Connect (asks when no live visit goes
    // on: '?' marks where it must), c<device> a reconnection, D Disconnect or
    // End Visit, R<file> replay, E replay ended.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("current"); // site and source kind of the visit going on; "" none
    QTest::addColumn<QString>("last");    // the one that ended last; "" none

    // A Connect that had to ask still begins a visit, here one without a site name, so that
    // Disconnect has something to end.
    QTest::newRow("connect asks, then disconnect ends") << QStringList{"?C/dev/a", "D"} << ""
                                                        << "unnamed site live";
    // A visit that was named but has no source yet is enough: Connect takes it over and does not
    // ask.
    QTest::newRow("named before Connect") << QStringList{"NHarbour", "C/dev/a"} << "Harbour live"
                                          << "";
    QTest::newRow("a reconnection continues it") << QStringList{"NHarbour", "C/dev/a", "c/dev/b"} << "Harbour live"
                                                 << "";
    QTest::newRow("each Connect after a Disconnect asks again")
        << QStringList{"NHarbour", "C/dev/a", "D", "?C/dev/a"} << "unnamed site live"
        << "Harbour live";
    // The name Harbour stays with the visit that ended; the replay does not inherit it.
    QTest::newRow("a replay is a visit of its own")
        << QStringList{"NHarbour", "C/dev/a", "D", "Rlog.txt"} << "unnamed site replay"
        << "Harbour live";
    QTest::newRow("the replay's end ends it") << QStringList{"Rlog.txt", "E"} << ""
                                              << "unnamed site replay";
    // The replay is still going on here. It does not count as a live visit, so Connect asks, ends
    // it and begins another.
    QTest::newRow("Connect after a replay asks") << QStringList{"Rlog.txt", "?C/dev/a"} << "unnamed site live"
                                                 << "unnamed site replay";
    // The connection is not carried over either: the new visit has no source until something
    // connects.
    QTest::newRow("New Visit ends the one going on") << QStringList{"NHarbour", "C/dev/a", "NDock"} << "Dock none"
                                                     << "Harbour live";
}

void TestVisits::visitsOfARun()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, current);
    QFETCH(QString, last);
    VisitBook book;
    // The test's own clock. It moves on 60 s before each step, so a visit that ended has an end
    // later than its start, as checked at the bottom.
    QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
    auto describe = [](const std::optional<Visit> &v) {
        if (!v)
            return QString();
        // Indexed by the value of the source kind, so the order must be that of the enum: none,
        // live, replay.
        const char *kinds[] = {"none", "live", "replay"};
        return SiteText(v->details) + QLatin1Char(' ') + QLatin1String(kinds[v->source.kind]);
    };
    // A copy, because the question mark is cut off before the step is read.
    for (QString step : steps) {
        now = now.addSecs(60);
        const bool mustAsk = step.startsWith(QLatin1Char('?'));
        if (mustAsk)
            step.remove(0, 1);
        const QChar kind = step.at(0);
        const QString arg = step.mid(1);
        // Must be asked before the step is carried out, since connecting itself opens a visit and
        // would change the answer. It is checked for each connection, also where no question is
        // expected.
        if (kind == QLatin1Char('C') || kind == QLatin1Char('c'))
            QVERIFY2(book.connectNeedsVisit() == mustAsk, qPrintable(step));
        if (kind == QLatin1Char('N'))
            book.begin({arg, {}, {}, {}, {}}, now);
        else if (kind == QLatin1Char('C') || kind == QLatin1Char('c'))
            book.connected(live(arg), now);
        else if (kind == QLatin1Char('D'))
            book.end(now);
        else if (kind == QLatin1Char('R'))
            book.replayStarted(replayOf(arg), now);
        else if (kind == QLatin1Char('E'))
            book.replayEnded(now);
    }
    // An empty text stands for no visit at all, so a nameless visit cannot pass for none: that one
    // reads unnamed site.
    QCOMPARE(describe(book.current()), current);
    QCOMPARE(describe(book.last()), last);
    if (book.current())
        QVERIFY(book.current()->isOpen());
    if (book.last()) {
        QVERIFY(!book.last()->isOpen());
        QVERIFY(book.last()->end > book.last()->start);
    }
}

void TestVisits::repeaterIdFromTheNextReply_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("id");
    // Blanks at the ends are dropped and runs of them become one.
    QTest::newRow("the next reply") << true << qint64(800) << " ID  0A "
                                    << "ID 0A";
    // With a value after the colon the label is dropped. The next row has nothing after it, so
    // there the whole line is kept.
    QTest::newRow("a labelled reply: the value") << true << qint64(800) << "Repeater ID code: 0A"
                                                 << "0A";
    QTest::newRow("a label alone") << true << qint64(800) << "Repeater ID code:"
                                   << "Repeater ID code:";
    QTest::newRow("not asked") << false << qint64(800) << "ID 0A"
                               << "";
    // One millisecond past the window, so the reply no longer belongs to the question.
    QTest::newRow("too late") << true << qint64(VisitBook::IdReplyWindowMs + 1) << "ID 0A"
                              << "";
    QTest::newRow("blank") << true << qint64(800) << "  "
                           << "";
    QTest::newRow("before the question") << true << qint64(-10) << "ID 0A"
                                         << "";
}

void TestVisits::repeaterIdFromTheNextReply()
{
    QFETCH(bool, asked);
    QFETCH(qint64, afterMs);
    QFETCH(QString, reply);
    QFETCH(QString, id);
    VisitBook book;
    // A visit has to be open, because the ID is stored in its details and current() is
    // dereferenced below. Its start time plays no part: question and reply are compared by their
    // own millisecond counts.
    book.begin({}, QDateTime::currentDateTime());
    const qint64 askedMs = 1'000'000;
    if (asked)
        book.repeaterIdAsked(askedMs);
    // The return value tells whether the line was taken as the ID, which should be so exactly when
    // the row expects one.
    QCOMPARE(book.reply(reply, askedMs + afterMs), !id.isEmpty());
    QCOMPARE(book.current()->details.repeaterId, id);
    // Only the one reply after the question counts.
    QVERIFY(!book.reply(QStringLiteral("OK"), askedMs + afterMs + 10));
    QCOMPARE(book.current()->details.repeaterId, id);
}

void TestVisits::texts_data()
{
    QTest::addColumn<VisitSource>("source");
    QTest::addColumn<QString>("text");
    VisitSource port = live(QStringLiteral("/dev/ttyUSB0"));
    port.portNumber = 2;
    // The two USB numbers are shown as four hex digits each, leading zero included: 0403:6001.
    port.adapter = {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("A1"), 0x0403, 0x6001};
    QTest::newRow("live by number") << port << "port 2, /dev/ttyUSB0, serial number A1, USB ID 0403:6001";
    QTest::newRow("live by device") << live(QStringLiteral("/tmp/sim")) << "/tmp/sim";
    VisitSource capture = replayOf(QStringLiteral("/logs/capture.txt"));
    // This flag alone decides how a replay's times are described; the log in the next row leaves
    // it at its default.
    capture.timesEstimated = true;
    QTest::newRow("capture") << capture << "replay of /logs/capture.txt, times estimated (a capture holds none)";
    QTest::newRow("log") << replayOf(QStringLiteral("/logs/a.txt")) << "replay of /logs/a.txt, times as recorded";
    QTest::newRow("nothing yet") << VisitSource{} << "no traffic yet";
}

// The first check uses the row; the ones after it do not, and simply run again with each row.
void TestVisits::texts()
{
    QFETCH(VisitSource, source);
    QFETCH(QString, text);
    QCOMPARE(SourceText(source), text);

    // The site as shown: blanks and line ends do not make a name.
    QCOMPARE(SiteText({QStringLiteral(" \n "), {}, {}, {}, {}}), QStringLiteral("unnamed site"));
    QCOMPARE(SiteText({QStringLiteral(" Harbour\noffice "), {}, {}, {}, {}}), QStringLiteral("Harbour office"));
    // A pasted page of text: one line, visibly shortened, in the tooltip too.
    const QString page = QStringLiteral("Line\n").repeated(2000);
    // The page has 2000 * 5 = 10000 characters, and that full length is what the note gives. What
    // is shown is cut to 40 times "Line ", 200 characters before the last blank is trimmed.
    QCOMPARE(SiteText({page, {}, {}, {}, {}}),
             QStringLiteral("Line ").repeated(40).trimmed() + QStringLiteral("... (10000 characters, shortened)"));
    const QString summary = VisitSummaryText(Visit{{{}, page, page, {}, {}}, {}, {}, {}}, QLocale::c());
    // Five line ends make six lines. The page's own 2000 line ends, given in two fields, must not
    // get through.
    QCOMPARE(summary.count(QLatin1Char('\n')), 5);
    QVERIFY(summary.size() < 1000);
    Visit v{{QStringLiteral("Dock"), {}, {}, {}, {}},
            replayOf(QStringLiteral("a")),
            QDateTime(QDate(2026, 12, 13), QTime(14, 2)),
            {}};
    // The expected date is made with the same locale, so the test does not depend on how that
    // locale writes a short date.
    QCOMPARE(VisitTitle(v, QLocale::c()),
             QStringLiteral("Dock, %1, replay").arg(QLocale::c().toString(v.start, QLocale::ShortFormat)));
}

// No window is opened, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestVisits)
#include "tst_visits.moc"
