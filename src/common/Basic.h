#pragma once

// Number and text rules shared by every subsystem: how numbers are read out of
// received text, rounded, and written back, and how colours are written.

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavik {

// Reads a number the way the repeater's text is read everywhere: blanks, tabs
// and line feeds are ignored wherever they stand, then the longest decimal
// prefix (sign, digits, ".", exponent) is taken; "&H" reads hexadecimal digits;
// anything else reads 0.
double Val(QByteArrayView text);
double Val(QStringView text);

// 1-based substring: a start beyond the end gives empty text, a length beyond
// the end is cut short. A negative length means "to the end".
QByteArray Mid(QByteArrayView text, qsizetype start, qsizetype length = -1);
QByteArrayView MidView(QByteArrayView text, qsizetype start, qsizetype length = -1);
QString Mid(QStringView text, qsizetype start, qsizetype length = -1);

// Nearest 16-bit integer, halves to even; empty outside -32768..32767 or for NaN.
std::optional<qint16> CInt(double value);

// Rounds to the given number of decimals, halves to even.
double RoundHalfEven(double value, int decimals);

// Shortest decimal text: no trailing zeros, no separator for whole numbers,
// leading "-" when negative, the locale's decimal separator.
QString NumberText(double value, const QLocale &locale = QLocale());
// NumberText in the default locale as Latin-1, as the device table keeps its cells.
QByteArray NumberBytes(double value);

// Cells rewritten for every packet keep their bytes where they are: a new
// allocation for each write scatters a long-running table over the heap, and
// reading it grows dearer by the hour. Both write into `to`'s own bytes when
// nothing else shares them and they have room, and allocate otherwise
// (what QByteArray::assign does from Qt 6.6 on).
void SetBytes(QByteArray &to, QByteArrayView from);
// NumberBytes(value), written as SetBytes does.
void SetNumberBytes(QByteArray &to, double value);

// Flags are 16-bit with True = -1. They only ever hold True or False, so a
// test against 0 and a test against -1 say the same: both read through IsOn.
constexpr qint16 True = -1;
constexpr qint16 False = 0;
constexpr bool IsOn(qint16 flag)
{
    return flag != False;
}

// The value of a hexadecimal digit (either case), -1 for any other character.
constexpr int HexDigitValue(char16_t c)
{
    return c >= u'0' && c <= u'9'   ? c - u'0'
           : c >= u'a' && c <= u'f' ? c - u'a' + 10
           : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                    : -1;
}

// Colours are written &HBBGGRR.
namespace Colour {
constexpr quint32 Red = 0x0000FF;
constexpr quint32 Green = 0x00FF00;
constexpr quint32 Orange = 0x0080FF;
constexpr quint32 Yellow = 0x00FFFF;
constexpr quint32 White = 0xFFFFFF;
constexpr quint32 LightGrey = 0xE0E0E0;
constexpr quint32 Grey = 0x808080;
constexpr quint32 Black = 0x000000;
// Stands for the system's window-background colour; resolved when drawn.
constexpr quint32 WindowBackground = 0x80000005;
} // namespace Colour

// "3 min 20 s", "2 h 5 min", "12 s".
QString DurationText(qint64 ms);

// A name, a label, a note on one line as titles, tooltips and the report
// show it: control characters (line breaks included) become spaces, and a
// text longer than maxChars is cut visibly: "... (10000 characters,
// shortened)". A pair of surrogates counts as one character.
QString OneLineText(const QString &text, int maxChars = 300);

} // namespace tavik
