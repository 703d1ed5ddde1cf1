#pragma once

// The operator workflows behind the buttons of the "Functions" frame and the
// workflow frames: service modes, discovery and learn-in, deleting devices,
// extended functions and the zone table commands. Each click handler takes
// what the window shows (plain inputs), moves the shared state, and returns
// what the window must do: the frames for the repeater in the order it must
// see them, captions, frames to show or hide, list contents and a message.

#include "data/SensorTypes.h"
#include "state/ModSniffer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tavik {

// The frames of a learn-in entry "IIIII-TT" and of a device ID to delete.
QByteArray LearnFrameOf(QByteArrayView entry);
QByteArray DeleteFrameOf(QByteArrayView id);

// A device a delete or a learn-in will send: the list entry, its ID, its zone
// label when the zone table holds it, and its frame. Entries that make the
// same frame are one device, sent once.
struct PlannedDevice
{
    QString entry;
    QString id;
    QString zone;
    QByteArray frame;
};
QList<PlannedDevice> PlanDelete(const QStringList &toDelete, const ZoneTable &zones);
QList<PlannedDevice> PlanLearn(const QStringList &learnIn, const ZoneTable &zones);
// The question before the frames go out: what is sent, each device on a line
// (ID and zone), and where the backup went.
QString DeleteQuestion(const QList<PlannedDevice> &devices, const QString &backupNote);
QString LearnQuestion(const QList<PlannedDevice> &devices, const QString &backupNote);
// The byte a repeater ID text stands for (one or two hexadecimal digits), and
// the question that shows it.
std::optional<quint8> RepeaterIdByte(const QString &text);
QString RepeaterIdQuestion(quint8 id);

// What a second reading of the repeater's list shows against the first.
struct ListDifference
{
    struct Move
    {
        QString id;
        int from = 0, to = 0; // zones, 1-based
    };
    QStringList removed, added, still; // still: in both lists
    QList<Move> moved;                 // still there, in another zone
    QHash<QString, int> zoneOf;        // the zone of each ID read again
    int total = 0;                     // devices in the list read again
};
ListDifference CompareLists(const ZoneTable &before, const ZoneTable &after);
// For the technician: what was removed and added, and which of the targeted
// devices are still there (a delete that did not take) or missing (a learn-in
// that did not).
QString DifferenceText(const ListDifference &d, const QStringList &deleted, const QStringList &learned);

// What a reading of the repeater's list wrote when its window closed: the
// entries of the lines read, and whether "none" closed the list.
struct ListReading
{
    int entriesRead = 0;
    bool whole = false;
};
// Ends a reception of the device list (its window closed): the entries it
// wrote, four a line, and whether the list came whole ("none" closed it).
ListReading EndListReading(DeviceListReception &reception);
// "device list, 25 devices" for the status line's last reply.
QString DeviceListReplyText(const ZoneTable &zones, ListReading reading);

// The list read again after a delete or a learn-in. Entries past the lines
// read are devices the repeater no longer has: cleared when the list came
// whole (left in place they would be offered for deletion again), and
// compared as gone either way.
struct ListCheckOutcome
{
    ZoneTable zones;            // the zone table to keep
    bool panelsCleared = false; // entries were cleared: the panels show the table anew
    QString text;               // for the technician, a change a line
};
ListCheckOutcome CheckListReadAgain(const ZoneTable &before, const ZoneTable &now, ListReading reading,
                                    const QStringList &deleted, const QStringList &learned);

// The repeater's service modes as this tool last set them, for the status
// line: "Sniffer on, survey off, learn off, delete off". stale: the port was
// closed since, so the repeater may be in another state ("as last set by this
// tool" is added while a mode is on). recordsUnasked: sniffer records arrive
// while this tool has not set sniffer mode ("Sniffer not set by this tool;
// records arriving").
QString ModeLineText(const ModSniffer &state, bool stale, bool recordsUnasked = false);

