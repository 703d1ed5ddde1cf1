#pragma once

// What the status characters of a sniffer record say, decoded once: the
// text of the status column and the device's warnings both read it.

#include <QByteArrayView>

#include <optional>

namespace tavik {

struct StatusFlags
{
    // Seven characters (kind "u"): a temperature sensor's form; else the flag form.
    bool temperatureForm = false;
    // Flag form, each digit's bits 8, 4, 2, 1 (a character that is no digit reads 0).
    unsigned digit1 = 0;
    unsigned digit2 = 0; // low battery 8, supervision 4, tamper 2
    unsigned digit3 = 0; // hexadecimal: alarm 1 8, alarm 2 4, external input DR 2, S/O 1; none for key fobs
    const char *keyFobButtons = nullptr; // a key fob's buttons ("B Arm"), from digits 2 and 3
    // Temperature form: 0 all ok, 1 sensor button, 2 tamper (off its base), 3 both; -1 other.
    int temperatureState = -1;
    std::optional<int> fahrenheit; // characters 4 and 5, one hexadecimal byte, less 40

    static constexpr unsigned LowBatteryBit = 8, SupervisionBit = 4, TamperBit = 2;
    static constexpr unsigned AlarmBits = 8 | 4;
};

StatusFlags DecodeStatusFlags(QByteArrayView statusCode, QByteArrayView deviceType);

} // namespace tavik
