#include "frmAbout.h"

#include "Basic.h"
#include "Colours.h"
#include "Messenger.h"
#include "Pictures.h"
#include "SysInfo.h"

namespace tavik {

frmAbout::frmAbout(RegistryReader &registry, ProgramLauncher &launcher, Messenger &messenger, QWidget *parent)
    : QDialog(parent)
    , m_registry(registry)
    , m_launcher(launcher)
    , m_messenger(messenger)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setWindowIcon(QIcon(DrawLogo(QSize(32, 32))));

    setWindowTitle(QStringLiteral("About ") + AppTitle);
    lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                            .arg(AppVersion::Major)
                            .arg(AppVersion::Minor)
                            .arg(AppVersion::Revision));
    lblTitle->setText(AppTitle);
    lblDescription->setText(QStringLiteral("-OK- = All ok ; -S- = Supervision ; B = Low Battery ;\n"
                                           "A1=Alarm1 ; A2 = Alarm2 ; T = Tamper\n"
                                           "EX:S/O = external input short/open ;\n"
                                           "EX:DR = external input Dual Resistor\n"
                                           "SB = Sensor Button pressed(Smoke)\n"
                                           "T:xx C = Temperatur at Sensor"));
    setBackgroundColour(Label12, Colour::Green);
    setBackgroundColour(Label13, Colour::Orange);
    setBackgroundColour(Label14, Colour::Red);
    Image2->setPixmap(DrawLogo(QSize(89, 111)));
    Image1->setPixmap(DrawDipSwitch(QSize(238, 200)));

    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    if (!StartSysInfo(m_registry, m_launcher))
        m_messenger.ask(this, QMessageBox::NoIcon, SysInfoUnavailable, QMessageBox::Ok);
}

} // namespace tavik
