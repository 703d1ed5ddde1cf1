#pragma once

// A throwaway PulseAudio server for the tests that listen to the tool: one
// null sink (a sound card that plays into nothing), its socket in a
// temporary folder, nothing of the user's sound setup touched. What the sink
// plays is recorded back from its monitor with parec.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tavik::test {

class SoundServer
{
public:
    SoundServer();
    ~SoundServer();

    // Starts the server and points this process's sound output at it
    // (PULSE_SERVER), and the speech server it starts (XDG_RUNTIME_DIR):
    // call before anything of the process plays or speaks.
    bool start();
    QString error() const { return m_error; }

    // Records what the sink plays, 16 kHz mono, from now until stopRecording().
    bool startRecording();
    QByteArray stopRecording();

    static constexpr int Rate = 16000;
    // Seconds of a recording louder than a whisper (samples of signed 16 bits).
    static double loudSeconds(const QByteArray &samples, int threshold = 1000);

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
    QProcess m_recorder;
    QString m_error;
};

} // namespace tavik::test