// What the window knows of the link, for the rules below.
struct LinkState
{
    bool ready = false;            // the port is open and the settling pause is over
    bool modesStale = false;       // the port was closed since the modes were last sent
    bool snifferSetByTool = false; // this tool has sent a sniffer frame since it started
    qint64 lastRecordMs = 0;       // when the last sniffer record was stored, 0 before any
    qint64 nowMs = 0;
};
// Sniffer records this recent count as arriving.
constexpr qint64 RecordsArrivingMs = 5000;
// Records arrive while this tool has not set sniffer mode: the mode line says so.
bool RecordsUnasked(const ModSniffer &state, const LinkState &link);
// The tool set sniffer or survey mode with the port open and is not reading
// the device list: it listens however quiet the installation is.
bool ListeningAssured(const ModSniffer &state, const LinkState &link);

// Captions that more than one place sets.
namespace Caption {
inline const QString SnifferMode = QStringLiteral("Sniffer Mode");
inline const QString SnifferActive = QStringLiteral("Sniffer active");
inline const QString SurveyMode = QStringLiteral("Survey Mode");
inline const QString SurveyActive = QStringLiteral("Survey active");
inline const QString LearnMode = QStringLiteral("Learn Mode");
inline const QString LearnActive = QStringLiteral("Learn active");
inline const QString DeleteMode = QStringLiteral("Delete Mode");
inline const QString DeleteActive = QStringLiteral("Delete active");
inline const QString ShowDashboard = QStringLiteral("Show Dashboard");
inline const QString CloseDashboard = QStringLiteral("Close Dashboard");
inline const QString LoadSensorlist = QStringLiteral("Load Sensorlist");
inline const QString UnloadSensorlist = QStringLiteral("Unload Sensorlist");
} // namespace Caption

inline const QString NotConnectedText =
    QStringLiteral("The repeater is not connected. Connect first, then send the command again.");
inline QString SettlingText(int seconds)
{
    return QStringLiteral("The repeater is still settling after Connect: nothing is sent for %1 s. Send the "
                          "command again then.")
        .arg(seconds);
}

// What the window shows that a click reads.
struct WorkflowInputs
{
    bool connected = false;          // the port is open and the settling pause is over
    int settlingSeconds = 0;         // the port is open and settling for so long yet
    bool dashboardShown = false;     // "ZoneOverview"
    QStringList discoveredSelected;  // selected entries of "Discovered"
    QStringList learnIn;             // "Learn-in"
    QStringList learnedSelected;     // selected entries of "Devices learned into Repeater"
    QStringList toDelete;            // "Devices to be deleted"
    QString sensorType;              // the type box's text
    QString repeaterId;              // the repeater-ID box's text
    bool attenuationChecked = false; // "-6dB Switch", already in its new state
};

// A change of one of the window's lists.
struct ListChange
{
    bool clear = false;
    QStringList append;
    bool isEmpty() const { return !clear && append.isEmpty(); }
};

// What a click asks of the window, applied in one go.
struct WorkflowOutcome
{
    enum class Button { Command5, Command8, Command9, Command10, Command11, Command12 };
    enum class Frame { ZoneOverview, Delete, Discover, Extended };
    enum class Panels { Keep, ClearWithZoneIds, ClearWithSensorNumbers };
    struct Message
    {
        bool warning = false;
        QString text;
    };

    QList<QByteArray> frames;                   // to the repeater, in order
    QList<std::pair<Button, QString>> captions; // in order; the last one of a button stands
    QList<std::pair<Frame, bool>> shown;        // in order: shown (true) or hidden
    ListChange discovered;                      // "Discovered"
    ListChange learnIn;                         // "Learn-in"
    ListChange learned;                         // "Devices learned into Repeater"
    ListChange toDelete;                        // "Devices to be deleted"
    std::optional<QString> sensorType;          // the type box's text
    std::optional<bool> attenuationChecked;     // the switch put back
    Panels panels = Panels::Keep;
    ZoneTable panelZones; // the zone IDs the cleared panels are captioned with
    bool startDeviceListTimer = false;
    // The frames switch the repeater's modes: once they went out, the mode
    // line shows this tool's record again, not one left from before a drop.
    bool setsModes = false;
    // "Request Repeater ID Code" went out: the next reply is the ID code.
    bool asksRepeaterId = false;
    std::optional<Message> message; // shown last
};

