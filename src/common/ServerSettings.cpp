/*
 * Checks a server's settings and turns them, and their TLS mode, into text. TlsModeFromName
 * compares against TlsModeName, so the spelling of each mode stands in one place and both
 * directions agree.
 */
#include "common/ServerSettings.h"

namespace tavik {

QString TlsModeName(ServerSettings::Tls tls)
{
    switch (tls) {
    case ServerSettings::Disable: return QStringLiteral("disable");
    case ServerSettings::Require: return QStringLiteral("require");
    // Leaves the switch for the return below, so a value outside the enumeration is also named as
    // the strictest mode.
    case ServerSettings::VerifyFull: break;
    }
    return QStringLiteral("verify-full");
}

std::optional<ServerSettings::Tls> TlsModeFromName(const QString &name)
{
    // A new mode must join this list as well, or its name is not recognised. " Require " matches;
    // "prefer" gives nothing.
    for (ServerSettings::Tls tls : {ServerSettings::Disable, ServerSettings::Require, ServerSettings::VerifyFull}) {
        if (name.trimmed().compare(TlsModeName(tls), Qt::CaseInsensitive) == 0)
            return tls;
    }
    return std::nullopt;
}

QString ServerSettingsProblem(const ServerSettings &server)
{
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("host"), server.host},
        {QStringLiteral("database"), server.database},
        {QStringLiteral("user"), server.user},
    };
    // Only the first problem found is reported, in the order host, database, user, then port.
    for (const auto &[name, value] : fields) {
        if (value.trimmed().isEmpty())
            return QStringLiteral("The server's %1 is missing.").arg(name);
        if (value.size() > 255)
            return QStringLiteral("The server's %1 is longer than 255 characters.").arg(name);
        for (const QChar c : value) {
            if (c.category() == QChar::Other_Control)
                return QStringLiteral("The server's %1 holds a control character.").arg(name);
        }
    }
    if (server.port < 1 || server.port > 65535)
        return QStringLiteral("The server's port must be from 1 to 65535.");
    return {};
}

// Nothing is checked here: an empty host gives "user@:5432/db".
QString ServerText(const ServerSettings &server)
{
    return QStringLiteral("%1@%2:%3/%4").arg(server.user, server.host).arg(server.port).arg(server.database);
}

} // namespace tavik
