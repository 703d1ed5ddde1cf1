// Command frames, the line assembler and the port numbering.

#include "link/CommandFrames.h"
#include "link/LineAssembler.h"
#include "serial/CommControl.h"
#include "serial/PortList.h"

#include <QTest>

using namespace tavik;

// Tests the pieces between the serial port and the rest of the tool: building command frames,
// cutting received bytes into lines, parsing port settings, and numbering, finding and choosing
// ports. No device is opened; ports are made-up entries, and the question whether a path exists is
// answered from the table row. The assembler tests keep one object across several chunks, because
// what it remembers between calls is the point. Small helpers build the port entries and turn
// frames into readable hex text.
Q_DECLARE_METATYPE(tavik::PortIdentity)

namespace {
// Builds a list entry from the fields that matter here and leaves the two descriptive texts empty.
// A vendor and product of 0 stand for a port without USB data.
PortEntry port(int number, const char *device, const char *serial = "", quint16 vendor = 0, quint16 product = 0)
{
    return PortEntry{number, QString::fromLatin1(device), QString(), QString(), QString::fromLatin1(serial), vendor,
                     product};
}
// Goes through identityOf, so the tests compare identities made the same way as those of listed
// ports. The number 0 is a filler.
PortIdentity adapter(const char *device, const char *serial = "", quint16 vendor = 0, quint16 product = 0)
{
    return identityOf(port(0, device, serial, vendor, product));
}
} // namespace

namespace {
// Gives upper case pairs with spaces, such as "C0 11 2A", so that a failed comparison shows the
// frames readably.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
} // namespace

// The slots run in this order, and each _data slot fills the table for the slot named without that
// suffix.
class TestLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presets();
    void builtFrames_data();
    void builtFrames();
    void hexByte_data();
    void hexByte();
    void assembler_data();
    void assembler();
    void assemblerBoundsPendingText();
    void assemblerBoundsLines_data();
    void assemblerBoundsLines();
    void portNumbering();
    void adapterFound_data();
    void adapterFound();
    void portChosen_data();
    void portChosen();
    void serialSettings_data();
    void serialSettings();
    void openFailureTexts_data();
    void openFailureTexts();
    void devicePathText_data();
    void devicePathText();
};

void TestLink::presets()
{
    PresetFrames f;
    BuildPresetFrames(f);
    // Shows the bare frame: C0 11 2A, then the number of payload bytes, here 00, then FF FF as the
    // end.
    QCOMPARE(hex(f.CmdEmpty), QStringLiteral("C0 11 2A 00 FF FF"));
    // The count is 02 for the payload 01 FF; the last two FF are the end. The three FF in a row
    // are therefore correct, and dropping one would break the frame.
    QCOMPARE(hex(f.CmdSnifferOn), QStringLiteral("C0 11 2A 02 01 FF FF FF"));
    QCOMPARE(hex(f.CmdSnifferOff), QStringLiteral("C0 11 2A 01 02 FF FF"));
    QCOMPARE(hex(f.CmdLearnOn), QStringLiteral("C0 11 2A 02 09 00 FF FF"));
    QCOMPARE(hex(f.CmdLearnOff), QStringLiteral("C0 11 2A 01 0B FF FF"));
    QCOMPARE(hex(f.CmdSurveyOn), QStringLiteral("C0 11 2A 01 0D FF FF"));
    QCOMPARE(hex(f.CmdSurveyOff), QStringLiteral("C0 11 2A 01 0E FF FF"));
    QCOMPARE(hex(f.CmdReadDevices), QStringLiteral("C0 11 2A 01 0C FF FF"));
}

