/*
 * Checks small text, number, file-reading and clock helpers against tables of fixed inputs and
 * expected results. Qt Test calls each private slot as a test; where a slot of the same name
 * ending in _data exists, it runs first, and the test then runs once for each row it added. The
 * column names and types set up there must match the QFETCH lines, or the test aborts. Expected
 * values are written out by hand, except for the local clock, which is compared with QDateTime
 * itself. Tests share no members, so each can run alone; only the clock test touches state of the
 * whole process, the TZ variable.
 */
#include "common/Basic.h"
#include "common/ListCadence.h"
#include "common/LocalClock.h"
#include "common/ValueReader.h"

#include <QBuffer>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

using namespace tavik;

class TestBasic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneLineText_data();
    void oneLineText();
    void val_data();
    void val();
    void mid_data();
    void mid();
    void cint_data();
    void cint();
    void roundHalfEven_data();
    void roundHalfEven();
    void numberText_data();
    void numberText();
    void valueReader_data();
    void valueReader();
    // Has no _data partner, so it runs just once.
    void valueReaderCapsLongValues();
    void localClock_data();
    void localClock();
    void listCadence_data();
    void listCadence();
};

// The text column is a QByteArray, so each value is wrapped explicitly: Qt Test turns a bare
// string literal into a QString, which would not match the column's type.
void TestBasic::val_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");
    // Blanks are dropped wherever they stand, not only at the ends: " 1 2" is read as 12, not as
    // 1.
    QTest::newRow("blanks inside digits") << QByteArray(" 1 2") << 12.0;
    QTest::newRow("tab and LF ignored") << QByteArray("\t-3\n4") << -34.0;
    QTest::newRow("hex") << QByteArray("&H1F") << 31.0;
    QTest::newRow("hex lower case marker") << QByteArray("&h0a") << 10.0;
    QTest::newRow("hex stops at non-digit") << QByteArray("&H1G") << 1.0;
    // Blanks are dropped inside the marker and between hex digits too: this reads as &h11, which
    // is 17, and the s ends the number before the last h.
    QTest::newRow("blank inside the hex marker") << QByteArray("& h 1 1 s h") << 17.0;
    QTest::newRow("hex without digits") << QByteArray("&HZZ") << 0.0;
    QTest::newRow("exponent") << QByteArray("1e2") << 100.0;
    // An exponent mark without digits after it is ignored, and what came before it counts: 1, not
    // 0.
    QTest::newRow("exponent without digits") << QByteArray("1e") << 1.0;
    QTest::newRow("lone minus") << QByteArray("-") << 0.0;
    QTest::newRow("leading point") << QByteArray(".5") << 0.5;
    // Reading stops at the comma whatever the locale, so 2 is left.
    QTest::newRow("comma is not a decimal point") << QByteArray("2,5") << 2.0;
    QTest::newRow("trailing text") << QByteArray("-85dBm") << -85.0;
    QTest::newRow("letters") << QByteArray("abc") << 0.0;
    QTest::newRow("empty") << QByteArray() << 0.0;
    QTest::newRow("plus sign") << QByteArray("+7") << 7.0;
    QTest::newRow("whole number between blanks") << QByteArray("  -67 ") << -67.0;
    QTest::newRow("15 digits") << QByteArray("999999999999999") << 999999999999999.0;
    QTest::newRow("16 digits") << QByteArray("1234567890123456") << 1234567890123456.0;
    // More digits than a double holds exactly; QCOMPARE on doubles allows a tiny relative
    // difference, so the last bit does not decide.
    QTest::newRow("20 digits") << QByteArray("12345678901234567890") << 12345678901234567890.0;
    QTest::newRow("minus then blank") << QByteArray("- 5") << -5.0;
}

void TestBasic::val()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    QCOMPARE(Val(QByteArrayView(text)), expected);
    // The overload for UTF-16 text must agree with the one for bytes on every row.
    QCOMPARE(Val(QStringView(QString::fromLatin1(text))), expected);
}

void TestBasic::mid_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    // Positions count from 1: start 2 with length 3 takes B, C and D of ABCDE.
    QTest::newRow("inside") << 2 << 3 << QByteArray("BCD");
    QTest::newRow("length past the end is cut") << 4 << 10 << QByteArray("DE");
    QTest::newRow("start past the end") << 6 << 2 << QByteArray();
    // A length of -1 stands for everything from the start position on.
    QTest::newRow("to the end") << 3 << -1 << QByteArray("CDE");
}

