// tavik-diag: service tool for the radio repeater of a wireless alarm-sensor installation.

#include "CommandLine.h"
#include "DataFolder.h"
#include "Messenger.h"
#include "ModSniffer.h"
#include "SysInfo.h"
#include "frmMain.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tavik::ConfigureApplication();

    const tavik::CommandLine cli = tavik::ParseCommandLine(QApplication::arguments());
    if (cli.exitCode) {
        std::fputs(qPrintable(cli.output), *cli.exitCode == 0 ? stdout : stderr);
        return *cli.exitCode;
    }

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
    return QApplication::exec();
}