void TestLink::builtFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("expected");
    QTest::newRow("learn-in packet") << CmdLearnInPacket() << "C0 11 2A 02 0F 08 FF FF";
    QTest::newRow("request repeater ID") << CmdRequestRepeaterId() << "C0 11 2A 02 0F 06 FF FF";
    // The text "15" travels as the byte 15 hex, which is 21 decimal, and not as 0F.
    QTest::newRow("set repeater ID 15 as hex digits")
        << CmdSetRepeaterId(HexByte("15")) << "C0 11 2A 03 0F 02 15 FF FF";
    QTest::newRow("set repeater ID 7") << CmdSetRepeaterId(HexByte("7")) << "C0 11 2A 03 0F 02 07 FF FF";
    QTest::newRow("attenuation on") << CmdAttenuation(0x80) << "C0 11 2A 03 06 00 80 FF FF";
    // The value FF is the last of three payload bytes and the end adds two more. The end of a
    // frame can therefore be found only by its count, not by looking for the first FF FF.
    QTest::newRow("attenuation off ends in three FF") << CmdAttenuation(0xFF) << "C0 11 2A 03 06 00 FF FF FF";
    // The five digits of AB12C take three bytes, with the last digit alone in 0C. With the command
    // byte 08 and the closing 00 the count is 05.
    QTest::newRow("delete AB12C") << CmdDeleteDevice(0xAB, 0x12, 0x0C) << "C0 11 2A 05 08 AB 12 0C 00 FF FF";
    // The 18 after the dash adds one byte to the same device ID, so the count is 06.
    QTest::newRow("learn AB12C-18") << CmdLearnSensor(0xAB, 0x12, 0x0C, 0x18) << "C0 11 2A 06 07 AB 12 0C 18 00 FF FF";
    // C0 also starts every frame, yet it is sent unchanged and counted once. The explicit length 1
    // fixes the payload at a single byte.
    QTest::newRow("C0 in the payload is not escaped") << BuildFrame(QByteArray("\xC0", 1)) << "C0 11 2A 01 C0 FF FF";
}

void TestLink::builtFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, expected);
    QCOMPARE(hex(frame), expected);
}

void TestLink::hexByte_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("byte");
    QTest::newRow("two digits") << QByteArray("AB") << 0xAB;
    QTest::newRow("lower case") << QByteArray("ab") << 0xAB;
    QTest::newRow("one digit") << QByteArray("C") << 0x0C;
    // The digits are always read as hex: "10" gives 16, not 10.
    QTest::newRow("decimal text travels as hex digits") << QByteArray("10") << 0x10;
    QTest::newRow("not hex") << QByteArray("G1") << 0;
    // The digits before the first other character count, so "1G" gives 1, while "G1" has none in
    // front and gives 0.
    QTest::newRow("stops at the first non-digit") << QByteArray("1G") << 1;
    // The result 0 also stands for text without a leading hex digit, so a caller cannot tell it
    // from a real zero.
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("dash") << QByteArray("-") << 0;
}

void TestLink::hexByte()
{
    QFETCH(QByteArray, text);
    QFETCH(int, byte);
    // The cast gives both sides the type of the column, which QCOMPARE needs.
    QCOMPARE(int(HexByte(text)), byte);
}

