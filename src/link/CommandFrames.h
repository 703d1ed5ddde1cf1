#pragma once

// Command frames sent to the repeater: C0 11 2A, LEN, payload, FF FF.
// No checksum and no escaping: payload bytes go out as they are.

#include <QByteArray>
#include <QByteArrayView>

namespace tavik {

QByteArray BuildFrame(QByteArrayView payload);

// The eight frames built once at start-up and kept for the whole run.
struct PresetFrames
{
    QByteArray CmdEmpty;
    QByteArray CmdSnifferOn;
    QByteArray CmdSnifferOff;
    QByteArray CmdLearnOn;
    QByteArray CmdLearnOff;
    QByteArray CmdSurveyOn;
    QByteArray CmdSurveyOff;
    QByteArray CmdReadDevices;
};

void BuildPresetFrames(PresetFrames &frames);

QByteArray CmdLearnInPacket();
QByteArray CmdRequestRepeaterId();
QByteArray CmdSetRepeaterId(quint8 id);
QByteArray CmdAttenuation(quint8 v);
QByteArray CmdDeleteDevice(quint8 b1, quint8 b2, quint8 b3);
QByteArray CmdLearnSensor(quint8 b1, quint8 b2, quint8 b3, quint8 t);

// The leading hexadecimal digits of text as a number, 0 when there are none
// (the number rule applied to "&H" followed by the text). Callers that need a
// byte check the range themselves.
double HexValue(QByteArrayView text);
// One or two characters always fit in a byte; longer texts are cut to it.
quint8 HexByte(QByteArrayView text);

} // namespace tavik
