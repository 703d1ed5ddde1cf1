#pragma once

#include <QMessageBox>
#include <QString>

namespace tavik {

// Every message box of the tool goes through here, titled with the
// application title, so that tests can read and answer them.
class Messenger
{
public:
    virtual ~Messenger() = default;

    // Modal: waits for the answer. defaultButton: what Return picks.
    virtual QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // Window-modal, but not waited for: the caller goes on at once, and the
    // window takes no input until the box is answered.
    // Returns the box while it is open (null when nothing is shown).
    virtual QWidget *tell(QWidget *parent, QMessageBox::Icon icon, const QString &text);
};

inline const QString AppTitle = QStringLiteral("Corvane - Tavik Diagnostic Tool");
// The tool and its version, as a report names what wrote it.
QString ProducerText();

} // namespace tavik
