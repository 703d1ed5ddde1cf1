#pragma once

#include <QDialog>

#include <memory>

class QLabel;

namespace Ui {
class frmAbout;
}

namespace tavik {

class Messenger;
class ProgramLauncher;
class RegistryReader;

// The about box: title, version, the two legends, the DIP switch setting and
// a way to the system information viewer.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    frmAbout(RegistryReader &registry, ProgramLauncher &launcher, Messenger &messenger, QWidget *parent = nullptr);
    ~frmAbout() override;

    // Shows where app.ini, the traffic log and the sensor list are kept.
    void setFilesFolder(const QString &folder);

private:
    void cmdOK_Click();
    void cmdSysInfo_Click();

    std::unique_ptr<Ui::frmAbout> ui;
    RegistryReader &m_registry;
    ProgramLauncher &m_launcher;
    Messenger &m_messenger;
    QLabel *m_files = nullptr;
};

} // namespace tavik
