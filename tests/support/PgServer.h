#pragma once

// A throwaway PostgreSQL server for the tests: initdb and pg_ctl from the
// machine's PostgreSQL, run as an unprivileged user (nobody, when the tests
// run as root), listening on 127.0.0.1 on a free port, its folder removed
// at the end.

#include <QString>
#include <QTemporaryDir>

namespace tavik::test {

class PgServer
{
public:
    PgServer();
    ~PgServer();

    // Creates the cluster (user "tavik", trusted on the loopback; a role
    // "keeper", once created, signs in with its password) and starts it.
    bool start();
    bool stop();
    bool running() const { return m_running; }
    int port() const { return m_port; }
    QString error() const { return m_error; }
    // Creates a database; also for a password user: CREATE ROLE ... PASSWORD.
    bool sql(const QString &statement, const QString &database = QStringLiteral("postgres"));

private:
    bool run(const QString &program, const QStringList &arguments, int timeoutMs = 60000);
    bool initialise();

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data;
    int m_port = 0;
    bool m_initialised = false;
    bool m_running = false;
    QString m_error;
};

} // namespace tavik::test
