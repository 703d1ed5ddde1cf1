#pragma once

// The tool's own choices, in a small INI file beside app.ini, so app.ini keeps
// the three values the existing installations' tools read.

#include "common/ServerSettings.h"
#include "serial/PortList.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

inline const QString ToolSettingsFileName = QStringLiteral("tavik-diag.ini");

// The port number last connected to, and the adapter it stood for then.
struct StoredPort
{
    int number = 0;
    PortIdentity identity;
};

// How the walk test speaks: the voice by name (empty: the engine's own), its
// volume and pace, and whether it is muted.
struct SpeechChoice
{
    static constexpr int MaxVoiceChars = 100;
    QString voice;
    int volume = 80; // percent
    int rate = 0;    // -10 (slowest) to 10 (fastest)
    bool muted = false;
    bool operator==(const SpeechChoice &) const = default;
};

class ToolSettings
{
public:
    // Reads the file at path; a file that is not a regular one (a pipe, a
    // device), a symbolic link, or one larger than MaxBytes is left alone:
    // the defaults hold and nothing is written.
    explicit ToolSettings(const QString &path);
    ~ToolSettings();

    static constexpr qint64 MaxBytes = 64 * 1024;

    QString path() const { return m_path; }
    // Why the file is not used, or why the last change was not saved; empty when all is well.
    QString error() const { return m_error; }

    bool reconnectAutomatically() const { return m_reconnect; }
    bool setReconnectAutomatically(bool on);

    std::optional<StoredPort> lastPort() const { return m_lastPort; }
    bool setLastPort(const StoredPort &port);

    // The folder the last export went to.
    QString exportFolder() const { return m_exportFolder; }
    // Where the next export is offered: the last export's folder, else dataFolder.
    QString exportFolderOr(const QString &dataFolder) const
    {
        return m_exportFolder.isEmpty() ? dataFolder : m_exportFolder;
    }
    bool setExportFolder(const QString &folder);

    // The sites of earlier visits, the latest first, offered as a site is typed.
    static constexpr int MaxUsedSites = 50;
    static constexpr int MaxSiteChars = 200;
    QStringList usedSites() const { return m_usedSites; }
    bool addUsedSite(const QString &site);

    // The company's archive server the visits go to; none: the laptop's file alone.
    std::optional<ServerSettings> archiveServer() const { return m_archiveServer; }
    bool setArchiveServer(const std::optional<ServerSettings> &server);

    SpeechChoice speech() const { return m_speech; }
    bool setSpeech(const SpeechChoice &speech);

private:
    bool save();

    QString m_path;
    QString m_error;
    bool m_usable = false;
    bool m_reconnect = false;
    std::optional<StoredPort> m_lastPort;
    QStringList m_usedSites;
    QString m_exportFolder;
    std::optional<ServerSettings> m_archiveServer;
    SpeechChoice m_speech;
};

} // namespace tavik
