/*
 * Runs PostgreSQL's command-line programs one at a time against a cluster in a temporary folder.
 * The first start() builds the cluster through initialise(); a start() after a stop() reuses the
 * same data and port. The PostgreSQL programs go through run(), which turns a failure into false
 * and a text in m_error, so callers just pass the result on. sql() connects by TCP and needs a
 * started server.
 */
#include "support/PgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <unistd.h>

namespace tavik::test {

namespace {

// The newest PostgreSQL the machine has.
QString findBin()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, so 16 comes before 9, where text order would put 9 first; a name that
    // is no whole number, such as 9.6, counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return QString();
}

int freePort()
{
    // Port 0 lets the system pick; the probe closes on return, which frees the number for the
    // server. The result is 0 when listening fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PgServer::PgServer()
    : m_bin(findBin())
{
    m_data = m_dir.filePath(QStringLiteral("data"));
}

PgServer::~PgServer()
{
    if (m_running)
        stop();
    // The folder belongs to the server's user; root removes it all the same.
}

bool PgServer::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = arguments;
    QString exe = m_bin + QLatin1Char('/') + program;
    if (geteuid() == 0) {
        // PostgreSQL refuses to run as root.
        args.prepend(exe);
        // Prepending builds the list backwards: the result is runuser -u nobody -- program
        // arguments, where the -- keeps runuser from taking the program's own options.
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("nobody"));
        args.prepend(QStringLiteral("-u"));
        exe = QStringLiteral("runuser");
    }
    p.start(exe, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(p.readAll()).trimmed());
        if (m_error.endsWith(QLatin1Char(':')))
            m_error += p.errorString();
        return false;
    }
    return true;
}

bool PgServer::initialise()
{
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("PostgreSQL is missing (run setup.sh)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Root made the temporary folder and it is closed to others, so without this nobody could not
    // create the data folder in it.
    if (geteuid() == 0) {
        // The server's user owns its folder.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody"), m_dir.path()});
    }
    m_port = freePort();
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("tavik"), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")}))
        return false;
    // The role "keeper" signs in with its password, as a company's users do.
    QFile hba(QDir(m_data).filePath(QStringLiteral("pg_hba.conf")));
    if (!hba.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("pg_hba.conf: %1").arg(hba.errorString());
        return false;
    }
    // PostgreSQL takes the first rule that matches, so the keeper line must stand before initdb's
    // trust lines; after them its password would go unchecked.
    const QByteArray rules = "host all keeper 127.0.0.1/32 scram-sha-256\n" + hba.readAll();
    hba.close();
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || hba.write(rules) != rules.size()) {
        m_error = QStringLiteral("pg_hba.conf: %1").arg(hba.errorString());
        return false;
    }
    return true;
}

bool PgServer::start()
{
    if (!m_initialised && !(m_initialised = initialise()))
        return false;
    // -w waits until the server is up, so sql() can follow at once; -k puts the Unix socket in the
    // temporary folder, which the server's user can write to.
    m_running =
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-D"), m_data, QStringLiteral("-l"),
             m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
             QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path())});
    return m_running;
}

bool PgServer::stop()
{
    const bool stopped =
        run(QStringLiteral("pg_ctl"), {QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-m"),
                                       QStringLiteral("fast"), QStringLiteral("-D"), m_data});
    // A failed stop leaves m_running as it was, so the destructor tries again.
    m_running = !stopped && m_running;
    return stopped;
}

bool PgServer::sql(const QString &statement, const QString &database)
{
    return run(QStringLiteral("psql"),
               {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-U"), QStringLiteral("tavik"), QStringLiteral("-d"), database, QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), statement});
}

} // namespace tavik::test
