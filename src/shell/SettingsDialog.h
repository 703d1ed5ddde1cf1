#pragma once

// "Settings...": the port, the traffic log and the extended functions (the
// three values of app.ini, without editing the file), and the company's
// archive server the visits go to (kept in the tool's own settings, without
// its password).

#include "common/ServerSettings.h"
#include "files/Settings.h"
#include "serial/PortList.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tavik {

// What the settings dialog shows and gives back.
struct SettingsChoice
{
    AppSettings app;
    std::optional<ServerSettings> archiveServer = {}; // none: the laptop's archive alone
};

class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // current: the values in use; ports: what the port box offers; file:
    // whether app.ini may be written again (when not, why not).
    SettingsDialog(const SettingsChoice &current, const QList<PortEntry> &ports, const SettingsFileCheck &file,
                   QWidget *parent = nullptr);

    AppSettings settings() const;
    std::optional<ServerSettings> archiveServer() const;
    SettingsChoice choice() const { return {settings(), archiveServer()}; }

    void accept() override;

private:
    QComboBox *m_port;
    QCheckBox *m_log;
    QCheckBox *m_extended;
    QLabel *m_note;
    QGroupBox *m_server;
    QLineEdit *m_host;
    QSpinBox *m_serverPort;
    QLineEdit *m_database;
    QLineEdit *m_user;
    QComboBox *m_tls;
    QLabel *m_serverNote;
};

} // namespace tavik
