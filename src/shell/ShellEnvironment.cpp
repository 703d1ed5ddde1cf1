/*
 * Completes the set of outside hooks with real system calls and dialogs, and names the
 * application. A hook that the caller has set is kept, so a test can replace one and leave others
 * to this code. The dialog hooks wait for the user and hand back an empty result when cancelled,
 * which callers have to tell from a real answer.
 */
#include "shell/ShellEnvironment.h"

#include "common/Version.h"
#include "shell/Pictures.h"
#include "shell/SettingsDialog.h"
#include "shell/VisitDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>

namespace tavik {

// The messenger, registry and launcher pointers pass through as they came, null included.
ShellEnvironment WithDefaults(ShellEnvironment env)
{
    if (!env.listPorts)
        env.listPorts = availablePorts;
    if (!env.deviceExists)
        env.deviceExists = deviceExists;
    if (!env.quit)
        env.quit = [] { QCoreApplication::exit(0); };
    if (!env.now)
        env.now = [] { return QDateTime::currentDateTime(); };
    if (!env.chooseReplayFile) {
        env.chooseReplayFile = [](QWidget *owner) {
            return QFileDialog::getOpenFileName(owner, QStringLiteral("Replay Log"), QString(),
                                                QStringLiteral("Traffic logs (*.txt *.log);;All files (*)"));
        };
    }
    if (!env.editSettings) {
        env.editSettings = [](QWidget *owner, const SettingsChoice &current, const QList<PortEntry> &ports,
                              const SettingsFileCheck &file) -> std::optional<SettingsChoice> {
            // choice() reads the widgets, so it is called while the dialog is still in scope.
            SettingsDialog dialog(current, ports, file, owner);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.choice();
        };
    }
    if (!env.askPassword) {
        env.askPassword = [](QWidget *owner, const QString &prompt) -> std::optional<QString> {
            // ok tells Cancel from an empty password confirmed with OK, which comes back as a
            // value.
            bool ok = false;
            const QString password = QInputDialog::getText(owner, QStringLiteral("Archive Server Password"), prompt,
                                                           QLineEdit::Password, QString(), &ok);
            if (!ok)
                return std::nullopt;
            return password;
        };
    }
    if (!env.editVisit) {
        env.editVisit = [](QWidget *owner, VisitDialogPurpose purpose, const VisitDetails &details,
                           const QStringList &usedSites) -> std::optional<VisitDetails> {
            VisitDialog dialog(purpose, details, usedSites, owner);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.details();
        };
    }
    return env;
}

// Needs an application object first, since drawing the icon's pixmap requires one.
void ConfigureApplication()
{
    QApplication::setApplicationName(QStringLiteral("tavik-diag"));
    QApplication::setApplicationVersion(QLatin1String(AppVersion::Text));
    QApplication::setWindowIcon(QIcon(DrawLogo(QSize(64, 64))));
}

} // namespace tavik
