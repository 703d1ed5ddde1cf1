#pragma once

// A company's PostgreSQL server for the site archive. The password is not
// part of it: libpq's own password file (PGPASSFILE or ~/.pgpass) holds it,
// or it is asked once per run; the tool stores none.

#include <QString>

#include <optional>

namespace tavik {

struct ServerSettings
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    enum Tls { Disable, Require, VerifyFull };
    Tls tls = Require;
    bool operator==(const ServerSettings &) const = default;
};

// libpq's names of the TLS modes: "disable", "require", "verify-full".
QString TlsModeName(ServerSettings::Tls tls);
std::optional<ServerSettings::Tls> TlsModeFromName(const QString &name);

// Why the settings cannot name a server; empty when they can. A host, a
// database and a user are needed; none holds a control character.
QString ServerSettingsProblem(const ServerSettings &server);

// "tavik@archive.example.com:5432/sites"
QString ServerText(const ServerSettings &server);

} // namespace tavik
