// tavik-diag: service tool for the radio repeater of a wireless alarm-sensor installation.

#include "app/CommandLine.h"
#include "controls/Messenger.h"
#include "files/DataFolder.h"
#include "shell/SysInfo.h"
#include "shell/frmMain.h"
#include "state/ModSniffer.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The command line is read before any window object exists: --help,
    // --version and a wrong option work without a display (over SSH, in a script).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const tavik::CommandLine cli = tavik::ParseCommandLine(arguments);
    if (cli.exitCode) {
        std::fputs(qPrintable(cli.output), *cli.exitCode == 0 ? stdout : stderr);
        return *cli.exitCode;
    }

    QApplication app(argc, argv);
    tavik::ConfigureApplication();

    tavik::ModSniffer state;
    tavik::Messenger messenger;
    tavik::RegistryReader registry;
    tavik::ProgramLauncher launcher;

    // Beside the executable for a portable copy; the user's data folder for an installed one.
    const tavik::DataFolder folder = tavik::ChooseDataFolder();
    tavik::ShellEnvironment env;
    env.folder = folder.path;
    env.messenger = &messenger;
    env.registry = &registry;
    env.launcher = &launcher;

    tavik::frmMain window(state, env);
    window.show();
    if (!folder.error.isEmpty())
        window.showStatus(folder.error);
    if (cli.replay)
        window.startReplay(*cli.replay, cli.speed);
    else if (window.settingsFileMissing())
        // A first start (an installed copy, a copy unpacked on a new machine):
        // the settings are asked for rather than port 1 tried silently.
        QTimer::singleShot(0, &window, &tavik::frmMain::Settings_Click);
    return QApplication::exec();
}
