/*
 * Plays the part of a repeater and the sensors around it. Command bytes go into receive(), which
 * cuts them into frames for handleFrame(); that switches modes, edits the learned list and queues
 * replies until takeReplies() fetches them. Sensor traffic takes another path: the caller passes
 * its clock to advance(), which returns the lines due by then, walk-test steps first. Two pairs of
 * lists are joined by index and must change together: m_sensors with m_live, and m_learnedIds with
 * m_learnedCodes. All randomness comes from one seeded generator, and one packet counter numbers
 * every sniffer line.
 */
#include "sim/RepeaterModel.h"

#include "data/SensorTypes.h"
#include "data/SnifferFormat.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace tavik::sim {

namespace {

// The two codes serve different outputs: typeCode goes into the learned list and the device list,
// lineType into the sniffer line. They differ for a key fob, which is listed as "10" but sends
// "01".
struct KindInfo
{
    SensorKind kind;
    const char *name;
    const char *typeCode;
    const char *lineType;
};

constexpr KindInfo kinds[] = {
    // The learn-in code in the line, as a real sensor of the kind sends it;
    // key fobs and temperature sensors have codes of their own.
    {SensorKind::Pir, "PIR", "12", "12"},
    {SensorKind::Dual, "DUAL", "12", "12"},
    {SensorKind::DoorWindow, "DWS", "10", "10"},
    {SensorKind::Shock, "SHOCK", "18", "18"},
    {SensorKind::Panic, "PANIC", "10", "10"},
    {SensorKind::Smoke, "SMOKE", "18", "18"},
    {SensorKind::Universal, "UNIVERSAL", "10", "10"},
    {SensorKind::KeyFob, "KEYFOB", "10", "01"},
    {SensorKind::Temperature, "TEMP", "10", TemperatureTypeCode},
};

// A kind without a row falls back to the first one, PIR, so the returned reference is valid for
// every input. The table has static storage, so callers may keep the pointers in it.
const KindInfo &info(SensorKind k)
{
    for (const KindInfo &i : kinds) {
        if (i.kind == k)
            return i;
    }
    return kinds[0];
}

// Key-fob button codes the tool knows.
constexpr const char *fobButtons[] = {"16", "17", "1A", "0F", "13", "14", "0D", "0A", "0B", "0C"};

// Uses the low four bits only: 0x03 and 0xA3 both give "3".
QByteArray hexDigit(int v)
{
    return QByteArray::number(v & 0xF, 16).toUpper();
}

} // namespace

QByteArray typeCodeOf(SensorKind kind)
{
    return info(kind).typeCode;
}

QByteArray lineTypeOf(SensorKind kind)
{
    return info(kind).lineType;
}

QString kindName(SensorKind kind)
{
    return QString::fromLatin1(info(kind).name);
}

// Accepts any letter case, so "dws" and "DWS" both give DoorWindow. An unknown name gives nullopt,
// unlike info(), which falls back.
std::optional<SensorKind> kindFromName(const QString &name)
{
    for (const KindInfo &i : kinds) {
        if (name.compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0)
            return i.kind;
    }
    return std::nullopt;
}

