#include "controls/Messenger.h"

#include "common/Version.h"

namespace tavik {

QMessageBox::StandardButton Messenger::ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, AppTitle, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
        box.setEscapeButton(defaultButton);
    }
    return QMessageBox::StandardButton(box.exec());
}

QWidget *Messenger::tell(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    auto *box = new QMessageBox(icon, AppTitle, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal: the window takes no input until the box is answered, while
    // reception and timers go on (the caller does not wait).
    box->setWindowModality(Qt::WindowModal);
    box->show();
    return box;
}

QString ProducerText()
{
    return QStringLiteral("%1 %2").arg(AppTitle, QLatin1String(AppVersion::Text));
}

} // namespace tavik
