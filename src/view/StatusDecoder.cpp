/*
 * Turns a device's status code into the short text shown to the technician, and supplies the
 * legend for it. The length of the code picks the form: up to three characters are flags, decoded
 * bit by bit, and longer codes carry a temperature. The device type matters only for flags.
 */
#include "StatusDecoder.h"

#include "Basic.h"
#include "SensorTypes.h"

#include <QStringList>

namespace tavik {

namespace {

// Appends the tokens of the set bits of v, highest first.
void bits(double v, const char *const tokens[4], QString &part)
{
    // Each weight found is subtracted before the next is tried: 10 gives the token for 8, leaves
    // 2, skips 4 and gives the token for 2.
    static constexpr int weights[4] = {8, 4, 2, 1};
    for (int i = 0; i < 4; ++i) {
        if (v / weights[i] >= 1) {
            v -= weights[i];
            part.append(QLatin1String(tokens[i]));
        }
    }
}

QByteArray charAt(QByteArrayView text, int position)
{
    return Mid(text, position, 1);
}

QString flagForm(QByteArrayView code, QByteArrayView deviceType)
{
    static const char *const p1Tokens[4] = {" 8 ", " 4 ", " 2 ", " 1 "};
    static const char *const p2Tokens[4] = {"-B", "-S", "-T", " 1 "};
    static const char *const p3Tokens[4] = {"-A1", "-A2", "-E:DR", "-E:S/O"};

    const QByteArray c1 = charAt(code, 1), c2 = charAt(code, 2), c3 = charAt(code, 3);
    QString p1, p2, p3;
    bits(Val(c1), p1Tokens, p1);
    bits(Val(c2), p2Tokens, p2);
    // Type 01 reads characters 2 and 3 together as buttons; if they name none, the flags of
    // character 2 stand. For other types "06A" gives "-S-T-A1-E:DR-".
    if (deviceType != QByteArrayView("01")) {
        bits(Val(QByteArray("&H") + c3), p3Tokens, p3);
    } else if (const char *buttons = KeyFobButtonsText(c2 + c3)) {
        p2 = QLatin1String(buttons);
    }
    if (p1.isEmpty() && p2.isEmpty() && p3.isEmpty())
        return QStringLiteral(" --OK-- ");
    return p1 + p2 + p3 + QLatin1Char('-');
}

QString temperatureForm(QByteArrayView code, const QLocale &locale)
{
    const QByteArray c2 = charAt(code, 2);
    QString head;
    if (c2 == "0")
        head = QStringLiteral("-OK-");
    else if (c2 == "1")
        head = QStringLiteral("-SB-");
    else if (c2 == "2")
        head = QStringLiteral("-T-");
    else if (c2 == "3")
        head = QStringLiteral("-SB-T-");

    // Characters 4 and 5 are one hexadecimal byte: degrees Fahrenheit plus 40.
    const QByteArray raw = Mid(code, 4, 2);
    // A code of four characters has only half the byte, so it ends as "T:?", like one with a
    // character that is not hexadecimal.
    const int hi = raw.size() == 2 ? HexDigitValue(char16_t(static_cast<unsigned char>(raw[0]))) : -1;
    const int lo = raw.size() == 2 ? HexDigitValue(char16_t(static_cast<unsigned char>(raw[1]))) : -1;
    if (hi < 0 || lo < 0)
        return head + QStringLiteral(" T:?");
    // "70" is 112, less 40 is 72 Fahrenheit, shown as 22.22 Celsius.
    const int fahrenheit = hi * 16 + lo - 40;
    const double celsius = RoundHalfEven((fahrenheit - 32) * 5.0 / 9.0, 2);
    return head + QStringLiteral(" T:") + NumberText(celsius, locale) + QStringLiteral(" C");
}

} // namespace

namespace {
// The blanks count only in the one-line text; StatusLegendLines() puts each piece on its own line
// instead.
const struct
{
    const char *piece;
    int blanks; // after the piece in the main window's label
} StatusLegend[] = {
    {"-OK- = All ok ; -S- = Supervision ; B = Low Battery ;", 13},
    {"A1=Alarm1 ; A2 = Alarm2 ; T = Tamper", 45},
    {"EX:S/O = external input short/open ;", 40},
    {"EX:DR = external input Dual Resistor", 45},
    {"SB = Sensor Button pressed(Smoke)", 47},
    {"T:xx C = Temperatur at Sensor", 0},
};
} // namespace

QString StatusLegendText()
{
    QString text;
    for (const auto &p : StatusLegend)
        text += QLatin1String(p.piece) + QString(p.blanks, QLatin1Char(' '));
    return text;
}

QString StatusLegendLines()
{
    QStringList lines;
    for (const auto &p : StatusLegend)
        lines << QLatin1String(p.piece);
    return lines.join(QLatin1Char('\n'));
}

QString DecodeStatus(QByteArrayView statusCode, QByteArrayView deviceType, const QLocale &locale)
{
    if (statusCode.size() > 3)
        return temperatureForm(statusCode, locale);
    return flagForm(statusCode, deviceType);
}

} // namespace tavik
