/*
 * Turns a device's status characters into the short text shown for it, and holds the legend that
 * explains the tokens. DecodeStatusFlags reads the characters; its result picks one of two forms,
 * flags or temperature. The legend's pieces are stored once and joined in two ways.
 */
#include "presentation/StatusDecoder.h"

#include "common/Basic.h"
#include "data/StatusFlags.h"

#include <QStringList>

namespace tavik {

namespace {

// Appends the tokens of the set bits, highest first.
void bits(unsigned v, const char *const tokens[4], QString &part)
{
    // A value of 10 (8 + 2) appends the first and the third token; bits above 8 are ignored.
    static constexpr unsigned weights[4] = {8, 4, 2, 1};
    for (int i = 0; i < 4; ++i) {
        if (v & weights[i])
            part.append(QLatin1String(tokens[i]));
    }
}

QString flagForm(const StatusFlags &f)
{
    static const char *const p1Tokens[4] = {" 8 ", " 4 ", " 2 ", " 1 "};
    static const char *const p2Tokens[4] = {"-B", "-S", "-T", " 1 "};
    static const char *const p3Tokens[4] = {"-A1", "-A2", "-E:DR", "-E:S/O"};
    QString p1, p2, p3;
    bits(f.digit1, p1Tokens, p1);
    bits(f.digit2, p2Tokens, p2);
    bits(f.digit3, p3Tokens, p3);
    // The buttons' text replaces the tokens of the second digit. This comes before the test for
    // OK, so pressed buttons alone keep the text from reading OK.
    if (f.keyFobButtons)
        p2 = QLatin1String(f.keyFobButtons);
    if (p1.isEmpty() && p2.isEmpty() && p3.isEmpty())
        return QStringLiteral(" --OK-- ");
    return p1 + p2 + p3 + QLatin1Char('-');
}

QString temperatureForm(const StatusFlags &f, const QLocale &locale)
{
    static const char *const heads[4] = {"-OK-", "-SB-", "-T-", "-SB-T-"};
    // A negative state gives no head at all; the highest state the table holds is 3.
    const QString head = f.temperatureState >= 0 ? QLatin1String(heads[f.temperatureState]) : QString();
    if (!f.fahrenheit)
        return head + QStringLiteral(" T:?");
    // 70 F gives 38 * 5 / 9 = 21.11 C after rounding to two decimals.
    const double celsius = RoundHalfEven((*f.fahrenheit - 32) * 5.0 / 9.0, 2);
    return head + QStringLiteral(" T:") + NumberText(celsius, locale) + QStringLiteral(" C");
}

} // namespace

namespace {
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
    const StatusFlags f = DecodeStatusFlags(statusCode, deviceType);
    return f.temperatureForm ? temperatureForm(f, locale) : flagForm(f);
}

} // namespace tavik
