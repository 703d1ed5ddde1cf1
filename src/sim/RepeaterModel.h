#pragma once

// A simulated radio repeater: the sensors of an installation, the repeater's
// modes and learned list, the frames it obeys and the lines it sends. Time is
// handed in, so the model runs the same in a test as on a serial line.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <random>

class QIODevice;

namespace tavik::sim {

enum class SensorKind { Pir, Dual, DoorWindow, Shock, Panic, Smoke, Universal, KeyFob, Temperature };

struct SimSensor
{
    QByteArray id; // five hexadecimal digits
    SensorKind kind = SensorKind::Pir;
    int level1 = -60; // dBm on receiver path 1; 0: not heard there
    int level2 = 0;   // dBm on receiver path 2; 0: not heard there
    int noise = 3;    // spread of the level, dBm
    int supervisionMs = 15000;
    bool learned = true; // in the repeater's list at start
    bool lowBattery = false;
    bool neighbour = false; // belongs to another installation
};

QByteArray typeCodeOf(SensorKind kind); // the code a learn frame carries
QByteArray lineTypeOf(SensorKind kind); // the type written in sniffer lines
QString kindName(SensorKind kind);
std::optional<SensorKind> kindFromName(const QString &name);

// The built-in installation: 25 learned sensors of every kind, 3 learnable
// ones nobody has learned yet, and 3 weak devices of a neighbouring site.
QList<SimSensor> defaultInstallation();

// One sensor a line: "ID KIND LEVEL1 LEVEL2 [learned|unlearned|neighbour] [lowbattery]",
// "#" starts a comment. Returns nothing and sets error for a bad file.
std::optional<QList<SimSensor>> readInstallation(QIODevice &file, QString *error);

class RepeaterModel
{
public:
    static constexpr int Zones = 48;
    static constexpr qsizetype MaxPendingInput = 4096;

    RepeaterModel(QList<SimSensor> sensors, quint32 seed);

    // Bytes from the tool, in any chunking. Answers go to takeReplies().
    void receive(QByteArrayView bytes);
    // Lines the repeater answered with since the last call, in order.
    QList<QByteArray> takeReplies();
    // Radio traffic due up to nowMs (monotonic, starts at 0).
    QList<QByteArray> advance(qint64 nowMs);
    // The next radio packet at once, for flood runs.
    QByteArray nextPacketNow();

    // Problems with received frames, for the log.
    QStringList takeDiagnostics();

    // A walk test from nowMs: each learned sensor's alarm in turn, one every
    // intervalMs (a key fob's button, a sensor's own button); every fifth
    // trip weak, every fourth twice, the second sensor's tamper before its
    // alarm, and one alarm of a device nobody learned after the third. The
    // sensors' own alarms are quiet meanwhile.
    void startWalkTest(qint64 nowMs, int intervalMs);
    // The ID of the device nobody learned that trips during a walk test.
    static constexpr const char *WalkTestStranger = "9A003";

    bool snifferOn = true;
    bool surveyOn = false;
    bool learnOn = false;
    bool attenuation = false;
    int repeaterId = 0;
    QByteArray repeaterAddress = "F0A11";

    const QList<QByteArray> &learnedIds() const { return m_learnedIds; }
    const QList<SimSensor> &sensors() const { return m_sensors; }

private:
    struct Live
    {
        qint64 nextSupervision = 0;
        qint64 nextEvent = 0;
        qint64 nextLearn = 0;
        qint64 alarmUntil = 0;
        QByteArray alarmStatus;
        double temperature = 20.0;
        bool tamper = false;
    };

    void handleFrame(QByteArrayView payload);
    // level: every path at about this level instead of the sensor's own.
    void emitPacket(int index, qint64 nowMs, char kind, const QByteArray &status, QList<QByteArray> &out,
                    std::optional<int> level = std::nullopt);
    struct WalkStep
    {
        qint64 atMs = 0;
        int index = -1; // the sensor; -1: the stranger
        QByteArray status;
        std::optional<int> level;
    };
    void walkTest(qint64 nowMs, QList<QByteArray> &out);
    QByteArray statusOf(int index, qint64 nowMs) const;
    int levelOn(int base);
    void deviceList();
    int uniform(int low, int high);

    QList<SimSensor> m_sensors;
    QList<Live> m_live;
    QList<QByteArray> m_learnedIds;
    QList<QByteArray> m_learnedCodes;
    QByteArray m_input;
    QList<QByteArray> m_replies;
    QStringList m_diagnostics;
    std::mt19937 m_rng;
    quint32 m_packet = 0;
    int m_floodNext = 0;
    QList<WalkStep> m_walk; // what the walk test has still to trip, in order
    bool m_walking = false;
};

} // namespace tavik::sim