// A level of 0 means that this receiver path does not hear the sensor; emitPacket() then writes no
// line for it.
QList<SimSensor> defaultInstallation()
{
    using K = SensorKind;
    struct Row
    {
        const char *id;
        K kind;
        int l1, l2;
        bool learned, battery, neighbour;
    };
    // Levels: strong (-40..-65), marginal (-71..-80), bad (beyond -80).
    const Row rows[] = {
        {"1A2B3", K::Pir, -52, -61, true, false, false},
        {"1A2B4", K::Pir, -66, 0, true, false, false},
        {"1A2C0", K::Dual, -73, -70, true, false, false},
        {"2B001", K::DoorWindow, -45, -58, true, false, false},
        {"2B002", K::DoorWindow, -58, 0, true, true, false},
        {"2B003", K::DoorWindow, -77, -79, true, false, false},
        {"2B004", K::DoorWindow, 0, -62, true, false, false},
        {"3C010", K::Shock, -69, -71, true, false, false},
        {"3C011", K::Shock, -84, -83, true, false, false},
        {"4D100", K::Panic, -49, 0, true, false, false},
        {"5E200", K::Smoke, -55, -57, true, false, false},
        {"5E201", K::Smoke, -63, -60, true, true, false},
        {"6F300", K::Universal, -71, 0, true, false, false},
        {"70A01", K::KeyFob, -47, -52, true, false, false},
        {"70A02", K::KeyFob, -61, 0, true, false, false},
        {"81B00", K::Temperature, -57, -64, true, false, false},
        {"81B01", K::Temperature, -75, -72, true, false, false},
        {"1A2B5", K::Pir, -41, -44, true, false, false},
        {"1A2B6", K::Pir, -88, 0, true, false, false},
        {"2B005", K::DoorWindow, -64, -59, true, false, false},
        {"2B006", K::DoorWindow, -53, 0, true, false, false},
        {"3C012", K::Shock, -60, -66, true, false, false},
        {"5E202", K::Smoke, -79, -81, true, false, false},
        {"6F301", K::Universal, -50, -48, true, false, false},
        {"70A03", K::KeyFob, -68, 0, true, false, false},
        // Fitted but not yet learned in: strong, so short-range discovery finds them.
        {"9A001", K::Pir, -12, -15, false, false, false},
        {"9A002", K::DoorWindow, -14, 0, false, false, false},
        {"9A003", K::Smoke, -38, -41, false, false, false},
        // The neighbours' devices, faint.
        {"B7E10", K::Pir, -91, 0, false, false, true},
        {"B7E11", K::DoorWindow, -94, -93, false, false, true},
        {"B7E12", K::KeyFob, -96, 0, false, false, true},
    };
    QList<SimSensor> sensors;
    int n = 0;
    for (const Row &r : rows) {
        SimSensor s;
        s.id = r.id;
        s.kind = r.kind;
        s.level1 = r.l1;
        s.level2 = r.l2;
        s.learned = r.learned;
        s.lowBattery = r.battery;
        s.neighbour = r.neighbour;
        // Spreads the supervision periods over 9 to 17 seconds so the sensors do not report in
        // step: the first row gets 9000 ms, the ninth 17000, the tenth 9000 again.
        s.supervisionMs = 9000 + 1000 * (n++ % 9);
        sensors.append(s);
    }
    return sensors;
}

// Reads one sensor a line: ID, kind, two levels, then optional flags. The first faulty line ends
// the reading with nullopt, and the sensors read before it are dropped. A file with nothing but
// blanks and comments gives an empty list, which is not an error.
std::optional<QList<SimSensor>> readInstallation(QIODevice &file, QString *error)
{
    QList<SimSensor> sensors;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        // Cuts a comment off before the words are split. A line that holds only a comment becomes
        // empty and is skipped, but it still counts for the line number in messages.
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        // Writes the message and yields nullopt in one step, so each check below can leave with a
        // single return. The error pointer may be null.
        auto fail = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
            return std::nullopt;
        };
        if (words.size() < 4)
            return fail(QStringLiteral("expected ID KIND LEVEL1 LEVEL2"));
        SimSensor s;
        // Upper case is needed for matching: handleFrame() builds IDs from command bytes in upper
        // case and compares them byte for byte.
        s.id = words[0].toUpper().toLatin1();
        static const QByteArray hex = "0123456789ABCDEF";
        if (s.id.size() != 5 || !std::all_of(s.id.begin(), s.id.end(), [](char c) { return hex.contains(c); }))
            return fail(QStringLiteral("the ID must be five hexadecimal digits"));
        const auto kind = kindFromName(words[1]);
        if (!kind)
            return fail(QStringLiteral("unknown kind %1").arg(words[1]));
        s.kind = *kind;
        bool ok1 = false, ok2 = false;
        s.level1 = words[2].toInt(&ok1);
        s.level2 = words[3].toInt(&ok2);
        // toInt() gives 0 for text that is no number, and 0 is a legal level, so only the ok flags
        // tell the two apart. Both levels at 0 are refused, as no path would ever hear such a
        // sensor.
        if (!ok1 || !ok2 || s.level1 < -99 || s.level1 > 0 || s.level2 < -99 || s.level2 > 0 ||
            (s.level1 == 0 && s.level2 == 0))
            return fail(QStringLiteral("levels are dBm from -99 to -1, 0 for a path that does not hear the sensor"));
        // "neighbour" also takes the sensor out of the learned ones. "learned" is accepted but
        // sets nothing, so it does not undo an "unlearned" before it.
        for (const QString &flag : words.mid(4)) {
            if (flag == QLatin1String("unlearned"))
                s.learned = false;
            else if (flag == QLatin1String("neighbour"))
                s.learned = false, s.neighbour = true;
            else if (flag == QLatin1String("lowbattery"))
                s.lowBattery = true;
            else if (flag != QLatin1String("learned"))
                return fail(QStringLiteral("unknown flag %1").arg(flag));
        }
        // Uses the size before the append, which gives the same cycle of nine periods as the
        // built-in installation.
        s.supervisionMs = 9000 + 1000 * int(sensors.size() % 9);
        sensors.append(s);
        // Checked after the append: 1000 sensors pass, the 1001st fails.
        if (sensors.size() > 1000)
            return fail(QStringLiteral("more than 1000 sensors"));
    }
    return sensors;
}