void TestLink::assembler_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");
    // The bytes left in the assembler after the last chunk, that is the start of a line not yet
    // ended.
    QTest::addColumn<QByteArray>("pending");
    using L = QList<QByteArray>;
    QTest::newRow("first line is delivered") << L{"ABCDE\r\n"} << L{"ABCDE\r\n"} << QByteArray();
    QTest::newRow("several lines in one chunk")
        << L{"ABCDE\r\nFGHIJ\r\nKLMNO\r\n"} << L{"ABCDE\r\n", "FGHIJ\r\n", "KLMNO\r\n"} << QByteArray();
    // "KLM" waits in the assembler until "NO" and the line end arrive; "PQ" then starts the next
    // line.
    QTest::newRow("line split across chunks") << L{"KLM", "NO\r\nPQ"} << L{"KLMNO\r\n"} << QByteArray("PQ");
    // The CR is held back as part of the open line until the LF comes, and the pair must still end
    // just one line.
    QTest::newRow("CR and LF in different chunks")
        << L{"KLMNO\r", "\nPQRST\r\n"} << L{"KLMNO\r\n", "PQRST\r\n"} << QByteArray();
    // An empty line is delivered as a bare CR LF, not skipped.
    QTest::newRow("empty line") << L{"A\r\n\r\nB\r\n"} << L{"A\r\n", "\r\n", "B\r\n"} << QByteArray();
    // Lines are handed out with CR LF whatever ended them, so later code has a single ending to
    // deal with.
    QTest::newRow("LF alone ends a line") << L{"A\nB\n"} << L{"A\r\n", "B\r\n"} << QByteArray();
    // Without an LF nothing is delivered; the CR stays in the text as an ordinary byte.
    QTest::newRow("CR alone is data") << L{"A\rB"} << L{} << QByteArray("A\rB");
    // The CR after an LF belongs to the ending and is dropped; otherwise the second line would
    // begin with a CR.
    QTest::newRow("LF CR endings") << L{"ABC\n\rDEF\n\r"} << L{"ABC\r\n", "DEF\r\n"} << QByteArray();
    // The assembler has to remember between calls that the last byte was an LF, so that a CR
    // opening the next chunk is dropped. Only "G" is left pending.
    QTest::newRow("LF and CR in different chunks")
        << L{"ABC\n", "\rDEF\n", "\rG"} << L{"ABC\r\n", "DEF\r\n"} << QByteArray("G");
    // Step by step: LF ends "A" and its CR is dropped, the next LF ends an empty line and its CR
    // is dropped, then "B" ends the same way.
    QTest::newRow("empty line between LF CR ends")
        << L{"A\n\r\n\rB\n\r"} << L{"A\r\n", "\r\n", "B\r\n"} << QByteArray();
    QTest::newRow("one byte at a time") << L{"X", "Y", "\r", "\n", "Z"} << L{"XY\r\n"} << QByteArray("Z");
    // All 255 values except LF, including NUL and a CR in the middle. Both must pass through
    // unchanged, so the assembler may not treat its data as C strings.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) {
        if (b != '\n')
            everyByte.append(char(b));
    }
    QTest::newRow("every byte but LF inside a line") << L{everyByte + "\r\n"} << L{everyByte + "\r\n"} << QByteArray();
    QTest::newRow("bytes above 127 pass unchanged")
        << L{QByteArray("\xB0\xFF\r\n")} << L{QByteArray("\xB0\xFF\r\n")} << QByteArray();
}

void TestLink::assembler()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, pending);
    LineAssembler assembler;
    // A reference, not a copy: it shows the state after the later calls to append().
    const QByteArray &buffer = assembler.pending();
    // append() adds to this list without clearing it, so it collects the lines of all chunks in
    // order.
    QList<QByteArray> got;
    for (const QByteArray &chunk : chunks)
        assembler.append(chunk, got);
    QCOMPARE(got, lines);
    QCOMPARE(buffer, pending);
}

void TestLink::assemblerBoundsPendingText()
{
    LineAssembler assembler;
    const QByteArray &buffer = assembler.pending();
    QList<QByteArray> got;
    const QByteArray noLineEnds(10000, 'x');
    // 100,000 bytes without a line end; the buffer must stop growing at MaxPending, whatever a
    // noisy line sends.
    for (int i = 0; i < 10; ++i)
        assembler.append(noLineEnds, got);
    QCOMPARE(buffer.size(), LineAssembler::MaxPending);
    assembler.append("END\r\nnext\r\n", got);
    // The overlong line is shortened but still delivered, and the one after it is complete.
    QCOMPARE(got.size(), 2);
    // The newest bytes are kept and the oldest dropped, so the end of the line survives.
    QVERIFY(got[0].endsWith("xEND\r\n"));
    QCOMPARE(got[1], QByteArray("next\r\n"));
    assembler.append("half", got);
    // Throws the unfinished "half" away, so that it cannot become the start of the next line.
    assembler.reset();
    QVERIFY(buffer.isEmpty());
}

void TestLink::assemblerBoundsLines_data()
{
    // 0 means the whole stream in one call.
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("200 kB line in one chunk") << 0 << QByteArray("\r\n");
    QTest::newRow("200 kB line in chunks of 4000") << 4000 << QByteArray("\r\n");
    QTest::newRow("200 kB line in chunks of 7, LF alone") << 7 << QByteArray("\n");
    QTest::newRow("200 kB line in chunks of 4096, LF CR") << 4096 << QByteArray("\n\r");
}

