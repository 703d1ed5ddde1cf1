#pragma once

#include "ui_frmAbout.h"

#include <QDialog>

namespace tavik {

class Messenger;
class ProgramLauncher;
class RegistryReader;

// The about box: title, version, the two legends, the DIP switch setting and
// a way to the system information viewer.
class frmAbout : public QDialog, public Ui::frmAbout
{
    Q_OBJECT

public:
    frmAbout(RegistryReader &registry, ProgramLauncher &launcher, Messenger &messenger, QWidget *parent = nullptr);

    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    RegistryReader &m_registry;
    ProgramLauncher &m_launcher;
    Messenger &m_messenger;
};

} // namespace tavik
