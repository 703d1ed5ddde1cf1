#pragma once

// The sensor types a device can be learned in as, with their type codes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tavik {

// Type code of a sensor type text; empty for a text not in the table.
QByteArray SensorTypeCode(const QString &typeText);
// The type's own spelling for a typed text in any case; empty when no type has it.
QString SensorTypeText(const QString &typed);
// Every known type; the listed ones are what the type box offers (SMOKE is
// reached only by typing it).
QStringList SensorTypeTexts();
QStringList ListedSensorTypes();
// What a received type code stands for: the types that share it ("PIR/DUAL"),
// "Key fob" for 01; empty for a code no type has.
QString SensorTypeName(QByteArrayView code);
// The short text of a received type code for a narrow column ("PIR +1",
// "Key fob", "unknown (09)") and its long form for a tooltip ("PIR or DUAL
// (type code 12)").
QString SensorTypeShortText(QByteArrayView code);
QString SensorTypeLongText(QByteArrayView code);
// The buttons a key fob's status digits 2 and 3 stand for ("B Arm"), or null.
const char *KeyFobButtonsText(QByteArrayView code);
// The type codes the simulated repeater gives the kinds no learn-in type names.
inline constexpr char TemperatureTypeCode[] = "1E";

} // namespace tavik
