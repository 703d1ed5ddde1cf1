#pragma once

// The simulated repeater as a process of its own, on a pseudo-terminal
// reached by a link in the test's folder; stopped when the test ends. For
// tests whose target defines TAVIK_SIM_PATH.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace tavik::test {

struct Simulator
{
    explicit Simulator(const QString &folder, const QStringList &extra = {})
    {
        link = QDir(folder).filePath(QStringLiteral("repeater-tty"));
        record = QDir(folder).filePath(QStringLiteral("sent.txt"));
        process.setProgram(QStringLiteral(TAVIK_SIM_PATH));
        process.setArguments(QStringList{"--link", link, "--seed", "5", "--speed", "20", "--record", record} + extra);
        process.start();
        started = process.waitForStarted(5000) && process.waitForReadyRead(5000) && QFile::exists(link);
    }
    ~Simulator()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(3000);
        }
    }
    QProcess process;
    QString link;
    QString record;
    bool started = false;
};

} // namespace tavik::test
