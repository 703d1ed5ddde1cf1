#pragma once

// "Settings...": the port, the traffic log and the extended functions, the
// three values of app.ini, without editing the file.

#include "files/Settings.h"
#include "serial/PortList.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

namespace tavik {

class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // current: the values in use; ports: what the port box offers; file:
    // whether app.ini may be written again (when not, why not).
    SettingsDialog(const AppSettings &current, const QList<PortEntry> &ports, const SettingsFileCheck &file,
                   QWidget *parent = nullptr);

    AppSettings settings() const;

private:
    QComboBox *m_port;
    QCheckBox *m_log;
    QCheckBox *m_extended;
    QLabel *m_note;
};

} // namespace tavik
