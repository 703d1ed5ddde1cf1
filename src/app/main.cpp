// tavik-diag: service tool for the radio repeater of a wireless alarm-sensor installation.

#include "CommandLine.h"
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

    tavik::ShellEnvironment env;
    env.folder = QApplication::applicationDirPath();
    env.messenger = &messenger;
    env.registry = &registry;
    env.launcher = &launcher;

    tavik::frmMain window(state, env);
    window.show();
    if (cli.replay)
        window.startReplay(*cli.replay, cli.speed);
    return QApplication::exec();
}