void TestBasic::mid()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    QCOMPARE(Mid(QByteArrayView("ABCDE"), start, length), expected);
    QCOMPARE(Mid(QStringView(u"ABCDE"), start, length), QString::fromLatin1(expected));
}

// Ties go to the even neighbour, and the result must fit 16 signed bits. Where it does not, the
// expected number is a mere filler that the test never looks at.
void TestBasic::cint_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5 to even") << 2.5 << true << 2;
    QTest::newRow("3.5 to even") << 3.5 << true << 4;
    QTest::newRow("-0.5 to zero") << -0.5 << true << 0;
    QTest::newRow("-1.5 to even") << -1.5 << true << -2;
    QTest::newRow("upper bound") << 32767.0 << true << 32767;
    // The range is checked after rounding: 32767.5 lies between 32767 and 32768, the even one is
    // 32768, and that no longer fits.
    QTest::newRow("rounds past upper bound") << 32767.5 << false << 0;
    QTest::newRow("lower bound") << -32768.0 << true << -32768;
    QTest::newRow("below lower bound") << -32769.0 << false << 0;
    QTest::newRow("not a number") << std::nan("") << false << 0;
}

void TestBasic::cint()
{
    QFETCH(double, value);
    QFETCH(bool, fits);
    QFETCH(int, expected);
    const auto result = CInt(value);
    QCOMPARE(result.has_value(), fits);
    // An empty result must not be dereferenced, so the number is compared only where one is
    // expected. The cast gives both sides of QCOMPARE the same type.
    if (fits)
        QCOMPARE(int(*result), expected);
}

void TestBasic::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    // The tie cases use values a double holds exactly, so they are true halves: 0.125 lies midway
    // between 0.12 and 0.13 and goes to the even digit 2, while 0.375 goes up to 0.38. A value
    // like 0.145 is already a little off the half in binary and would not test the rule.
    QTest::newRow("0.125 to 2 decimals") << 0.125 << 2 << 0.12;
    QTest::newRow("0.375 to 2 decimals") << 0.375 << 2 << 0.38;
    QTest::newRow("12.5 to whole") << 12.5 << 0 << 12.0;
    QTest::newRow("13.5 to whole") << 13.5 << 0 << 14.0;
    QTest::newRow("not a half") << 1.26 << 1 << 1.3;
}

void TestBasic::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(RoundHalfEven(value, decimals), expected);
}

void TestBasic::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 42.0 << "en_US"
                           << "42";
    QTest::newRow("negative whole") << -67.0 << "de_DE"
                                    << "-67";
    // The two sides of the limit: 999999999999999 has 15 digits and is written out, while one
    // more, 1e15, switches to the exponent form.
    QTest::newRow("largest written whole") << 999999999999999.0 << "en_US"
                                           << "999999999999999";
    QTest::newRow("whole beyond 15 digits") << 1e15 << "en_US"
                                            << "1e+15";
    QTest::newRow("negative") << -7.0 << "en_US"
                              << "-7";
    QTest::newRow("no trailing zeros") << 2.5 << "en_US"
                                       << "2.5";
    QTest::newRow("locale decimal comma") << 2.5 << "de_DE"
                                          << "2,5";
    QTest::newRow("no group separators") << 12345.0 << "en_US"
                                         << "12345";
    // Negative zero must not show its sign.
    QTest::newRow("zero") << -0.0 << "en_US"
                          << "0";
}