// The same seed and the same sequence of calls repeat a run. The body reads m_sensors because the
// parameter has been moved from.
RepeaterModel::RepeaterModel(QList<SimSensor> sensors, quint32 seed)
    : m_sensors(std::move(sensors))
    , m_rng(seed)
{
    m_live.resize(m_sensors.size());
    for (int i = 0; i < m_sensors.size(); ++i) {
        Live &l = m_live[i];
        // These are times on the clock that advance() is given, counted from 0. The random offsets
        // keep the sensors from all sending at once.
        l.nextSupervision = uniform(200, 4000);
        l.nextEvent = uniform(5000, 40000);
        l.nextLearn = uniform(1000, 5000);
        l.temperature = 18.0 + uniform(0, 60) / 10.0;
        // Zones are filled in list order until none is left. From here on m_learnedIds decides
        // what is learned; the sensor's own flag is not read again.
        if (m_sensors[i].learned && m_learnedIds.size() < Zones) {
            m_learnedIds.append(m_sensors[i].id);
            m_learnedCodes.append(typeCodeOf(m_sensors[i].kind));
        }
    }
}

// Both ends are included. Each draw moves the shared generator on, so an added or removed call
// changes everything drawn after it.
int RepeaterModel::uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_rng);
}

// Scatters a level around its base with a standard deviation of 2.5 dB: a base of -52 and a draw
// of 1.2 give -49. The upper limit is -1 because 0 stands for a path that hears nothing.
int RepeaterModel::levelOn(int base)
{
    std::normal_distribution<double> spread(0.0, 1.0);
    const int level = base + int(std::lround(spread(m_rng) * 2.5));
    return std::clamp(level, -99, -1);
}

// Bytes may arrive in pieces of any size; what is not yet a whole frame waits in m_input. A frame
// is C0 11 2A, a length byte, the payload and FF FF, so it takes length + 6 bytes: C0 11 2A 01 0C
// FF FF has a payload of one byte and is seven long.
void RepeaterModel::receive(QByteArrayView bytes)
{
    m_input.append(bytes);
    for (;;) {
        const qsizetype start = m_input.indexOf("\xC0\x11\x2A");
        if (start < 0) {
            // The last two bytes stay, since they may be the C0 11 of a header whose 2A is still
            // to come.
            if (m_input.size() > 2) {
                m_diagnostics << QStringLiteral("ignored %1 bytes that are no frame").arg(m_input.size() - 2);
                m_input.remove(0, m_input.size() - 2);
            }
            return;
        }
        if (start > 0) {
            m_diagnostics << QStringLiteral("ignored %1 bytes before a frame").arg(start);
            m_input.remove(0, start);
        }
        if (m_input.size() < 4)
            return;
        const int len = quint8(m_input.at(3));
        // Without this limit a stray length byte could make the parser wait for up to 255 payload
        // bytes. Dropping a single byte breaks this header match, so the search moves on and still
        // finds a real frame that begins inside the bad one.
        if (len > 16) {
            m_diagnostics << QStringLiteral("ignored a frame with length %1").arg(len);
            m_input.remove(0, 1);
            continue;
        }
        if (m_input.size() < len + 6)
            return;
        if (quint8(m_input.at(4 + len)) != 0xFF || quint8(m_input.at(5 + len)) != 0xFF) {
            m_diagnostics << QStringLiteral("ignored a frame without its FF FF trailer");
            m_input.remove(0, 1);
            continue;
        }
        // The payload is a view into m_input, so the frame may be removed only after it has been
        // handled, and handleFrame() must leave m_input alone.
        handleFrame(QByteArrayView(m_input).sliced(4, len));
        m_input.remove(0, len + 6);
    }
}