// What the window shows once the port has closed (Disconnect, or the adapter
// went away): the mode buttons' first captions, the pop-up frames hidden, the
// lists of the repeater's devices emptied. Nothing is sent.
WorkflowOutcome PortClosed();

class Workflows
{
public:
    Workflows(ModSniffer &state, QString folder);

    // Mode controller.
    WorkflowOutcome Command10_Click(const WorkflowInputs &in); // sniffer toggle
    WorkflowOutcome Command9_Click(const WorkflowInputs &in);  // survey toggle
    WorkflowOutcome Command11_Click(const WorkflowInputs &in); // learn toggle
    WorkflowOutcome Command12_Click(const WorkflowInputs &in); // delete toggle
    WorkflowOutcome Command5_Click(const WorkflowInputs &in);  // show or close the dashboard

    // Discovery and learn-in.
    WorkflowOutcome Command6_Click(const WorkflowInputs &in);  // Discover ID
    WorkflowOutcome Command17_Click(const WorkflowInputs &in); // >> to the learn-in list
    WorkflowOutcome Command18_Click(const WorkflowInputs &in); // Learn Sensors
    WorkflowOutcome Command19_Click(const WorkflowInputs &in); // Cancel
    WorkflowOutcome Command7_Click(const WorkflowInputs &in);  // Clear List

    // Deleting devices.
    WorkflowOutcome Command14_Click(const WorkflowInputs &in); // >> to the delete list
    WorkflowOutcome Command15_Click(const WorkflowInputs &in); // OK
    WorkflowOutcome Command16_Click(const WorkflowInputs &in); // Cancel

    // Extended functions.
    WorkflowOutcome btnExtendedMode_Click(const WorkflowInputs &in);
    WorkflowOutcome Command23_Click(const WorkflowInputs &in); // back
    WorkflowOutcome Command21_Click(const WorkflowInputs &in); // learn-in packet
    WorkflowOutcome Command24_Click(const WorkflowInputs &in); // request repeater ID
    WorkflowOutcome Command22_Click(const WorkflowInputs &in); // set repeater ID
    WorkflowOutcome Check1_Click(const WorkflowInputs &in);    // -6dB switch, after its change

    // Zone table commands.
    WorkflowOutcome Command13_Click(const WorkflowInputs &in); // Load Rep.dev.
    WorkflowOutcome Command8_Click(const WorkflowInputs &in);  // Load / Unload Sensorlist
    WorkflowOutcome Command20_Click(const WorkflowInputs &in); // Save Sensorlist

private:
    // The handlers share one outcome, so a toggle run by another adds to it.
    void sniffer(WorkflowOutcome &o);
    void survey(WorkflowOutcome &o);
    void learn(WorkflowOutcome &o);
    void deleteMode(WorkflowOutcome &o);
    void snifferOn(WorkflowOutcome &o);
    void discover(WorkflowOutcome &o);
    void switchOff(WorkflowOutcome &o, qint16 &flag, const QByteArray &offFrame, WorkflowOutcome::Button button,
                   const QString &caption);
    // The commands of the extended panel, which stays open after a
    // disconnect: their frames when connected, else the message.
    void sendConnected(WorkflowOutcome &o, const WorkflowInputs &in, const QByteArray &frame);
    QString sensorListPath() const;

    ModSniffer &m_state;
    QString m_folder;
};

} // namespace tavik
