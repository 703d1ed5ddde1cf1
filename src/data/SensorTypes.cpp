/*
 * Translates between sensor type texts, the type codes devices send and the wording shown to the
 * user, all from one table. A text leads to one code, but a code can lead to several texts, which
 * SensorTypeName() joins with slashes. The short and long forms split that name again, so a type
 * text must not contain a slash. Key-fob buttons have a table of their own.
 */
#include "data/SensorTypes.h"

namespace tavik {

namespace {
// One table for the type box and the type codes, in the box's order.
const struct
{
    const char *text;
    // Not unique: PIR and DUAL share 12, so a received code cannot tell them apart.
    const char *code;
    bool listed; // offered by the type box
} SensorTypes[] = {
    {"PIR", "12", true},   {"DUAL", "12", true},      {"DWS", "10", true},      {"SHOCK", "18", true},
    {"PANIC", "10", true}, {"UNIVERSAL", "10", true}, {"REPEATER", "0A", true}, {"SMOKE", "18", false},
};
} // namespace

// The match is case-sensitive, so "pir" gives an empty code; SensorTypeText() turns typed text
// into the spelling needed here.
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
    if (code.compare(QByteArrayView(TemperatureTypeCode), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Temperature");
    QStringList names;
    for (const auto &t : SensorTypes) {
        if (code.compare(QByteArrayView(t.code), Qt::CaseInsensitive) == 0)
            names << QLatin1String(t.text);
    }
    // The names keep the table's order: code 18 gives "SHOCK/SMOKE", and a code without a match
    // gives an empty string, which both callers below test for.
    return names.join(QLatin1Char('/'));
}

QString SensorTypeShortText(QByteArrayView code)
{
    const QString name = SensorTypeName(code);
    if (name.isEmpty())
        return QStringLiteral("unknown (%1)").arg(QString::fromLatin1(code));
    const QStringList kinds = name.split(QLatin1Char('/'));
    // Code 10 has three names, so it becomes "DWS +2".
    return kinds.size() == 1 ? name : QStringLiteral("%1 +%2").arg(kinds.first()).arg(kinds.size() - 1);
}

QString SensorTypeLongText(QByteArrayView code)
{
    const QString name = SensorTypeName(code);
    if (name.isEmpty())
        return QStringLiteral("A type code no sensor type of this tool has (%1)").arg(QString::fromLatin1(code));
    QStringList kinds = name.split(QLatin1Char('/'));
    // The last name is taken off to follow "or": code 10 reads "DWS, PANIC or UNIVERSAL (type code
    // 10)".
    QString text = kinds.takeLast();
    if (!kinds.isEmpty())
        text = kinds.join(QStringLiteral(", ")) + QStringLiteral(" or ") + text;
    return QStringLiteral("%1 (type code %2)").arg(text, QString::fromLatin1(code));
}

// The match is case-sensitive, so "1a" gives null while "1A" gives "B Light". The text is a string
// literal and is not to be freed.
const char *KeyFobButtonsText(QByteArrayView code)
{
    static constexpr struct
    {
        const char *code;
        const char *text;
    } table[] = {
        {"16", "B Arm"},        {"17", "B Disarm"},       {"1A", "B Light"},     {"0F", "B Star"},
        {"13", "B Arm+Disarm"}, {"14", "B Light+Star"},   {"0D", "B Arm+Light"}, {"0A", "B Disarm+Star"},
        {"0B", "B Arm+Star"},   {"0C", "B Disarm+Light"},
    };
    for (const auto &entry : table) {
        if (code == QByteArrayView(entry.code))
            return entry.text;
    }
    return nullptr;
}

} // namespace tavik
