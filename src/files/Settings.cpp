/*
 * Reads, checks and writes a settings file of three quoted values. CheckSettingsFile judges the
 * file, and its result must be handed to SaveChosenSettings for the same path, which writes only
 * if that result says rewritable and does not check the content again. SettingsFileText alone
 * forms the text to write; the check calls it too, so a file is accepted only when its values can
 * be written back.
 */
#include "files/Settings.h"

#include "common/FileAccess.h"
#include "common/ValueReader.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace tavik {

namespace {
constexpr qint64 MaxSettingsBytes = 64 * 1024;
}

bool ReadSettings(const QString &path, AppSettings &settings)
{
    // Three short values: the head of the file holds them. A pipe or a device
    // in the file's place is not waited on.
    FileRead file = readRegularFile(path, MaxSettingsBytes);
    if (!file.ok())
        return false;
    // The buffer reads file.data in place, so file must outlive it and stay unchanged meanwhile.
    QBuffer buffer(&file.data);
    buffer.open(QIODevice::ReadOnly);
    ValueReader reader(buffer, 1024);
    for (QString *setting : {&settings.ComPort, &settings.LogSetting, &settings.ExtendedSetting}) {
        const auto value = reader.next();
        if (!value)
            return false;
        *setting = QString::fromLatin1(*value);
    }
    return true;
}

SettingsFileCheck CheckSettingsFile(const QString &path)
{
    SettingsFileCheck check;
    const QFileInfo info(path);
    // exists follows links and is false when the target is gone; without isSymLink such a link
    // would pass as no file and be marked rewritable.
    check.exists = info.exists() || info.isSymLink();
    if (!check.exists) {
        check.rewritable = true;
        return check;
    }
    // Each refusal returns a copy of check with rewritable still false and whatever was filled in
    // so far.
    auto leftAlone = [&](const QString &why) {
        check.problem = QStringLiteral("%1 is not written: %2.").arg(info.fileName(), why);
        return check;
    };
    if (isSymbolicLink(path))
        return leftAlone(QStringLiteral("it is a link to another file"));
    FileRead file = readRegularFile(path, MaxSettingsBytes);
    if (!file.ok())
        return leftAlone(QStringLiteral("it is not a file the tool can read (%1)").arg(file.error));
    // Refused before parsing, since the part cut off could hold further values.
    if (file.truncated)
        return leftAlone(QStringLiteral("it is larger than a settings file"));
    QBuffer buffer(&file.data);
    buffer.open(QIODevice::ReadOnly);
    ValueReader reader(buffer, 1024);
    QStringList values;
    for (int i = 0; i < 3; ++i) {
        const auto value = reader.next();
        if (!value)
            return leftAlone(QStringLiteral("it holds fewer than its three values"));
        values << fromCp1252(*value);
    }
    // Set before the remaining tests, so a file refused by them still reports its values.
    check.values = {values[0], values[1], values[2]};
    if (!reader.atEnd())
        return leftAlone(QStringLiteral("it holds more than the port, the log switch and the extended switch"));
    if (values[1] != QLatin1String("Y") && values[1] != QLatin1String("N"))
        return leftAlone(QStringLiteral("its log switch is \"%1\", not Y or N").arg(values[1]));
    if (values[2] != QLatin1String("ON") && values[2] != QLatin1String("OFF"))
        return leftAlone(QStringLiteral("its extended switch is \"%1\", not ON or OFF").arg(values[2]));
    if (!SettingsFileText(check.values))
        return leftAlone(QStringLiteral("its port cannot be written back as it is"));
    check.rewritable = true;
    return check;
}

std::optional<QByteArray> SettingsFileText(const AppSettings &settings)
{
    QByteArray text;
    for (const QString *value : {&settings.ComPort, &settings.LogSetting, &settings.ExtendedSetting}) {
        if (value->contains(QLatin1Char('"')) || value->contains(QLatin1Char('\r')) ||
            value->contains(QLatin1Char('\n')))
            return std::nullopt;
        const std::optional<QByteArray> bytes = toCp1252(*value);
        if (!bytes)
            return std::nullopt;
        // The quotes make text non-empty after the first value even if that value is empty, so no
        // comma is lost: 3, Y and OFF give "3","Y","OFF".
        if (!text.isEmpty())
            text += ',';
        text += '"' + *bytes + '"';
    }
    return text + "\r\n";
}

bool WriteSettings(const QString &path, const AppSettings &settings, QString *error)
{
    // The text is formed first, so a value that cannot be written leaves the file untouched.
    const std::optional<QByteArray> text = SettingsFileText(settings);
    if (!text) {
        if (error)
            *error = QStringLiteral("a value holds a character the settings file cannot hold");
        return false;
    }
    return saveWhole(path, *text, error);
}

SettingsSave SaveChosenSettings(const QString &path, const SettingsFileCheck &file, const AppSettings &chosen)
{
    SettingsSave save;
    // No warning is set here: nothing was tried and nothing failed, and the text carries the
    // reason found by the check.
    if (!file.rewritable) {
        save.text = QStringLiteral("Settings changed for this run only. %1").arg(file.problem);
        return save;
    }
    QString error;
    if (!WriteSettings(path, chosen, &error)) {
        save.warning = true;
        save.text = QStringLiteral("The settings could not be saved to \"%1\": %2. They hold for this run only.")
                        .arg(QDir::toNativeSeparators(path), error);
        return save;
    }
    save.saved = true;
    save.text = QStringLiteral("Settings saved to %1").arg(QDir::toNativeSeparators(path));
    return save;
}

} // namespace tavik