void TestLink::assemblerBoundsLines()
{
    QFETCH(int, chunkSize);
    QFETCH(QByteArray, ending);
    QByteArray text;
    // Rising numbers make each stretch of text different, so a cut at the wrong place shows. With
    // one repeated letter, as in the test above, it would go unnoticed.
    for (int i = 0; text.size() < 200 * 1024; ++i)
        text.append(QByteArray::number(i)).append(' ');
    const QByteArray stream = "A\r\n" + text + ending + "B\r\n";
    LineAssembler assembler;
    const QByteArray &buffer = assembler.pending();
    QList<QByteArray> got;
    const qsizetype step = chunkSize > 0 ? chunkSize : stream.size();
    // The chunks ignore line ends, so the ending itself may be split between two calls. qMin
    // shortens the last chunk to what is left.
    for (qsizetype at = 0; at < stream.size(); at += step)
        assembler.append(QByteArrayView(stream).sliced(at, qMin(step, stream.size() - at)), got);
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[0], QByteArray("A\r\n"));
    QCOMPARE(got[1].size(), LineAssembler::MaxPending);
    // The bound includes the CR LF, so MaxPending - 2 bytes of text remain, taken from its end.
    // The result must be the same for each chunk size and each ending.
    QCOMPARE(got[1], text.right(LineAssembler::MaxPending - 2) + "\r\n");
    // Shows that the cut does no harm to the line that follows.
    QCOMPARE(got[2], QByteArray("B\r\n"));
    QVERIFY(buffer.isEmpty());
}

void TestLink::portNumbering()
{
    QList<PortEntry> devices;
    // The names are deliberately out of order, so that the result cannot come from the input
    // order.
    for (const char *name : {"/dev/ttyS10", "/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyS1"})
        devices.append(PortEntry{0, QString::fromLatin1(name), {}, {}, {}, 0, 0});
    const QList<PortEntry> numbered = numberPorts(devices);
    QStringList order;
    for (const PortEntry &e : numbered) {
        order << e.device;
        // The size is taken after the name was added, so numbers start at 1 and have no gaps.
        QCOMPARE(e.number, int(order.size()));
    }
    // USB adapters come first, then ACM devices, then the ttyS ports. Within a group the number
    // decides: ttyS2 comes before ttyS10, which sorting as text would turn round.
    QCOMPARE(order,
             QStringList({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10"}));
}

void TestLink::serialSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stop");
    QTest::newRow("the repeater's") << "57600,N,8,1" << true << 57600 << int(QSerialPort::NoParity)
                                    << int(QSerialPort::OneStop);
    // The parity letter is accepted in lower case too.
    QTest::newRow("even, two stop bits") << "9600,e,7,2" << true << 9600 << int(QSerialPort::EvenParity)
                                         << int(QSerialPort::TwoStop);
    QTest::newRow("one and a half") << "1200,M,5,1.5" << true << 1200 << int(QSerialPort::MarkParity)
                                    << int(QSerialPort::OneAndHalfStop);
    // The zeros in the invalid rows only fill the columns; the test returns before it reads them.
    QTest::newRow("three values") << "57600,N,8" << false << 0 << 0 << 0;
    QTest::newRow("no baud") << "x,N,8,1" << false << 0 << 0 << 0;
    QTest::newRow("unknown parity") << "57600,X,8,1" << false << 0 << 0 << 0;
    QTest::newRow("nine data bits") << "57600,N,9,1" << false << 0 << 0 << 0;
}

void TestLink::serialSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto s = ParseSerialSettings(text);
    // Must come before the pointer access below, which is allowed only when there is a value.
    QCOMPARE(s.has_value(), valid);
    if (!valid)
        return;
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, stop);
    QCOMPARE(s->baud, baud);
    QCOMPARE(int(s->parity), parity);
    QCOMPARE(int(s->stopBits), stop);
}

