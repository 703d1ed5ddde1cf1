// tavik-diag: service tool for the radio repeater of a wireless alarm-sensor installation.

#include "Messenger.h"
#include "ModSniffer.h"
#include "SysInfo.h"
#include "frmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tavik::ConfigureApplication();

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
    return QApplication::exec();
}
