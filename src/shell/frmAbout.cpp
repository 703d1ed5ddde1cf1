/*
 * Fills the about box and wires its buttons: the constructor sets title, version, legend colours
 * and pictures on the form, and setFilesFolder can then add a line naming the data folder. The
 * registry reader, launcher and messenger are held by reference and used when the system
 * information button is clicked, so they must outlive the dialog.
 */
#include "shell/frmAbout.h"

#include "ui_frmAbout.h"

#include "common/Basic.h"
#include "common/Version.h"
#include "controls/Colours.h"
#include "controls/Messenger.h"
#include "presentation/StatusDecoder.h"
#include "shell/Pictures.h"
#include "shell/SysInfo.h"
#include "view/ZoneDashboard.h"

#include <QDir>
#include <QLabel>

namespace tavik {

frmAbout::frmAbout(RegistryReader &registry, ProgramLauncher &launcher, Messenger &messenger, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::frmAbout>())
    , m_registry(registry)
    , m_launcher(launcher)
    , m_messenger(messenger)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setWindowIcon(QIcon(DrawLogo(QSize(32, 32))));

    setWindowTitle(QStringLiteral("About ") + AppTitle);
    ui->lblVersion->setText(
        QStringLiteral("Version %1.%2.%3").arg(AppVersion::Major).arg(AppVersion::Minor).arg(AppVersion::Revision));
    ui->lblTitle->setText(AppTitle);
    ui->lblDescription->setText(StatusLegendLines());
    setBackgroundColour(ui->Label12, classColour(ColourClass::Ideal));
    setBackgroundColour(ui->Label13, classColour(ColourClass::Good));
    setBackgroundColour(ui->Label14, classColour(ColourClass::Bad));
    ui->Image2->setPixmap(DrawLogo(QSize(89, 111)));
    ui->Image1->setPixmap(DrawDipSwitch(QSize(238, 200)));

    ui->cmdOK->setDefault(true);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(ui->cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

frmAbout::~frmAbout() = default;

void frmAbout::setFilesFolder(const QString &folder)
{
    // Below the drawn layout, which stays as it is.
    if (!m_files) {
        m_files = new QLabel(this);
        m_files->setObjectName(QStringLiteral("lblFiles"));
        m_files->setWordWrap(true);
        m_files->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The label starts at the height the dialog has before it grows, so this comes before the
        // resize: a dialog 300 high gets its label from 300 to 344 and becomes 348 high, with 4
        // left below. A second call only replaces the text, so the dialog grows once.
        m_files->setGeometry(16, height(), width() - 32, 44);
        setFixedSize(width(), height() + 48);
    }
    const QString text =
        QStringLiteral("Files (app.ini, RepeaterLog.txt, Sensorlist.app): %1").arg(QDir::toNativeSeparators(folder));
    m_files->setText(text);
    m_files->setAccessibleName(text);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    // A successful start shows nothing here; the user is told only when StartSysInfo reports
    // failure.
    if (!StartSysInfo(m_registry, m_launcher))
        m_messenger.ask(this, QMessageBox::NoIcon, SysInfoUnavailable, QMessageBox::Ok);
}

} // namespace tavik