void TestBasic::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(NumberText(value, QLocale(locale)), expected);
    // The device table's cells: the same text as the default locale writes.
    QCOMPARE(NumberBytes(value), NumberText(value).toLatin1());
    // Written into a cell: the same text, whatever the cell held, and a copy
    // of the cell handed out before keeps its old text.
    for (const QByteArray &before : {QByteArray(), QByteArray("7"), QByteArray("-1234567890123456789")}) {
        QByteArray cell = before;
        // Gives the cell a buffer of its own. Otherwise it would share one with before, and a
        // write into shared bytes would change handedOut and before together, so that comparing
        // them below would notice nothing.
        cell.detach();
        // From here the cell and this copy share one buffer, so SetNumberBytes has to leave those
        // bytes as they are and give the cell others.
        const QByteArray handedOut = cell;
        SetNumberBytes(cell, value);
        QCOMPARE(cell, NumberBytes(value));
        QCOMPARE(handedOut, before);
        QByteArray alone = before;
        // Makes this the sole owner of its bytes; with a shared buffer, writing in place would not
        // be allowed and the address could not stay the same.
        alone.detach();
        // The address is kept to compare after the write. The 20 characters of the longest earlier
        // text have room for each row's number, whereas "-7" over "7" needs more than was there,
        // and then the address is not checked.
        const char *bytes = alone.constData();
        SetNumberBytes(alone, value);
        QCOMPARE(alone, NumberBytes(value));
        // Rewritten in place when it had room: a long-running table stays where it is.
        if (!before.isEmpty() && before.size() >= alone.size())
            QCOMPARE(alone.constData(), bytes);
    }
}

// A comma or a line end closes a value, and a quoted value may contain commas. The line end after
// the last value adds no empty one: "3,Y,ON" with CR LF gives three values, not four.
void TestBasic::valueReader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("values");
    using L = QList<QByteArray>;
    QTest::newRow("quoted, one line") << QByteArray("\"3\",\"Y\",\"ON\"\r\n") << L{"3", "Y", "ON"};
    QTest::newRow("bare, one line") << QByteArray("3,Y,ON\r\n") << L{"3", "Y", "ON"};
    QTest::newRow("three lines") << QByteArray("3\r\nY\r\nON\r\n") << L{"3", "Y", "ON"};
    QTest::newRow("quoted comma") << QByteArray("\"a,b\",c") << L{"a,b", "c"};
    // After the closing quote everything up to the next separator is dropped, so xyz belongs to
    // neither value.
    QTest::newRow("text after closing quote skipped") << QByteArray("\"a\"xyz,b") << L{"a", "b"};
    QTest::newRow("blanks before value skipped") << QByteArray("   5,  Y") << L{"5", "Y"};
    QTest::newRow("empty fields") << QByteArray(",,x") << L{"", "", "x"};
    // CR LF counts as one line end, so two in a row enclose exactly one empty value.
    QTest::newRow("empty line is a value") << QByteArray("a\r\n\r\nb") << L{"a", "", "b"};
    QTest::newRow("LF alone ends a value") << QByteArray("a\nb") << L{"a", "b"};
    QTest::newRow("no line end at all") << QByteArray("abc") << L{"abc"};
    QTest::newRow("unterminated quote runs to the end") << QByteArray("\"abc,d") << L{"abc,d"};
    // No bytes give no values at all, unlike an empty line between others, which gives an empty
    // one.
    QTest::newRow("empty file") << QByteArray() << L{};
}

void TestBasic::valueReader()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, values);
    // The buffer reads straight from file, which must therefore outlive the reader.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    ValueReader reader(buffer);
    QList<QByteArray> got;
    while (auto v = reader.next()) {
        got.append(*v);
        // Ends the loop if the reader never reports the end; the longest row expects three values.
        QVERIFY(got.size() < 100);
    }
    QCOMPARE(got, values);
}

void TestBasic::valueReaderCapsLongValues()
{
    // 10 MB without a separator, then one more value.
    QByteArray file(10 * 1024 * 1024, 'x');
    file.append(",next");
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // With a limit of 16 the first value keeps its first 16 characters, and the rest is skipped up
    // to the comma, so the next call starts cleanly at "next".
    ValueReader reader(buffer, 16);
    QCOMPARE(reader.next().value(), QByteArray(16, 'x'));
    QCOMPARE(reader.next().value(), QByteArray("next"));
    QVERIFY(!reader.next());
}

