/*
 * Builds the settings window in its constructor and turns the widgets back into values when asked.
 * The dialog itself saves nothing: settings() and archiveServer() read the widgets, so a caller
 * can use them after exec() as long as the dialog still exists. OK goes through accept(), which
 * holds the window open while the server fields have a problem. The texts Y, N, ON and OFF are the
 * form in which the two switches come in and go out.
 */
#include "shell/SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavik {

namespace {
// Stands under the server fields until accept() puts a problem in its place.
const QString ServerNote = QStringLiteral(
    "Visits are kept on this laptop and sent to the server when it can be reached. The password is never "
    "stored by the tool: PostgreSQL's password file (~/.pgpass, or the file PGPASSFILE names) holds it, or it is "
    "asked once per run.");
} // namespace

SettingsDialog::SettingsDialog(const SettingsChoice &choice, const QList<PortEntry> &ports,
                               const SettingsFileCheck &file, QWidget *parent)
    : QDialog(parent)
{
    const AppSettings &current = choice.app;
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));

    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("settingsPort"));
    m_port->setEditable(true);
    // Typed text counts as the value but is not added to the list when Enter is pressed.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->setAccessibleName(QStringLiteral("Port"));
    for (const PortEntry &port : ports) {
        m_port->addItem(QString::number(port.number), port.device);
        m_port->setItemData(m_port->count() - 1, portToolTip(port), Qt::ToolTipRole);
    }
    // Set after the rows, because adding the first one makes it current and shows its number. The
    // first port stands in for a blank setting only: with ports 3 and 5, blank gives 3, while 7
    // stays 7 although it is not in the list.
    m_port->setEditText(current.ComPort.trimmed().isEmpty() && !ports.isEmpty() ? QString::number(ports[0].number)
                                                                                : current.ComPort);
    m_port->setToolTip(QStringLiteral("A port number from the list, or a device such as /dev/ttyUSB0"));

    m_log = new QCheckBox(QStringLiteral("&Log the traffic to RepeaterLog.txt"), this);
    m_log->setObjectName(QStringLiteral("settingsLog"));
    // Just the exact Y ticks the box; another text, an empty one included, shows as off and comes
    // back as N.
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
    // A copy of the text as it now stands, so it has to follow the choice above.
    m_note->setAccessibleName(m_note->text());

    auto *form = new QFormLayout;
    auto *portLabel = new QLabel(QStringLiteral("&Port:"), this);
    portLabel->setBuddy(m_port);
    form->addRow(portLabel, m_port);
    form->addRow(m_log);
    form->addRow(m_extended);

    // The company's archive server.
    m_server = new QGroupBox(QStringLiteral("Send visits to a company &archive server"), this);
    m_server->setObjectName(QStringLiteral("settingsServer"));
    m_server->setCheckable(true);
    // Unticked, a checkable group box disables the fields inside it; their contents stay.
    m_server->setChecked(choice.archiveServer.has_value());
    // Without a server the fields start from the default values of ServerSettings.
    const ServerSettings server = choice.archiveServer.value_or(ServerSettings{});
    auto line = [this](const char *name, const QString &accessible, const QString &text) {
        auto *edit = new QLineEdit(text, m_server);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(accessible);
        edit->setMaxLength(255);
        return edit;
    };
    m_host = line("settingsServerHost", QStringLiteral("Server host"), server.host);
    m_host->setPlaceholderText(QStringLiteral("archive.example.com"));
    m_serverPort = new QSpinBox(m_server);
    m_serverPort->setObjectName(QStringLiteral("settingsServerPort"));
    m_serverPort->setAccessibleName(QStringLiteral("Server port"));
    // The range comes before the value: a new spin box goes from 0 to 99 and would cut a port such
    // as 5432 down to 99.
    m_serverPort->setRange(1, 65535);
    m_serverPort->setValue(server.port);
    m_database = line("settingsServerDatabase", QStringLiteral("Database"), server.database);
    m_user = line("settingsServerUser", QStringLiteral("User"), server.user);
    m_tls = new QComboBox(m_server);
    m_tls->setObjectName(QStringLiteral("settingsServerTls"));
    m_tls->setAccessibleName(QStringLiteral("TLS"));
    // The mode travels as the row's data, so wording and order of the rows can change without
    // touching findData() below or archiveServer().
    m_tls->addItem(QStringLiteral("Verify full (the server's certificate and name)"), int(ServerSettings::VerifyFull));
    m_tls->addItem(QStringLiteral("Require (encrypted, certificate not checked)"), int(ServerSettings::Require));
    m_tls->addItem(QStringLiteral("Disable (not encrypted)"), int(ServerSettings::Disable));
    m_tls->setCurrentIndex(m_tls->findData(int(server.tls)));
    m_serverNote = new QLabel(ServerNote, m_server);
    m_serverNote->setObjectName(QStringLiteral("settingsServerNote"));
    m_serverNote->setWordWrap(true);
    m_serverNote->setAccessibleName(ServerNote);
    auto *serverForm = new QFormLayout(m_server);
    auto addRow = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, m_server);
        label->setBuddy(field);
        serverForm->addRow(label, field);
    };
    addRow(QStringLiteral("&Host:"), m_host);
    addRow(QStringLiteral("P&ort:"), m_serverPort);
    addRow(QStringLiteral("&Database:"), m_database);
    addRow(QStringLiteral("&User:"), m_user);
    addRow(QStringLiteral("&TLS:"), m_tls);
    serverForm->addRow(m_serverNote);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("settingsButtons"));
    // accept is virtual, so naming the base class here still runs this class's check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_note);
    layout->addWidget(m_server);
    layout->addWidget(buttons);
}

std::optional<ServerSettings> SettingsDialog::archiveServer() const
{
    // Unticked means no server even if the fields are filled in, and accept() then has nothing to
    // check.
    if (!m_server->isChecked())
        return std::nullopt;
    return ServerSettings{m_host->text().trimmed(), m_serverPort->value(), m_database->text().trimmed(),
                          m_user->text().trimmed(), ServerSettings::Tls(m_tls->currentData().toInt())};
}

void SettingsDialog::accept()
{
    // A server named in part is said here, not found out at the first save.
    if (const std::optional<ServerSettings> server = archiveServer()) {
        const QString problem = ServerSettingsProblem(*server);
        if (!problem.isEmpty()) {
            // The dialog stays open because the base accept() is not reached. The problem also
            // goes into the accessible name, which would otherwise keep the old note.
            m_serverNote->setText(problem);
            m_serverNote->setAccessibleName(problem);
            return;
        }
    }
    QDialog::accept();
}

AppSettings SettingsDialog::settings() const
{
    // Writes the same words the constructor compares with, so values handed back in give the same
    // ticks.
    return {m_port->currentText().trimmed(), m_log->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"),
            m_extended->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF")};
}

} // namespace tavik