// Hands the queue over and leaves it empty, so each reply is delivered once.
QList<QByteArray> RepeaterModel::takeReplies()
{
    return std::exchange(m_replies, {});
}

QStringList RepeaterModel::takeDiagnostics()
{
    return std::exchange(m_diagnostics, {});
}

// Fixed commands are matched whole; those with a parameter are matched by length and leading
// bytes. Anything else, including a known code with the wrong length, ends in the last branch and
// changes nothing but the diagnostics.
void RepeaterModel::handleFrame(QByteArrayView p)
{
    if (p.isEmpty())
        return; // the empty frame that leads every command
    const auto hex2 = [](quint8 b) { return QByteArray::number(b, 16).toUpper().rightJustified(2, '0'); };
    const quint8 code = quint8(p[0]);
    // The length must match too, so {0x02} does not match a longer payload that begins with 02.
    const auto is = [&](std::initializer_list<int> bytes) {
        if (p.size() != qsizetype(bytes.size()))
            return false;
        int i = 0;
        for (int b : bytes) {
            if (quint8(p[i++]) != b)
                return false;
        }
        return true;
    };
    if (is({0x01, 0xFF})) {
        snifferOn = true;
    } else if (is({0x02})) {
        snifferOn = false;
    } else if (is({0x09, 0x00})) {
        learnOn = true;
    } else if (is({0x0B})) {
        learnOn = false;
    } else if (is({0x0D})) {
        // While this is on, advance() shows events and supervision of the learned sensors only,
        // whether or not sniffer mode is on.
        surveyOn = true;
    } else if (is({0x0E})) {
        surveyOn = false;
    } else if (is({0x0C})) {
        deviceList();
    } else if (is({0x0F, 0x08})) {
        // The repeater sends its own learn-in packet and hears it itself.
        SnifferRecordText r;
        r.kind = 'l';
        r.id = repeaterAddress;
        r.type = "0A";
        r.level = -20;
        // The counter is shared by every sniffer line, so numbers rise in the order the lines are
        // made. It is padded to ten digits: 42 becomes 0000000042.
        r.col4 = QByteArray::number(++m_packet).rightJustified(10, '0');
        m_replies << FormatSnifferLine(r);
    } else if (is({0x0F, 0x06})) {
        m_replies << QByteArrayLiteral("Repeater ID code: ") +
                         QByteArray::number(repeaterId, 16).toUpper().rightJustified(2, '0') + "\r\n";
    } else if (p.size() == 3 && code == 0x0F && quint8(p[1]) == 0x02) {
        repeaterId = quint8(p[2]);
        m_replies << QByteArrayLiteral("Repeater ID set: ") + hex2(quint8(p[2])) + "\r\n";
    } else if (p.size() == 3 && code == 0x06 && quint8(p[1]) == 0x00 &&
               (quint8(p[2]) == 0x80 || quint8(p[2]) == 0xFF)) {
        // The condition lets only 80 and FF through, so one comparison settles on or off. Other
        // values count as an unknown command.
        attenuation = quint8(p[2]) == 0x80;
    } else if (p.size() == 5 && code == 0x08) {
        // Five digits from three bytes, the third giving only its low half: 1A 2B 03 becomes
        // 1A2B3.
        const QByteArray id = hex2(quint8(p[1])) + hex2(quint8(p[2])) + hexDigit(quint8(p[3]));
        const qsizetype at = m_learnedIds.indexOf(id);
        if (at >= 0) {
            // Both lists lose the same index to stay paired. Later entries move up, and since the
            // zone number is the index plus one, their zones drop by one.
            m_learnedIds.removeAt(at);
            m_learnedCodes.removeAt(at);
        } else {
            m_diagnostics << QStringLiteral("delete: %1 is not learned").arg(QString::fromLatin1(id));
        }
    } else if (p.size() == 6 && code == 0x07) {
        const QByteArray id = hex2(quint8(p[1])) + hex2(quint8(p[2])) + hexDigit(quint8(p[3]));
        // An ID is stored once at most, and a full list refuses new ones; both cases leave only a
        // diagnostic. The ID need not belong to a simulated sensor.
        if (m_learnedIds.contains(id)) {
            m_diagnostics << QStringLiteral("learn: %1 is learned already").arg(QString::fromLatin1(id));
        } else if (m_learnedIds.size() >= Zones) {
            m_diagnostics << QStringLiteral("learn: no free zone for %1").arg(QString::fromLatin1(id));
        } else {
            m_learnedIds.append(id);
            m_learnedCodes.append(hex2(quint8(p[4])));
        }
    } else {
        m_diagnostics << QStringLiteral("ignored unknown command %1")
                             .arg(QString::fromLatin1(p.toByteArray().toHex(' ').toUpper()));
    }
}

