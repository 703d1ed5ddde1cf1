// tavik-diag: service tool for the radio repeater of a wireless alarm-sensor installation.

#include "Messenger.h"
#include "ModSniffer.h"
#include "Pictures.h"
#include "SysInfo.h"
#include "frmMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavik-diag"));
    // No display name: the platform would append it to every window title.
    QApplication::setApplicationVersion(QStringLiteral("1.0.4"));
    QApplication::setWindowIcon(QIcon(tavik::DrawLogo(QSize(64, 64))));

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
