#include "frmAbout.h"

#include "Basic.h"
#include "Colours.h"
#include "Messenger.h"
#include "Pictures.h"
#include "StatusDecoder.h"
#include "SysInfo.h"
#include "ZoneDashboard.h"
#include "Version.h"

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
    lblDescription->setText(StatusLegendLines());
    setBackgroundColour(Label12, classColour(ColourClass::Ideal));
    setBackgroundColour(Label13, classColour(ColourClass::Good));
    setBackgroundColour(Label14, classColour(ColourClass::Bad));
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