void TestLink::openFailureTexts_data()
{
    // The enum is stored as an int, so it needs no metatype declaration; the test casts it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // Only this text uses the port number; the others name the device path.
    QTest::newRow("no such port") << int(OpenFailure::NoSuchPort) << "There is no port 3 on this computer.";
    QTest::newRow("missing") << int(OpenFailure::Missing) << "The serial device /dev/ttyUSB0 does not exist:";
    QTest::newRow("permission") << int(OpenFailure::PermissionDenied)
                                << "Permission denied for /dev/ttyUSB0: add the user to the dialout group";
    QTest::newRow("in use") << int(OpenFailure::InUse)
                            << "The serial device /dev/ttyUSB0 is in use by another program.";
    QTest::newRow("other") << int(OpenFailure::Other) << "The serial device /dev/ttyUSB0 cannot be opened: broken";
}

void TestLink::openFailureTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    OpenFailure f;
    f.kind = OpenFailure::Kind(kind);
    // Each field is set for every kind, so a text that picks the wrong one shows up, such as the
    // path where the number belongs.
    f.port = 3;
    f.device = QStringLiteral("/dev/ttyUSB0");
    f.detail = QStringLiteral("broken");
    // Only the beginning is compared, as for a missing device the text goes on after the colon.
    QVERIFY2(DescribeOpenFailure(f).startsWith(text), qPrintable(DescribeOpenFailure(f)));
}

void TestLink::devicePathText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isDevice");
    // A plain number means a port of the numbered list, so it must not be taken for a device.
    QTest::newRow("number") << "3" << false;
    QTest::newRow("path") << "/dev/pts/4" << true;
    // A name counts without its /dev/ folder as well, while other letters such as "abc" do not.
    QTest::newRow("tty name") << "ttyUSB0" << true;
    QTest::newRow("windows name") << "COM12" << true;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLink::devicePathText()
{
    QFETCH(QString, text);
    QFETCH(bool, isDevice);
    QCOMPARE(looksLikeDevicePath(text), isDevice);
}

// It can stand before the remaining definitions because the class above already declares them all.
QTEST_APPLESS_MAIN(TestLink)
void TestLink::adapterFound_data()
{
    QTest::addColumn<PortIdentity>("lost");
    QTest::addColumn<QList<PortEntry>>("ports");
    QTest::addColumn<QStringList>("existing"); // paths that are there without being listed
    QTest::addColumn<QString>("found");
    // One adapter with a serial number and one without, because the two are recognised by
    // different rules.
    const PortIdentity ftdi = adapter("/dev/ttyUSB0", "A1", 0x0403, 0x6001);
    const PortIdentity acm = adapter("/dev/ttyACM0", "", 0x2341, 0x0043);
    // The serial number decides, not the path: A1 has moved to ttyUSB1, and another adapter of the
    // same model now sits on its old path.
    QTest::newRow("serial number, on another path") << ftdi
                                                    << QList<PortEntry>{port(1, "/dev/ttyUSB0", "B2", 0x0403, 0x6001),
                                                                        port(2, "/dev/ttyUSB1", "A1", 0x0403, 0x6001)}
                                                    << QStringList() << "/dev/ttyUSB1";
    QTest::newRow("another serial number on the same path")
        << ftdi << QList<PortEntry>{port(1, "/dev/ttyUSB0", "B2", 0x0403, 0x6001)} << QStringList() << "";
    // The path exists, but nothing shows that the adapter A1 is behind it, so it is not taken.
    QTest::newRow("serial number adapter: its path alone is not enough")
        << ftdi << QList<PortEntry>() << QStringList{"/dev/ttyUSB0"} << "";
    QTest::newRow("vendor and product on the same path")
        << acm << QList<PortEntry>{port(1, "/dev/ttyACM0", "", 0x2341, 0x0043)} << QStringList() << "/dev/ttyACM0";
    // Without a serial number, the same model on another path may be a different unit, so vendor
    // and product count only together with the old path.
    QTest::newRow("vendor and product on another path")
        << acm << QList<PortEntry>{port(1, "/dev/ttyACM1", "", 0x2341, 0x0043)} << QStringList() << "";
    QTest::newRow("another product on the same path")
        << acm << QList<PortEntry>{port(1, "/dev/ttyACM0", "", 0x2341, 0x0001)} << QStringList() << "";
    QTest::newRow("a plain port by its path")
        << adapter("/dev/ttyS0") << QList<PortEntry>{port(1, "/dev/ttyS0")} << QStringList() << "/dev/ttyS0";
    // A path that is not in the port list, such as a link, has no USB data to compare; that it
    // exists again is enough.
    QTest::newRow("a link the system does not list, back")
        << adapter("/tmp/repeater") << QList<PortEntry>{port(1, "/dev/ttyS0")} << QStringList{"/tmp/repeater"}
        << "/tmp/repeater";
    QTest::newRow("a link the system does not list, still away")
        << adapter("/tmp/repeater") << QList<PortEntry>() << QStringList() << "";
}

