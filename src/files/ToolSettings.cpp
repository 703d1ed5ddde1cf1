#include "files/ToolSettings.h"

#include "common/FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace tavik {

namespace {

const QString ReconnectKey = QStringLiteral("Connection/ReconnectAutomatically");
const QString PortGroup = QStringLiteral("LastPort");

} // namespace

ToolSettings::ToolSettings(const QString &path)
    : m_path(path)
{
    // QSettings reads whatever is at the path: a pipe would block it, a device
    // never end. Only a small regular file (or none yet) is handed to it.
    const QFileInfo info(path);
    // Written through, a link would replace whatever file it points to.
    if (isSymbolicLink(path)) {
        m_error = QStringLiteral("%1 is a symbolic link, not the tool's own file: its choices are not remembered, "
                                 "and nothing is written through it.")
                      .arg(QDir::toNativeSeparators(path));
        return;
    }
    if (!isRegularOrMissing(path)) {
        m_error = QStringLiteral("%1 is not a regular file (a pipe, a device or a folder is in its place): the "
                                 "tool's choices are not remembered.")
                      .arg(QDir::toNativeSeparators(path));
        return;
    }
    if (info.exists() && info.size() > MaxBytes) {
        m_error = QStringLiteral("%1 is larger than %2 KB and is not the tool's: its choices are not remembered.")
                      .arg(QDir::toNativeSeparators(path))
                      .arg(MaxBytes / 1024);
        return;
    }
    m_usable = true;
    QSettings file(path, QSettings::IniFormat);
    m_reconnect = file.value(ReconnectKey, false).toBool();
    file.beginGroup(PortGroup);
    bool ok = false;
    const int number = file.value(QStringLiteral("Number")).toInt(&ok);
    const QString device = file.value(QStringLiteral("Device")).toString();
    if (ok && number >= 1 && number <= 16 && !device.isEmpty()) {
        StoredPort port{number, {device, file.value(QStringLiteral("SerialNumber")).toString(), 0, 0}};
        const uint vendor = file.value(QStringLiteral("VendorId")).toUInt(&ok);
        port.identity.vendorId = ok && vendor <= 0xFFFF ? quint16(vendor) : 0;
        const uint product = file.value(QStringLiteral("ProductId")).toUInt(&ok);
        port.identity.productId = ok && product <= 0xFFFF ? quint16(product) : 0;
        m_lastPort = port;
    }
    file.endGroup();
    m_exportFolder = file.value(QStringLiteral("Exports/Folder")).toString();
    file.beginGroup(QStringLiteral("Visits"));
    for (int i = 1; i <= MaxUsedSites; ++i) {
        const QString site = file.value(QStringLiteral("Site%1").arg(i)).toString().simplified();
        if (!site.isEmpty() && !m_usedSites.contains(site))
            m_usedSites << site;
    }
    file.endGroup();
    // A server named in part, or with a TLS mode not known, is not used.
    file.beginGroup(QStringLiteral("ArchiveServer"));
    const std::optional<ServerSettings::Tls> tls = TlsModeFromName(file.value(QStringLiteral("Tls")).toString());
    ServerSettings server{file.value(QStringLiteral("Host")).toString(),
                          file.value(QStringLiteral("Port"), 5432).toInt(),
                          file.value(QStringLiteral("Database")).toString(),
                          file.value(QStringLiteral("User")).toString(), tls.value_or(ServerSettings::Require)};
    if (tls && ServerSettingsProblem(server).isEmpty())
        m_archiveServer = server;
    file.endGroup();
    // Each value out of its range or not a number keeps its default.
    file.beginGroup(QStringLiteral("WalkTest"));
    const QString voice = file.value(QStringLiteral("Voice")).toString().simplified();
    if (voice.size() <= SpeechChoice::MaxVoiceChars)
        m_speech.voice = voice;
    const int volume = file.value(QStringLiteral("Volume")).toInt(&ok);
    if (ok && volume >= 0 && volume <= 100)
        m_speech.volume = volume;
    const int rate = file.value(QStringLiteral("Rate")).toInt(&ok);
    if (ok && rate >= -10 && rate <= 10)
        m_speech.rate = rate;
    // Silent only when plainly asked: a voice not heard on a walk costs more than one heard.
    const QString mute = file.value(QStringLiteral("Mute")).toString().trimmed();
    m_speech.muted = mute.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || mute == QStringLiteral("1");
    file.endGroup();
}

