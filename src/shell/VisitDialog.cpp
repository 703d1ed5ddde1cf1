/*
 * Builds the form for a visit's details and reads it back. The purpose picks the title, the
 * buttons and whether an introduction stands above the fields; the fields themselves are the same
 * for every purpose. The constructor fills them from the given details, and details() returns what
 * they hold at the time of the call, whether or not the dialog was accepted, so the caller has to
 * look at the dialog's result first.
 */
#include "shell/VisitDialog.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavik {

namespace {
// Makes a line edit owned by the dialog. The object name lets code look the widget up, and the
// accessible name is what a screen reader says.
QLineEdit *field(QWidget *owner, const char *name, const QString &accessible, const QString &text)
{
    auto *edit = new QLineEdit(text, owner);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessible);
    return edit;
}
} // namespace

VisitDialog::VisitDialog(Purpose purpose, const VisitDetails &details, const QStringList &usedSites, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VisitDialog"));
    // AtConnect has no title of its own and shows "New Visit"; its introduction tells the two
    // apart.
    setWindowTitle(purpose == Purpose::Details      ? QStringLiteral("Visit Details")
                   : purpose == Purpose::KeepReplay ? QStringLiteral("Keep Replay")
                                                    : QStringLiteral("New Visit"));

    m_site = field(this, "visitSite", QStringLiteral("Site"), details.site);
    // The completer belongs to the line edit and goes with it. It matches anywhere in a name and
    // ignores case, so typing "harb" offers "Old Harbour" as well.
    auto *completer = new QCompleter(usedSites, m_site);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    m_site->setCompleter(completer);
    m_site->setPlaceholderText(QStringLiteral("The installation's name or address"));
    m_customer = field(this, "visitCustomer", QStringLiteral("Customer"), details.customer);
    m_technician = field(this, "visitTechnician", QStringLiteral("Technician"), details.technician);
    m_repeaterId = field(this, "visitRepeaterId", QStringLiteral("Repeater ID code"), details.repeaterId);
    m_repeaterId->setPlaceholderText(QStringLiteral("From \"Request Repeater ID Code\", or typed"));
    m_notes = new QPlainTextEdit(details.notes, this);
    m_notes->setObjectName(QStringLiteral("visitNotes"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    // Otherwise Tab would type a tab character into the notes, and the keyboard could not move on
    // to the buttons with it.
    m_notes->setTabChangesFocus(true);

    auto *form = new QFormLayout;
    const struct
    {
        const char *label;
        QWidget *field;
    } rows[] = {{"&Site:", m_site},
                {"&Customer:", m_customer},
                {"&Technician:", m_technician},
                {"&Repeater ID:", m_repeaterId},
                {"&Notes:", m_notes}};
    for (const auto &row : rows) {
        auto *label = new QLabel(QLatin1String(row.label), this);
        // The buddy makes the letter after & work: Alt+S puts the cursor into the site field. A
        // label created by hand gets no buddy from the form layout.
        label->setBuddy(row.field);
        form->addRow(label, row.field);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("visitButtons"));
    // Whatever the second button is called, it leads to reject(), as Escape does. The caller sees
    // only accepted or rejected and gives the rejection its meaning from the purpose.
    if (purpose == Purpose::AtConnect) {
        // Skip: the visit goes on as "unnamed site", its details can be given later.
        QPushButton *skip = buttons->addButton(QStringLiteral("&Skip"), QDialogButtonBox::RejectRole);
        skip->setObjectName(QStringLiteral("visitSkip"));
        skip->setToolTip(QStringLiteral("Connect without naming the site; Visit > Visit Details... names it later"));
    } else if (purpose == Purpose::KeepReplay) {
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Keep"));
        QPushButton *drop = buttons->addButton(QStringLiteral("&Don't Keep"), QDialogButtonBox::RejectRole);
        drop->setObjectName(QStringLiteral("visitDontKeep"));
    } else {
        buttons->addButton(QDialogButtonBox::Cancel);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    // Added before the form, so that it stands on top.
    if (purpose == Purpose::AtConnect || purpose == Purpose::KeepReplay) {
        auto *intro = new QLabel(purpose == Purpose::AtConnect
                                     ? QStringLiteral("Which site is this? The tables, the log and the report of "
                                                      "this connection belong to the visit.")
                                     : QStringLiteral("Keep this replay in the site archive as a visit? Name the "
                                                      "site it was recorded at."),
                                 this);
        intro->setObjectName(QStringLiteral("visitIntro"));
        intro->setWordWrap(true);
        layout->addWidget(intro);
    }
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Comes last because the size hint counts only what is already in the layout; the wish is 420
    // pixels of width and the height the content asks for.
    resize(420, sizeHint().height());
}

VisitDetails VisitDialog::details() const
{
    // The order is that of the members of VisitDetails, notes before repeater ID, not that of the
    // form. All five are strings, so a swap would still compile. A field of blanks only comes back
    // empty.
    return {m_site->text().trimmed(), m_customer->text().trimmed(), m_technician->text().trimmed(),
            m_notes->toPlainText().trimmed(), m_repeaterId->text().trimmed()};
}

} // namespace tavik
