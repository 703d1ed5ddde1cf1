/*
 * Turns text into numbers and numbers back into text, and cuts substrings, durations and labels to
 * shape. Both Val overloads wrap their text in a small adapter, so that one template parses bytes
 * and UTF-16 alike. The Mid functions share one range calculation, which keeps sliced() within
 * bounds. The number writers split on plainWhole: whole numbers of up to 15 digits take a short
 * path, the rest go through NumberText, and SetBytes does the storing. Nothing is kept between
 * calls, but the decimal point follows the default locale unless another is passed.
 */
#include "common/Basic.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace tavik {

namespace {

// Carriage return is not in the set, so it ends a number: "1\r2" reads 1.
bool ignoredByVal(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Works on any sequence of 16-bit or 8-bit code units.
template <typename Text> double valImpl(const Text &text)
{
    // The whole-number block below works on its own index. Text it cannot finish is read again
    // from the start, so it must leave i at 0.
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto at = [&](qsizetype k) -> char16_t { return text[k]; };
    auto skipBlanks = [&] {
        while (i < n && ignoredByVal(at(i)))
            ++i;
    };

    // The common cases, a plain whole number ("-67", " 1234 ") or an empty
    // cell, read directly.
    {
        qsizetype j = 0;
        while (j < n && ignoredByVal(at(j)))
            ++j;
        const bool negative = j < n && at(j) == u'-';
        if (j < n && (at(j) == u'-' || at(j) == u'+'))
            ++j;
        const qsizetype first = j;
        qint64 whole = 0;
        // Stops at 16 digits, one more than is accepted below, so a longer number is noticed and
        // whole cannot overflow. "12 34" falls through as well, since j stops before the 3; the
        // general path then reads 1234.
        while (j < n && j - first < 16 && isDigit(at(j))) {
            whole = whole * 10 + (at(j) - u'0');
            ++j;
        }
        const qsizetype digits = j - first;
        while (j < n && ignoredByVal(at(j)))
            ++j;
        if (digits <= 15 && j == n) // no digits at all: nothing, blanks or a lone sign
            return digits == 0 ? 0.0 : negative ? -double(whole) : double(whole);
    }

    // Collect the characters that count, blanks dropped, up to a bounded length:
    // digits beyond that add nothing a double can hold.
    QByteArray compact;
    compact.reserve(64);

    skipBlanks();
    // Looks past blanks behind the "&", so "& H1F" reads 31.
    qsizetype h = i + 1;
    while (h < n && ignoredByVal(at(h)))
        ++h;
    if (i < n && at(i) == u'&' && h < n && (at(h) == u'H' || at(h) == u'h')) {
        i = h + 1;
        double value = 0;
        bool any = false;
        for (; i < n; ++i) {
            const char16_t c = at(i);
            if (ignoredByVal(c))
                continue;
            const int d = HexDigitValue(c);
            if (d < 0)
                break;
            // A double does not wrap round, and no sign is taken from the top bit: "&HFFFF" reads
            // 65535, not -1.
            value = value * 16 + d;
            any = true;
        }
        return any ? value : 0.0;
    }

    // Moves i past blanks, so at(i) right after a call is the character just returned. The zero
    // given at the end fails every test below, which spares the loops a bounds check.
    auto peek = [&]() -> char16_t {
        skipBlanks();
        return i < n ? at(i) : u'\0';
    };

    if (peek() == u'+' || peek() == u'-') {
        compact.append(char(at(i)));
        ++i;
    }
    // Set by digits on either side of the point, so ".5" counts while a lone "." reads 0.
    bool mantissaDigits = false;
    while (isDigit(peek())) {
        if (compact.size() < 400)
            compact.append(char(at(i)));
        else
            compact.append('0'); // keeps the magnitude; never reached in practice
        mantissaDigits = true;
        ++i;
    }
    if (peek() == u'.') {
        compact.append('.');
        ++i;
        while (isDigit(peek())) {
            // Digits dropped here cost only precision, while a dropped digit before the point
            // would change the magnitude; hence the zeros above.
            if (compact.size() < 400)
                compact.append(char(at(i)));
            mantissaDigits = true;
            ++i;
        }
    }
    if (!mantissaDigits)
        return 0.0;

    const char16_t e = peek();
    if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
        const qsizetype save = i;
        QByteArray exponent("e");
        ++i;
        if (peek() == u'+' || peek() == u'-') {
            exponent.append(char(at(i)));
            ++i;
        }
        bool expDigits = false;
        while (isDigit(peek())) {
            if (exponent.size() < 8)
                exponent.append(char(at(i)));
            expDigits = true;
            ++i;
        }
        // Without digits behind it the letter is no exponent: "5 e+" reads 5.
        if (expDigits)
            compact.append(exponent);
        else
            i = save;
    }
    bool ok = false;
    const double value = compact.toDouble(&ok);
    if (ok)
        return value;
    // toDouble refuses overflow; keep the sign of what was written.
    return compact.startsWith('-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}

// A whole number of up to 15 digits: written as it is, without the general
// conversion's cost (counts go through here).
bool plainWhole(double value)
{
    // Zero is left to NumberText, which also writes -0.0 as "0". NaN and the infinities fail the
    // 1e15 test, so the casts to qint64 stay in range.
    return value != 0 && std::abs(value) < 1e15 && value == std::trunc(value);
}

// Start and length of a Mid slice, or an empty range.
std::pair<qsizetype, qsizetype> midRange(qsizetype size, qsizetype start, qsizetype length)
{
    if (start < 1 || start > size || length == 0)
        return {0, 0};
    // With size 5, start 4 and length 9, from is 3, available is 2 and the range is {3, 2}.
    const qsizetype from = start - 1;
    const qsizetype available = size - from;
    return {from, (length < 0 || length > available) ? available : length};
}

} // namespace

double Val(QByteArrayView text)
{
    struct Bytes
    {
        QByteArrayView v;
        qsizetype size() const { return v.size(); }
        // Where char is signed, bytes from 0x80 up would be sign-extended into other code units
        // without the step through unsigned char.
        char16_t operator[](qsizetype k) const { return char16_t(static_cast<unsigned char>(v[k])); }
    };
    return valImpl(Bytes{text});
}

double Val(QStringView text)
{
    struct Chars
    {
        QStringView v;
        qsizetype size() const { return v.size(); }
        char16_t operator[](qsizetype k) const { return v[k].unicode(); }
    };
    return valImpl(Chars{text});
}

// The result points into the caller's bytes and must not outlive them.
QByteArrayView MidView(QByteArrayView text, qsizetype start, qsizetype length)
{
    const auto [from, take] = midRange(text.size(), start, length);
    return text.sliced(from, take);
}

QByteArray Mid(QByteArrayView text, qsizetype start, qsizetype length)
{
    return MidView(text, start, length).toByteArray();
}

QString Mid(QStringView text, qsizetype start, qsizetype length)
{
    const auto [from, take] = midRange(text.size(), start, length);
    return text.sliced(from, take).toString();
}

std::optional<qint16> CInt(double value)
{
    // NaN is tested first because both comparisons below are false for it. The range is tested
    // after rounding and before the cast, which is undefined outside the type: 32767.4 gives
    // 32767, while 32767.5 rounds to 32768 and is refused.
    if (std::isnan(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // default rounding mode: halves to even
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(r);
}

double RoundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Moves the wanted decimals in front of the point: 0.125 to two decimals becomes 12.5, then
    // 12, then 0.12.
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // A value too large to scale is given back as it was, not as infinity.
    if (!std::isfinite(scaled))
        return value;
    double r = std::nearbyint(scaled) / scale;
    if (r == 0)
        r = 0; // no negative zero
    return r;
}

QString NumberText(double value, const QLocale &locale)
{
    if (value == 0)
        return QStringLiteral("0");
    if (plainWhole(value))
        return QString::number(qint64(value));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written 0.3. QString::number
    // writes "." in every locale, so the separator is exchanged afterwards.
    QString text = QString::number(value, 'g', 15);
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

QByteArray NumberBytes(double value)
{
    QByteArray text;
    SetNumberBytes(text, value);
    return text;
}

// The view must not point into `to` itself: memcpy does not allow overlapping ranges.
void SetBytes(QByteArray &to, QByteArrayView from)
{
    // A shared array (a copy handed out, a literal) is never written through.
    if (!to.isDetached() || to.capacity() < from.size()) {
        to = from.toByteArray();
        return;
    }
    // Shrinking keeps the capacity, so "7" written over "12345" leaves room for the next long
    // value.
    to.resize(from.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!from.isEmpty())
        std::memcpy(to.data(), from.data(), size_t(from.size()));
}

void SetNumberBytes(QByteArray &to, double value)
{
    // Both branches must yield the text NumberText gives, or a cell would change its form with the
    // path taken.
    if (!plainWhole(value)) {
        SetBytes(to, NumberText(value).toLatin1());
        return;
    }
    char digits[24];
    // to_chars adds no terminating zero, so the length comes from the end pointer. A sign and 15
    // digits fit the buffer easily.
    const auto end = std::to_chars(digits, digits + sizeof digits, qint64(value)).ptr;
    SetBytes(to, QByteArrayView(digits, end - digits));
}

QString DurationText(qint64 ms)
{
    // Negative times count as 0. Smaller units are cut off, not rounded: 3725999 ms is 3725 s and
    // gives "1 h 2 min".
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return s % 60 ? QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60) : QStringLiteral("%1 min").arg(s / 60);
    if (s < 86400) {
        const qint64 minutes = (s % 3600) / 60;
        return minutes ? QStringLiteral("%1 h %2 min").arg(s / 3600).arg(minutes)
                       : QStringLiteral("%1 h").arg(s / 3600);
    }
    const qint64 hours = (s % 86400) / 3600;
    return hours ? QStringLiteral("%1 d %2 h").arg(s / 86400).arg(hours) : QStringLiteral("%1 d").arg(s / 86400);
}

QString OneLineText(const QString &text, int maxChars)
{
    QString plain;
    plain.reserve(qMin<qsizetype>(text.size(), maxChars + 1));
    qsizetype kept = 0;
    qsizetype total = 0;
    bool space = true; // no space first, none twice
    // Runs to the end even when maxChars is reached, because the closing note gives the length of
    // the whole text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        // A pair of surrogates counts as one character, and is never split.
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QChar::Category category = c.category();
        const bool blank = c.isSpace() || category == QChar::Other_Control || category == QChar::Separator_Line ||
                           category == QChar::Separator_Paragraph;
        ++total;
        if (blank) {
            // Only the first blank of a run adds a space: "a\r\n b" becomes "a b".
            if (!space && kept < maxChars) {
                plain += QLatin1Char(' ');
                ++kept;
            }
            space = true;
        } else {
            if (kept < maxChars) {
                plain += c;
                if (pair)
                    plain += text.at(i + 1);
                ++kept;
            }
            space = false;
        }
        if (pair)
            ++i;
    }
    // A run of blanks at the end has left one space, removed here.
    plain = plain.trimmed();
    if (kept >= maxChars && total > kept)
        plain += QStringLiteral("... (%1 characters, shortened)").arg(total);
    return plain;
}

} // namespace tavik
