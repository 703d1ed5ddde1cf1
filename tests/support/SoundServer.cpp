/*
 * Starts a private PulseAudio server as a child process, records its sink through a second child,
 * and measures how much of a recording is loud. start() comes first: it sets the socket path that
 * startRecording() connects to. stopRecording() then hands back raw samples, which loudSeconds()
 * reads in the format and rate parec was asked for. A failed start leaves its reason in m_error.
 */
#include "support/SoundServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <cstring>

namespace tavik::test {

namespace {
const QString SinkName = QStringLiteral("tavik_walk");
}

SoundServer::SoundServer() = default;

SoundServer::~SoundServer()
{
    // The recorder is a client of the server, so it goes first; each gets five seconds to end by
    // itself before it is killed.
    for (QProcess *p : {&m_recorder, &m_server}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }
}

bool SoundServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("pulseaudio is not installed (scripts/setup.sh installs it)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("runtime"));
    dir.mkpath(QStringLiteral("state"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_socket = dir.filePath(QStringLiteral("native"));

    // Its own home and runtime folders: neither the user's sound server nor
    // their settings are touched. Left behind by a test that was killed, it
    // ends a minute after its last client.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir.filePath(QStringLiteral("state")));
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // -n skips the default start script, so only the null sink and the socket module are loaded;
    // auth-anonymous lets clients in without the cookie.
    m_server.start(program,
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--exit-idle-time=60"), QStringLiteral("--log-target=stderr"),
                    QStringLiteral("--load=module-null-sink sink_name=%1").arg(SinkName),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(m_socket)});
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("pulseaudio did not start: %1").arg(m_server.errorString());
        return false;
    }
    const QDeadlineTimer deadline(15000);
    // A started process may not have opened its socket yet, so the loop waits for the file.
    // waitForReadyRead() doubles as the pause and collects the log that the error text quotes; a
    // server that dies ends the wait before the 15 seconds are up.
    while (!QFile::exists(m_socket)) {
        if (m_server.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_server.waitForReadyRead(100);
            m_error = QStringLiteral("pulseaudio did not open its socket: %1")
                          .arg(QString::fromLocal8Bit(m_server.readAll()));
            return false;
        }
        m_server.waitForReadyRead(50);
    }
    m_server.readAll();
    // Changes the environment of this whole process, and only after the socket exists, so a failed
    // start() leaves it as it was.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_socket));
    // A speech server this process starts is its own, found in this folder,
    // and plays into this sound server (not one of the user's).
    dir.mkpath(QStringLiteral("client"));
    QFile::setPermissions(dir.filePath(QStringLiteral("client")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("client"))));
    return true;
}

bool SoundServer::startRecording()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("parec"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("parec is not installed (pulseaudio-utils; scripts/setup.sh installs it)");
        return false;
    }
    m_recorder.start(program, {QStringLiteral("--server=unix:%1").arg(m_socket),
                               QStringLiteral("--device=%1.monitor").arg(SinkName), QStringLiteral("--raw"),
                               QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(Rate),
                               QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    if (!m_recorder.waitForStarted(10000)) {
        m_error = QStringLiteral("parec did not start: %1").arg(m_recorder.errorString());
        return false;
    }
    // Recording once the first samples (the sink's silence) come.
    if (!m_recorder.waitForReadyRead(10000)) {
        m_error =
            QStringLiteral("parec records nothing: %1").arg(QString::fromLocal8Bit(m_recorder.readAllStandardError()));
        return false;
    }
    // Drops the samples that proved parec is running, so they do not count in the recording.
    m_recorder.readAllStandardOutput();
    return true;
}

QByteArray SoundServer::stopRecording()
{
    // Gives a block still on its way up to 200 ms to arrive; what parec writes while ending is
    // read once it has finished, as QProcess keeps that output.
    m_recorder.waitForReadyRead(200);
    QByteArray samples = m_recorder.readAllStandardOutput();
    m_recorder.terminate();
    m_recorder.waitForFinished(5000);
    samples += m_recorder.readAllStandardOutput();
    return samples;
}

double SoundServer::loudSeconds(const QByteArray &samples, int threshold)
{
    qint64 loud = 0;
    // The i + 1 keeps a lone last byte from being read as a sample.
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
        qint16 v = 0;
        std::memcpy(&v, samples.constData() + i, 2);
        // Widened to int because 32768, the size of the lowest sample, does not fit in 16 signed
        // bits.
        if (std::abs(int(v)) > threshold)
            ++loud;
    }
    // Counts samples, not stretches: 8000 loud ones give 0.5 s at 16000 a second. A tone's samples
    // near zero are left out, so it can measure shorter than it lasted.
    return double(loud) / Rate;
}

} // namespace tavik::test