ToolSettings::~ToolSettings() = default;

bool ToolSettings::setArchiveServer(const std::optional<ServerSettings> &server)
{
    if (server == m_archiveServer)
        return true;
    m_archiveServer = server;
    return m_usable && save();
}

bool ToolSettings::setSpeech(const SpeechChoice &speech)
{
    SpeechChoice kept = speech;
    kept.voice = speech.voice.simplified().left(SpeechChoice::MaxVoiceChars);
    kept.volume = std::clamp(speech.volume, 0, 100);
    kept.rate = std::clamp(speech.rate, -10, 10);
    if (kept == m_speech)
        return true;
    m_speech = kept;
    return m_usable && save();
}

bool ToolSettings::setReconnectAutomatically(bool on)
{
    m_reconnect = on;
    return m_usable && save();
}

bool ToolSettings::setLastPort(const StoredPort &port)
{
    m_lastPort = port;
    return m_usable && save();
}

bool ToolSettings::setExportFolder(const QString &folder)
{
    if (folder == m_exportFolder)
        return true;
    m_exportFolder = folder;
    return m_usable && save();
}

bool ToolSettings::addUsedSite(const QString &site)
{
    // Kept for completion only: a long name is kept by its beginning, so the
    // file stays small.
    const QString name = site.simplified().left(MaxSiteChars);
    if (name.isEmpty() || (!m_usedSites.isEmpty() && m_usedSites.first() == name))
        return true;
    m_usedSites.removeAll(name);
    m_usedSites.prepend(name);
    while (m_usedSites.size() > MaxUsedSites)
        m_usedSites.removeLast();
    return m_usable && save();
}

namespace {
// A value as the INI reader takes it back: quoted, with quotes and
// backslashes escaped; control characters have no place in it.
QString iniText(const QString &value)
{
    QString text;
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        text += c.category() == QChar::Other_Control ? QLatin1Char('?') : c;
    }
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

bool ToolSettings::save()
{
    // Written whole, aside and renamed into place, with every step checked:
    // a full disk or a refused write is said, and the old file stays.
    QString text = QStringLiteral("[Connection]\nReconnectAutomatically=%1\n")
                       .arg(m_reconnect ? QStringLiteral("true") : QStringLiteral("false"));
    if (m_lastPort) {
        const PortIdentity &id = m_lastPort->identity;
        text += QStringLiteral("\n[LastPort]\nNumber=%1\nDevice=%2\nSerialNumber=%3\nVendorId=%4\nProductId=%5\n")
                    .arg(m_lastPort->number)
                    .arg(iniText(id.device), iniText(id.serialNumber))
                    .arg(id.vendorId)
                    .arg(id.productId);
    }
    if (!m_exportFolder.isEmpty())
        text += QStringLiteral("\n[Exports]\nFolder=%1\n").arg(iniText(m_exportFolder));
    if (!m_usedSites.isEmpty()) {
        text += QStringLiteral("\n[Visits]\n");
        for (int i = 0; i < m_usedSites.size(); ++i)
            text += QStringLiteral("Site%1=%2\n").arg(i + 1).arg(iniText(m_usedSites.at(i)));
    }
    if (m_archiveServer) {
        const ServerSettings &server = *m_archiveServer;
        text += QStringLiteral("\n[ArchiveServer]\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\nTls=%5\n")
                    .arg(iniText(server.host))
                    .arg(server.port)
                    .arg(iniText(server.database), iniText(server.user), TlsModeName(server.tls));
    }
    if (m_speech != SpeechChoice{}) {
        text += QStringLiteral("\n[WalkTest]\nVoice=%1\nVolume=%2\nRate=%3\nMute=%4\n")
                    .arg(iniText(m_speech.voice))
                    .arg(m_speech.volume)
                    .arg(m_speech.rate)
                    .arg(m_speech.muted ? QStringLiteral("true") : QStringLiteral("false"));
    }
    QString why;
    if (saveWhole(m_path, text.toUtf8(), &why)) {
        m_error.clear();
        return true;
    }
    m_error =
        QStringLiteral("The tool's choices could not be saved in %1: %2").arg(QDir::toNativeSeparators(m_path), why);
    return false;
}

} // namespace tavik