void RepeaterModel::deviceList()
{
    // Four zones a line: ID at column 5 + 20k, type code at 15 + 20k.
    for (qsizetype first = 0; first < m_learnedIds.size(); first += 4) {
        QByteArray line = "id" + QByteArray::number(first / 4).rightJustified(2, '0');
        for (qsizetype k = 0; k < 4 && first + k < m_learnedIds.size(); ++k) {
            // Padding to a fixed width keeps the columns in place. "id00" fills four characters,
            // so the first ID starts at column 5; the next zone is padded to 24 characters and
            // starts at column 25.
            line = line.leftJustified(4 + 20 * k, ' ');
            line += m_learnedIds.at(first + k);
            line += " Z" + QByteArray::number(first + k + 1).rightJustified(2, '0') + " ";
            line += m_learnedCodes.at(first + k);
        }
        m_replies << line + "\r\n";
    }
    // Sent for an empty list too, where it is the only line.
    m_replies << QByteArrayLiteral("end of list: none\r\n");
}

// Gives seven characters for a temperature sensor and three for the others. A running alarm takes
// precedence and hides low battery and tamper until its time is over.
QByteArray RepeaterModel::statusOf(int index, qint64 nowMs) const
{
    const SimSensor &s = m_sensors.at(index);
    const Live &l = m_live.at(index);
    if (s.kind == SensorKind::Temperature) {
        // Seven characters: head digit in c2, temperature as raw hex in c4 c5.
        const int raw = std::clamp(int(std::lround(l.temperature * 9.0 / 5.0 + 32.0 + 40.0)), 0, 255);
        const char head = l.tamper ? '2' : '0';
        // The raw byte is the temperature in Fahrenheit plus 40: 21.0 °C is 69.8 °F, 109.8 with
        // the offset, rounded to 110 or hex 6E, so the status reads 1006E00.
        return QByteArray("1") + head + '0' + QByteArray::number(raw, 16).toUpper().rightJustified(2, '0') + "00";
    }
    if (nowMs < l.alarmUntil)
        return l.alarmStatus;
    int c2 = 0;
    if (s.lowBattery)
        c2 |= 8;
    if (l.tamper)
        c2 |= 2;
    // The middle digit combines the two flags: low battery alone gives 080, tamper alone 020, both
    // 0A0.
    return QByteArray("0") + hexDigit(c2) + "0";
}

// Appends two to six lines for one packet. A given level replaces the base of both paths, but a
// path that does not hear the sensor stays silent even then.
void RepeaterModel::emitPacket(int index, qint64 nowMs, char kind, const QByteArray &status, QList<QByteArray> &out,
                               std::optional<int> level)
{
    const SimSensor &s = m_sensors.at(index);
    SnifferRecordText r;
    r.kind = kind;
    r.id = s.id;
    r.type = lineTypeOf(s.kind);
    r.col16 = "01";
    r.col47 = "0000";
    r.col52 = "0000000";
    r.col73 = "00";
    r.attenuated = attenuation;
    r.status = status;
    // The message follows the packet's content, so a repeat keeps it and a change shows.
    const quint32 digest = qHash(QByteArray(1, kind) + status + s.id) & 0xFFFF;
    r.message = QByteArray::number(digest, 16).toUpper().rightJustified(4, '0');
    // Each packet goes out twice or three times; each receiver path that hears it reports it.
    const int repeats = uniform(2, 3);
    for (int rep = 0; rep < repeats; ++rep) {
        for (int path = 1; path <= 2; ++path) {
            const int base = path == 1 ? s.level1 : s.level2;
            if (base == 0)
                continue;
            r.path = char('0' + path);
            // Attenuation lowers the mean by 6 before the scatter, so a base of -60 varies around
            // -66. Level, jamming and packet number are drawn anew for each line; ID, status and
            // message stay the same.
            r.level = levelOn((level ? *level : base) + (attenuation ? -6 : 0));
            r.jamming = uniform(0, 199) == 0;
            r.col4 = QByteArray::number(++m_packet).rightJustified(10, '0');
            out << FormatSnifferLine(r);
        }
    }
    Q_UNUSED(nowMs);
}