void TestBasic::oneLineText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("printed");
    QTest::newRow("plain") << "Harbour office" << 300 << "Harbour office";
    // Each run of blanks, line ends and control characters becomes one blank, and those at both
    // ends vanish: CR LF between Dock and 7 leaves one, as do the two controls and the blank
    // before end.
    QTest::newRow("line ends, tabs, controls") << "  Dock\r\n7\tnorth\x01\x7F end " << 300 << "Dock 7 north end";
    QTest::newRow("quotes and commas kept") << "A \"B\", C" << 300 << "A \"B\", C";
    QTest::newRow("right to left kept") << QStringLiteral("\u05D1\u05D9\u05EA 7") << 300
                                        << QStringLiteral("\u05D1\u05D9\u05EA 7");
    // The limit covers the kept text only; the note after it comes on top and gives the full
    // length.
    QTest::newRow("shortened visibly") << QString(10000, QLatin1Char('a')) << 5
                                       << "aaaaa... (10000 characters, shortened)";
    // Characters are counted as code points: the text has six UTF-16 units but four characters, so
    // a limit of 3 keeps a, b and one whole pair.
    QTest::newRow("a pair of surrogates is one character, never split")
        << QStringLiteral("ab\U0001F600\U0001F600") << 3 << QStringLiteral("ab\U0001F600... (4 characters, shortened)");
    QTest::newRow("exactly the limit") << "abcde" << 5 << "abcde";
    QTest::newRow("empty") << "" << 300 << "";
}

void TestBasic::oneLineText()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, printed);
    QCOMPARE(OneLineText(text, maxChars), printed);
}

void TestBasic::localClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("start");       // UTC
    QTest::addColumn<QList<qint64>>("steps"); // ms after the start, in the order asked

    QList<qint64> seconds;
    // 151 moments, one second apart, covering two and a half minutes, so every row using them
    // crosses at least two minute boundaries.
    for (qint64 ms = 0; ms <= 150000; ms += 1000)
        seconds << ms;
    // The LL makes the whole product 64 bits wide; a year has 31536000000 ms, too many for 32
    // bits.
    const qint64 year = 365LL * 24 * 3600 * 1000;
    // Midnight passes 110 seconds after the start, so the date changes as well.
    QTest::newRow("UTC, minutes passing") << QByteArray("UTC") << "2027-01-02T23:58:10Z" << seconds;
    // The clock jumps after 60 seconds, at 01:00 UTC: from 01:59:59 local time to 03:00:00. In the
    // autumn row it falls back at the same step, from 02:59:59 to 02:00:00.
    QTest::newRow("into summer time") << QByteArray("Europe/Berlin") << "2026-03-29T00:59:00Z" << seconds;
    QTest::newRow("out of summer time") << QByteArray("Europe/Berlin") << "2026-10-25T00:59:00Z" << seconds;
    // An offset of whole seconds, ended in the middle of a minute.
    QTest::newRow("a change inside a minute") << QByteArray("Africa/Monrovia") << "1972-01-07T00:43:20Z" << seconds;
    // Half a year back and a third of a year on are both winter time, the start is summer time.
    // Going to and fro shows whether an offset used for one moment is wrongly applied to the next.
    QTest::newRow("far apart, back and forth") << QByteArray("Europe/Berlin") << "2026-07-01T12:00:00Z"
                                               << QList<qint64>{0, -year / 2, 1, -year / 2 + 1, year / 3, 2};
    // Half the limits, so that adding the start in localClock() cannot overflow.
    QTest::newRow("beyond any clock") << QByteArray("Europe/Berlin") << "2026-07-01T12:00:00Z"
                                      << QList<qint64>{std::numeric_limits<qint64>::max() / 2, 0,
                                                       std::numeric_limits<qint64>::min() / 2};
}

void TestBasic::localClock()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, start);
    QFETCH(QList<qint64>, steps);
    const QByteArray before = qgetenv("TZ");
    // qgetenv gives an empty array both for an unset variable and for one set to nothing; this
    // flag tells them apart when TZ is put back.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // Makes the C library read TZ again; setting the variable alone need not change the zone in
    // use.
    tzset();
    const qint64 base = QDateTime::fromString(start, Qt::ISODate).toMSecsSinceEpoch();
    // One clock answers all steps of a row in turn, so anything it keeps between calls is tested
    // too.
    LocalClock clock;
    for (qint64 step : steps) {
        const qint64 ms = base + step;
        const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms);
        const QDateTime got = clock.at(ms);
        QCOMPARE(got.isValid(), expected.isValid());
        // Comparing two QDateTime values compares moments, which could agree while the wall clock
        // shown differs, so date and time are compared separately.
        QVERIFY2(got.date() == expected.date() && got.time() == expected.time(),
                 qPrintable(QStringLiteral("%1: %2, not %3")
                                .arg(ms)
                                .arg(got.toString(Qt::ISODate), expected.toString(Qt::ISODate))));
    }
    if (hadZone)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
}