void TestLink::adapterFound()
{
    QFETCH(PortIdentity, lost);
    QFETCH(QList<PortEntry>, ports);
    QFETCH(QStringList, existing);
    QFETCH(QString, found);
    // The lambda answers from the row instead of the file system, so the result does not depend on
    // the computer running the test.
    const auto device = findAdapter(lost, ports, [&](const QString &path) { return existing.contains(path); });
    QCOMPARE(device.value_or(QString()), found);
}

void TestLink::portChosen_data()
{
    QTest::addColumn<int>("number");
    // Says whether meant is passed on at all; when false, its column holds only a filler.
    QTest::addColumn<bool>("meantKnown");
    QTest::addColumn<PortIdentity>("meant");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("problem");
    const PortIdentity ftdi = adapter("/dev/ttyUSB0", "A1", 0x0403, 0x6001);
    QTest::newRow("nothing known of the number") << 2 << false << PortIdentity() << "/dev/ttyS0"
                                                 << "";
    // Port 3 is now ttyUSB5 and no longer ttyUSB0, but the serial number A1 is the same, so the
    // choice stands.
    QTest::newRow("still the adapter it stood for") << 3 << true << ftdi << "/dev/ttyUSB5"
                                                    << "";
    // Port 2 is now ttyS0 and A1 is found as port 3. No device is returned, and the text names the
    // new number instead of switching to it unasked.
    QTest::newRow("another adapter, the one meant elsewhere")
        << 2 << true << adapter("/dev/ttyUSB5", "A1", 0x0403, 0x6001) << ""
        << "Port 2 is now /dev/ttyS0, not the adapter it stood for (/dev/ttyUSB5, serial number A1): the list of "
           "ports changed. That adapter is port 3 now. Pick the port again from the list.";
    // No entry has the USB ID 067b:2303, so the text says the adapter is not plugged in. Without a
    // serial number it is described by its USB ID, in four hex digits each.
    QTest::newRow("another adapter, the one meant unplugged")
        << 1 << true << adapter("/dev/ttyUSB0", "", 0x067b, 0x2303) << ""
        << "Port 1 is now /dev/ttyACM0, USB ID 2341:0043, not the adapter it stood for (/dev/ttyUSB0, USB ID "
           "067b:2303): the list of ports changed. That adapter is not plugged in now. Pick the port again from the "
           "list.";
}

void TestLink::portChosen()
{
    QFETCH(int, number);
    QFETCH(bool, meantKnown);
    QFETCH(PortIdentity, meant);
    QFETCH(QString, device);
    QFETCH(QString, problem);
    // The same three ports serve every row; only the number asked for and the adapter meant
    // change.
    const QList<PortEntry> ports{port(1, "/dev/ttyACM0", "", 0x2341, 0x0043), port(2, "/dev/ttyS0"),
                                 port(3, "/dev/ttyUSB5", "A1", 0x0403, 0x6001)};
    const PortChoice choice = choosePort(number, ports, meantKnown ? std::optional(meant) : std::nullopt);
    QCOMPARE(choice.device, device);
    QCOMPARE(choice.problem, problem);
    QVERIFY(!choice.noSuchPort);
    // 4 is one past the list. Only such a number sets noSuchPort; a changed adapter is reported
    // through problem.
    QVERIFY(choosePort(4, ports, std::nullopt).noSuchPort);
}

#include "tst_link.moc"