// Replaces any earlier plan with one alarm for each learned sensor, in zone order and intervalMs
// apart, plus some special cases. With a start of 0 and an interval of 3000 the first alarm comes
// at 3000; the second sensor reports tamper at 4500, alarms at 6000 and repeats at 7000; the third
// alarms at 9000, and an unlearned device follows at 10500.
void RepeaterModel::startWalkTest(qint64 nowMs, int intervalMs)
{
    m_walk.clear();
    m_walking = true;
    int k = 0;
    for (const QByteArray &id : std::as_const(m_learnedIds)) {
        const int index =
            int(std::find_if(m_sensors.cbegin(), m_sensors.cend(), [&](const SimSensor &s) { return s.id == id; }) -
                m_sensors.cbegin());
        // The search gives the size of the list when nothing matches, as for an ID learned by
        // command without a sensor behind it. Skipping it leaves k unchanged, so the walk has no
        // gap in time.
        if (index >= m_sensors.size())
            continue;
        const SimSensor &s = m_sensors.at(index);
        const qint64 at = nowMs + qint64(k + 1) * intervalMs;
        QByteArray alarm = "008";
        if (s.kind == SensorKind::KeyFob)
            alarm = "016";
        else if (s.kind == SensorKind::Temperature)
            alarm = "1100000"; // its own button; the temperature is no matter here
        // Every fifth sensor, starting with the fourth, is received weakly at about -90 whatever
        // its own levels are.
        const std::optional<int> level = k % 5 == 3 ? std::optional<int>(-90) : std::nullopt;
        if (k == 1 && s.kind != SensorKind::Temperature && s.kind != SensorKind::KeyFob)
            m_walk.append({at - intervalMs / 2, index, "020", std::nullopt});
        m_walk.append({at, index, alarm, level});
        if (k % 4 == 1)
            m_walk.append({at + intervalMs / 3, index, alarm, level});
        // Index -1 marks a device outside m_sensors. Such a step must carry a level, because
        // walkTest() reads it without a check.
        if (k == 2)
            m_walk.append({at + intervalMs / 2, -1, "008", -65});
        ++k;
    }
    // walkTest() looks only at the first step, so the plan has to be in time order. Steps with
    // equal times, as with an interval of 0, keep the order in which they were added.
    std::stable_sort(m_walk.begin(), m_walk.end(),
                     [](const WalkStep &a, const WalkStep &b) { return a.atMs < b.atMs; });
}

void RepeaterModel::walkTest(qint64 nowMs, QList<QByteArray> &out)
{
    // Plays every step that has come due, so a late call catches up on all of them.
    while (!m_walk.isEmpty() && m_walk.first().atMs <= nowMs) {
        const WalkStep step = m_walk.takeFirst();
        // The step is already taken from the list: what falls due while sniffer mode is off is
        // lost, not postponed.
        if (!snifferOn)
            continue;
        if (step.index >= 0) {
            const SimSensor &s = m_sensors.at(step.index);
            emitPacket(step.index, nowMs, s.kind == SensorKind::Temperature ? 'u' : 'e', step.status, out, step.level);
            continue;
        }
        // Built by hand because emitPacket() needs an entry in m_sensors. It gives one line on
        // path 1, without repeats.
        SnifferRecordText r;
        r.kind = 'e';
        r.id = WalkTestStranger;
        r.type = "12";
        r.col16 = "01";
        r.col47 = "0000";
        r.col52 = "0000000";
        r.col73 = "00";
        r.status = step.status;
        r.message = "5A5A";
        r.path = '1';
        r.level = levelOn(*step.level);
        r.col4 = QByteArray::number(++m_packet).rightJustified(10, '0');
        out << FormatSnifferLine(r);
    }
}

