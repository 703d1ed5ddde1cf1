#include "SensorTypes.h"

namespace tavik {

namespace {
// One table for the type box and the type codes, in the box's order.
const struct
{
    const char *text;
    const char *code;
    bool listed; // offered by the type box
} SensorTypes[] = {
    {"PIR", "12", true},   {"DUAL", "12", true},      {"DWS", "10", true},      {"SHOCK", "18", true},
    {"PANIC", "10", true}, {"UNIVERSAL", "10", true}, {"REPEATER", "0A", true}, {"SMOKE", "18", false},
};
} // namespace

QByteArray SensorTypeCode(const QString &typeText)
{
    for (const auto &t : SensorTypes) {
        if (typeText == QLatin1String(t.text))
            return QByteArray(t.code);
    }
    return {};
}

QString SensorTypeText(const QString &typed)
{
    for (const auto &t : SensorTypes) {
        if (typed.compare(QLatin1String(t.text), Qt::CaseInsensitive) == 0)
            return QLatin1String(t.text);
    }
    return QString();
}

QStringList SensorTypeTexts()
{
    QStringList texts;
    for (const auto &t : SensorTypes)
        texts << QLatin1String(t.text);
    return texts;
}

QStringList ListedSensorTypes()
{
    QStringList texts;
    for (const auto &t : SensorTypes) {
        if (t.listed)
            texts << QLatin1String(t.text);
    }
    return texts;
}

QString SensorTypeName(QByteArrayView code)
{
    // Key fobs are told apart by their code alone (their buttons are decoded so).
    if (code == QByteArrayView("01"))
        return QStringLiteral("Key fob");
    QStringList names;
    for (const auto &t : SensorTypes) {
        if (code.compare(QByteArrayView(t.code), Qt::CaseInsensitive) == 0)
            names << QLatin1String(t.text);
    }
    return names.join(QLatin1Char('/'));
}

} // namespace tavik
