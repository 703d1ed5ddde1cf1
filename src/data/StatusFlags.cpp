/*
 * Splits status characters into flags by their number, four or more as a temperature sensor's
 * state and reading and fewer as single digits, with a default left wherever a character is absent
 * or unreadable.
 */
#include "data/StatusFlags.h"

#include "common/Basic.h"
#include "data/SensorTypes.h"

namespace tavik {

namespace {
// The value of a decimal digit, 0 for anything else (as the number rule reads one character).
unsigned decimal(QByteArrayView code, qsizetype at)
{
    return at < code.size() && code[at] >= '0' && code[at] <= '9' ? unsigned(code[at] - '0') : 0;
}

int hex(QByteArrayView code, qsizetype at)
{
    return at < code.size() ? HexDigitValue(char16_t(static_cast<unsigned char>(code[at]))) : -1;
}
} // namespace

StatusFlags DecodeStatusFlags(QByteArrayView code, QByteArrayView deviceType)
{
    StatusFlags f;
    if (code.size() > 3) {
        f.temperatureForm = true;
        const char state = code[1];
        if (state >= '0' && state <= '3')
            f.temperatureState = state - '0';
        const int hi = code.size() >= 5 ? hex(code, 3) : -1;
        const int lo = code.size() >= 5 ? hex(code, 4) : -1;
        // "6E" is 110, less 40 gives 70; one bad character leaves the reading unset rather than 0.
        if (hi >= 0 && lo >= 0)
            f.fahrenheit = hi * 16 + lo - 40;
        return f;
    }
    f.digit1 = decimal(code, 0);
    f.digit2 = decimal(code, 1);
    if (deviceType != QByteArrayView("01")) {
        // hex gives -1 for a missing or wrong character; without qMax the conversion to unsigned
        // would set every bit.
        f.digit3 = unsigned(qMax(0, hex(code, 2)));
    } else if (code.size() >= 3) {
        f.keyFobButtons = KeyFobButtonsText(code.sliced(1, 2));
    }
    return f;
}

} // namespace tavik