void TestBasic::listCadence_data()
{
    // Showings of a list with a base interval of 250 ms and 20 rows to a page,
    // each "ms rows" and whether the list is shown a page at a time after it.
    QTest::addColumn<int>("base");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("paging");

    // Builds evenly spaced showings, both ends included: 0 to 2500 every 250 gives 11 steps, so
    // the expected text needs 11 characters.
    const auto stream = [](qint64 from, qint64 to, qint64 every, int rows) {
        QStringList steps;
        for (qint64 ms = from; ms <= to; ms += every)
            steps << QStringLiteral("%1 %2").arg(ms).arg(rows);
        return steps;
    };
    // 60 lines a second: paged once it has lasted eight intervals.
    QTest::newRow("a flood") << 250 << stream(0, 2500, 250, 15) << "--------PPP";
    // 3 rows every 250 ms are 12 a second, below the page of 20; the flood above brings 60. The
    // next row's 20 a second exactly meets the limit and does not count as more.
    QTest::newRow("a trickle") << 250 << stream(0, 2500, 250, 3) << "-----------";
    QTest::newRow("a page a second is not more") << 250 << stream(0, 5000, 1000, 20) << "------";
    // A walk test's burst, then quiet.
    QTest::newRow("a short burst") << 250
                                   << (QStringList{"0 1", "250 40", "500 40", "750 40"} << stream(6000, 6500, 250, 1))
                                   << "-------";
    // 30 rows a second keep the paging on, 19 end it. The burst of 15 after that is fast again,
    // but eight intervals must pass anew before paging returns.
    QTest::newRow("the flood thins") << 250
                                     << (stream(0, 2000, 250, 15) << stream(3000, 5000, 1000, 30) << "6000 19"
                                                                  << "6250 15")
                                     << "--------PPPP--";
    QTest::newRow("the flood stops") << 250
                                     << (stream(0, 2000, 250, 15) << "2600 3"
                                                                  << "9000 1")
                                     << "--------P--";
    // A time before the last showing ends the paging and starts the count afresh.
    QTest::newRow("a clock gone back") << 250
                                       << (stream(0, 2000, 250, 15) << "100 15"
                                                                    << "350 15")
                                       << "--------P--";
    // With a base of 0 there is no interval to stretch, so even a lasting flood is never paged.
    QTest::newRow("nothing held back") << 0 << stream(0, 4000, 250, 15) << "-----------------";
}

void TestBasic::listCadence()
{
    QFETCH(int, base);
    QFETCH(QStringList, steps);
    QFETCH(QString, paging);
    // One character for each step; a mismatch means the row itself is written wrongly.
    QCOMPARE(steps.size(), paging.size());
    ListCadence cadence(base);
    // Before anything was shown, lines are due at once.
    QVERIFY(cadence.dueAt(0));
    QString got;
    for (const QString &step : steps) {
        const QStringList parts = step.split(u' ');
        // The page of 20 rows assumed by the data is set here.
        cadence.shown(parts.at(0).toLongLong(), parts.at(1).toInt(), 20);
        got += cadence.paging() ? u'P' : u'-';
    }
    QCOMPARE(got, paging);
    // Lines are held back an interval after the last showing, a quarter of the
    // base less, so that a burst a little early is shown with its batch.
    const qint64 last = steps.constLast().split(u' ').at(0).toLongLong();
    const int interval = cadence.interval();
    // Paging waits four intervals: 1000 ms for a base of 250.
    QCOMPARE(interval, paging.endsWith(u'P') ? 4 * base : base);
    // For the flood the last showing is at 2500 and the interval 1000; 250 / 4 is 62 in whole
    // numbers, so lines are due from 3438 on and not yet at 3437.
    QVERIFY(cadence.dueAt(last + interval - base / 4));
    // With a base of 0 nothing is held back, so even the millisecond before is due.
    QCOMPARE(cadence.dueAt(last + interval - base / 4 - 1), base == 0 ? true : false);
}

// Provides main() without an application object, as no test here needs an event loop. The moc
// output is included below because the class with Q_OBJECT is declared in a source file, not a
// header.
QTEST_APPLESS_MAIN(TestBasic)
#include "tst_basic.moc"
