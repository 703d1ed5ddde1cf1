#include "shell/SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavik {

SettingsDialog::SettingsDialog(const AppSettings &current, const QList<PortEntry> &ports, const SettingsFileCheck &file,
                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));

    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("settingsPort"));
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->setAccessibleName(QStringLiteral("Port"));
    for (const PortEntry &port : ports) {
        m_port->addItem(QString::number(port.number), port.device);
        m_port->setItemData(m_port->count() - 1, portToolTip(port), Qt::ToolTipRole);
    }
    m_port->setEditText(current.ComPort.trimmed().isEmpty() && !ports.isEmpty() ? QString::number(ports[0].number)
                                                                                : current.ComPort);
    m_port->setToolTip(QStringLiteral("A port number from the list, or a device such as /dev/ttyUSB0"));

    m_log = new QCheckBox(QStringLiteral("&Log the traffic to RepeaterLog.txt"), this);
    m_log->setObjectName(QStringLiteral("settingsLog"));
    m_log->setChecked(current.LogSetting == QLatin1String("Y"));
    m_extended = new QCheckBox(QStringLiteral("Offer the &extended functions (EF)"), this);
    m_extended->setObjectName(QStringLiteral("settingsExtended"));
    m_extended->setChecked(current.ExtendedSetting == QLatin1String("ON"));

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("settingsNote"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!file.rewritable) {
        m_note->setText(QStringLiteral("%1 Changes hold for this run only.").arg(file.problem));
    } else {
        m_note->setText(file.exists ? QStringLiteral("Saved to app.ini, where the installation's tools read it too.")
                                    : QStringLiteral("There is no app.ini yet: OK creates it."));
    }
    m_note->setAccessibleName(m_note->text());

    auto *form = new QFormLayout;
    auto *portLabel = new QLabel(QStringLiteral("&Port:"), this);
    portLabel->setBuddy(m_port);
    form->addRow(portLabel, m_port);
    form->addRow(m_log);
    form->addRow(m_extended);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("settingsButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
}

AppSettings SettingsDialog::settings() const
{
    return {m_port->currentText().trimmed(), m_log->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"),
            m_extended->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF")};
}

} // namespace tavik
