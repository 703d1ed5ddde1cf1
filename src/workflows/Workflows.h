#pragma once

// The operator workflows behind the buttons of the "Functions" frame and the
// workflow frames: service modes, discovery and learn-in, deleting devices,
// extended functions and the zone table commands. Frames go out through the
// sink in the order the repeater must see them.

#include "ModSniffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

namespace tavik {

class Messenger;
class ZoneDashboard;

// The controls the workflows read and change; all belong to the main window.
struct WorkflowControls
{
    QWidget *window = nullptr; // parent of message boxes
    QPushButton *Command5 = nullptr;
    QPushButton *Command8 = nullptr;
    QPushButton *Command9 = nullptr;
    QPushButton *Command10 = nullptr;
    QPushButton *Command11 = nullptr;
    QPushButton *Command12 = nullptr;
    QGroupBox *frameZoneOverview = nullptr;
    QGroupBox *frameDelete = nullptr;
    QGroupBox *frameDiscover = nullptr;
    QGroupBox *FrameExtendedMode = nullptr;
    QListWidget *List2 = nullptr; // discovered
    QListWidget *List5 = nullptr; // learned into the repeater
    QListWidget *List6 = nullptr; // to be deleted
    QListWidget *List7 = nullptr; // learn-in
    QComboBox *Combo1 = nullptr;  // sensor type
    QComboBox *Combo3 = nullptr;  // repeater ID
    QCheckBox *Check1 = nullptr;  // -6dB switch
    QTimer *Timer5 = nullptr;     // end of device-list reception
    ZoneDashboard *dashboard = nullptr;
};

// Hands one frame to the serial port; false when it could not be queued
// (no port open).
using FrameSink = std::function<bool(const QByteArray &)>;

// Type code of a sensor type text; empty for a text not in the table.
QByteArray SensorTypeCode(const QString &typeText);
// The type's own spelling for a typed text in any case; empty when no type has it.
QString SensorTypeText(const QString &typed);
QStringList SensorTypeTexts();

// The frames of a learn-in entry "IIIII-TT" and of a device ID to delete.
QByteArray LearnFrameOf(QByteArrayView entry);
QByteArray DeleteFrameOf(QByteArrayView id);

inline const QString NotConnectedText =
    QStringLiteral("The repeater is not connected. Connect first, then send the command again.");

class Workflows
{
public:
    Workflows(ModSniffer &state, WorkflowControls controls, FrameSink send, Messenger &messenger, QString folder);

    // Mode controller.
    void Command10_Click(); // sniffer toggle
    void Command9_Click();  // survey toggle
    void Command11_Click(); // learn toggle
    void Command12_Click(); // delete toggle
    void Command5_Click();  // show or close the dashboard

    // Discovery and learn-in.
    void Command6_Click();  // Discover ID
    void Command17_Click(); // >> to the learn-in list
    void Command18_Click(); // Learn Sensors
    void Command19_Click(); // Cancel
    void Command7_Click();  // Clear List

    // Deleting devices.
    void Command14_Click(); // >> to the delete list
    void Command15_Click(); // OK
    void Command16_Click(); // Cancel

    // Extended functions.
    void btnExtendedMode_Click();
    void Command23_Click(); // back
    void Command21_Click(); // learn-in packet
    void Command24_Click(); // request repeater ID
    void Command22_Click(); // set repeater ID
    void Check1_Click();    // -6dB switch

    // Zone table commands.
    void Command13_Click(); // Load Rep.dev.
    void Command8_Click();  // Load / Unload Sensorlist
    void Command20_Click(); // Save Sensorlist

private:
    void send(const QByteArray &frame);
    QString sensorListPath() const;
    // For the commands of the extended panel, which stays open after a
    // disconnect: true when the port can take frames, else the user is told.
    bool connectedOrTell();
    void snifferOn();
    void switchOff(qint16 &flag, const QByteArray &offFrame, QPushButton *button, const QString &caption);

    ModSniffer &m_state;
    WorkflowControls m_ui;
    FrameSink m_send;
    Messenger &m_messenger;
    QString m_folder;
};

} // namespace tavik
