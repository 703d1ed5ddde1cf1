/*
 * Builds the byte frames of the repeater's commands. Each command function lists its payload
 * bytes, frameOf gathers them and BuildFrame adds the header, length and trailer. The two
 * hexadecimal helpers go the other way and turn text into numbers.
 */
#include "link/CommandFrames.h"

#include "common/Basic.h"

namespace tavik {

QByteArray BuildFrame(QByteArrayView payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 6);
    frame.append('\xC0').append('\x11').append('\x2A');
    // The length counts the payload alone and is one byte, so a payload must not exceed 255 bytes.
    // CmdEmpty becomes C0 11 2A 00 FF FF.
    frame.append(char(payload.size()));
    frame.append(payload);
    frame.append('\xFF').append('\xFF');
    return frame;
}

namespace {
QByteArray frameOf(std::initializer_list<quint8> payload)
{
    QByteArray bytes;
    for (quint8 b : payload)
        bytes.append(char(b));
    return BuildFrame(bytes);
}
} // namespace

void BuildPresetFrames(PresetFrames &frames)
{
    frames.CmdEmpty = frameOf({});
    frames.CmdSnifferOn = frameOf({0x01, 0xFF});
    frames.CmdSnifferOff = frameOf({0x02});
    frames.CmdLearnOn = frameOf({0x09, 0x00});
    frames.CmdLearnOff = frameOf({0x0B});
    frames.CmdSurveyOn = frameOf({0x0D});
    frames.CmdSurveyOff = frameOf({0x0E});
    frames.CmdReadDevices = frameOf({0x0C});
}

QByteArray CmdLearnInPacket()
{
    return frameOf({0x0F, 0x08});
}
QByteArray CmdRequestRepeaterId()
{
    return frameOf({0x0F, 0x06});
}
QByteArray CmdSetRepeaterId(quint8 id)
{
    return frameOf({0x0F, 0x02, id});
}
QByteArray CmdAttenuation(quint8 v)
{
    return frameOf({0x06, 0x00, v});
}
QByteArray CmdDeleteDevice(quint8 b1, quint8 b2, quint8 b3)
{
    return frameOf({0x08, b1, b2, b3, 0x00});
}
QByteArray CmdLearnSensor(quint8 b1, quint8 b2, quint8 b3, quint8 t)
{
    return frameOf({0x07, b1, b2, b3, t, 0x00});
}

double HexValue(QByteArrayView text)
{
    QByteArray prefixed("&H");
    prefixed.append(text);
    return Val(prefixed);
}

quint8 HexByte(QByteArrayView text)
{
    // Two hexadecimal digits reach at most 255, which keeps the cast in range: "A5F" is cut to
    // "A5" and gives 165.
    const double v = HexValue(text.first(qMin<qsizetype>(text.size(), 2)));
    return static_cast<quint8>(v);
}

} // namespace tavik
