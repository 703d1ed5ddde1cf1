#pragma once

// What the main window needs from outside: its folder, the platform pieces,
// the clocks and timings. Tests hand in their own.

#include "files/Settings.h"
#include "serial/PortList.h"
#include "serial/PortWatcher.h"
#include "serial/ReconnectWatch.h"
#include "shell/SettingsDialog.h"
#include "visits/Visit.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace tavik {

enum class VisitDialogPurpose { NewVisit, Details, AtConnect, KeepReplay };

class Messenger;
class ProgramLauncher;
class RegistryReader;

// What the window needs from outside; tests hand in their own.
struct ShellEnvironment
{
    QString folder; // app.ini, the log and the sensor list live here
    Messenger *messenger = nullptr;
    RegistryReader *registry = nullptr;
    ProgramLauncher *launcher = nullptr;
    std::function<QList<PortEntry>()> listPorts;        // default: the ports of this machine
    std::function<bool(const QString &)> deviceExists;  // a device the system does not list; default: the file is there
    std::function<void()> quit;                         // ends the tool; default: leave the event loop
    std::function<QString(QWidget *)> chooseReplayFile; // the log to replay; default: a file dialog
    // An export's file (caption, suggested name, filter); default: a file dialog.
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)> chooseSaveFile;
    // Sets a printer up for a report; false when cancelled; default: the print dialog.
    std::function<bool(QPrinter &, QWidget *)> choosePrinter;
    // "Settings...": the values chosen, or nothing when cancelled; default: the settings dialog.
    std::function<std::optional<SettingsChoice>(QWidget *, const SettingsChoice &, const QList<PortEntry> &,
                                                const SettingsFileCheck &)>
        editSettings;
    // The password of the company's archive server (the prompt names the
    // server); nothing when cancelled. Default: a password box.
    std::function<std::optional<QString>(QWidget *, const QString &prompt)> askPassword;
    int serverTimeoutSeconds = 10; // how long a connection to the archive server may take
    // The details of a visit (new, edited, or asked at Connect); nothing when
    // cancelled or skipped; default: the visit dialog.
    std::function<std::optional<VisitDetails>(QWidget *, VisitDialogPurpose, const VisitDetails &, const QStringList &)>
        editVisit;
    // The speech engine of the walk test's announcements; empty: the
    // platform's default. One that cannot speak: the beeps.
    QString speechEngine;
    int connectPauseMs = 5000;  // the repeater's settling time after the port opens
    int unloadWaitSeconds = 10; // how long a close waits for unsent output
    int receiveBatchMs = 250;   // how long a burst on the line is gathered before it is read
    int listUpdateMs = 250;     // the traffic and event lists show new lines at most this often,
                                // four times this while more than a page a second comes
    int refreshIntervalMs = 1500;
    int archiveSaveMs = 60000; // a live visit goes into the site archive this often
    int lampIntervalMs = 500;
    int deviceListWindowMs = 2000;
    int portPollMs = PortWatcher::DefaultPollMs;             // the port box follows adapters coming and going
    int reconnectPollMs = ReconnectWatch::DefaultPollMs;     // looking for a lost adapter
    int reconnectGiveUpMs = ReconnectWatch::DefaultGiveUpMs; // and for how long
    QLocale locale;
    std::function<QDateTime()> now; // the clock of backups and replies; default: the system's
};

// The environment with every hook left empty set to the real one: the
// machine's ports and devices, the event loop's exit, file dialogs, the clock.
ShellEnvironment WithDefaults(ShellEnvironment env);

// Names, version and icon of the application. No display name is set: the
// platform would append it to every window title.
void ConfigureApplication();

} // namespace tavik