// Each due time is set anew from nowMs, not from the time missed, so after a long gap a sensor
// sends one packet of each sort and not a burst. The due times also move on when no mode shows the
// packet. The clock should not run backwards, or the sensors stay quiet until it has caught up.
QList<QByteArray> RepeaterModel::advance(qint64 nowMs)
{
    QList<QByteArray> out;
    walkTest(nowMs, out);
    for (int i = 0; i < m_sensors.size(); ++i) {
        const SimSensor &s = m_sensors.at(i);
        Live &l = m_live[i];
        const bool learned = m_learnedIds.contains(s.id);

        // A sensor stops sending learn-in packets once its ID is in the learned list, and starts
        // again if it is deleted while learn mode is on.
        if (learnOn && !learned && nowMs >= l.nextLearn) {
            l.nextLearn = nowMs + uniform(4000, 8000);
            if (snifferOn || surveyOn)
                emitPacket(i, nowMs, 'l', QByteArray(), out);
        }
        // During a walk test the sensors' own alarms keep quiet.
        if (nowMs >= l.nextEvent && !m_walking) {
            l.nextEvent = nowMs + uniform(15000, 60000);
            // One roll from 0 to 99 decides both the status and the tamper change: below 15 a door
            // contact sends 002, otherwise 008, and from 97 up tamper flips.
            const int roll = uniform(0, 99);
            switch (s.kind) {
            case SensorKind::KeyFob: l.alarmStatus = QByteArray("0") + fobButtons[uniform(0, 9)]; break;
            case SensorKind::Temperature:
                // Drifts by at most one degree an event. The alarm status is then cleared, so no
                // alarm period starts and statusOf() reports the temperature.
                l.temperature = std::clamp(l.temperature + uniform(-10, 10) / 10.0, -20.0, 60.0);
                l.alarmStatus.clear();
                break;
            case SensorKind::DoorWindow:
            case SensorKind::Universal: l.alarmStatus = roll < 15 ? "002" : "008"; break;
            case SensorKind::Smoke: l.alarmStatus = roll < 10 ? "008" : "004"; break;
            default: l.alarmStatus = "008"; break;
            }
            if (roll >= 97)
                l.tamper = !l.tamper;
            // Must come before the packet is sent, since statusOf() returns the new alarm only
            // while alarmUntil lies ahead.
            if (!l.alarmStatus.isEmpty())
                l.alarmUntil = nowMs + uniform(3000, 8000);
            const bool show = surveyOn ? learned : snifferOn;
            if (show)
                emitPacket(i, nowMs, s.kind == SensorKind::Temperature ? 'u' : 'e', statusOf(i, nowMs), out);
        }
        // Outside survey mode the period varies by 1.5 seconds either way, which gives 7.5 to 18.5
        // seconds overall. An alarm still running shows in the supervision packet too.
        if (nowMs >= l.nextSupervision) {
            // In survey mode the learned sensors report every two seconds.
            l.nextSupervision = nowMs + (surveyOn ? 2000 : s.supervisionMs + uniform(-1500, 1500));
            const bool show = surveyOn ? learned : snifferOn;
            if (show)
                emitPacket(i, nowMs, s.kind == SensorKind::Temperature ? 'u' : 's', statusOf(i, nowMs), out);
        }
    }
    return out;
}

// Gives one line a call, going round the sensors in turn. It ignores the modes and leaves every
// due time alone, so it can be called as often as lines are wanted. Without sensors the result is
// empty, which also avoids a division by zero below.
QByteArray RepeaterModel::nextPacketNow()
{
    if (m_sensors.isEmpty())
        return {};
    const int i = m_floodNext++ % int(m_sensors.size());
    const SimSensor &s = m_sensors.at(i);
    SnifferRecordText r;
    r.kind = s.kind == SensorKind::Temperature ? 'u' : 's';
    r.id = s.id;
    r.type = lineTypeOf(s.kind);
    r.status = statusOf(i, 0);
    r.message = "5A5A";
    // Takes path 1 where it hears the sensor, otherwise path 2; the level below follows the same
    // choice.
    r.path = s.level1 ? '1' : '2';
    r.level = levelOn(s.level1 ? s.level1 : s.level2);
    r.col4 = QByteArray::number(++m_packet).rightJustified(10, '0');
    return FormatSnifferLine(r);
}

} // namespace tavik::sim
