#pragma once

// "New Visit..." and "Visit Details...": the site, the customer, the
// technician, the repeater's ID code and notes. Offered at a Connect without
// a visit, where Skip goes on with an unnamed site.

#include "shell/ShellEnvironment.h"
#include "visits/Visit.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;

namespace tavik {

class VisitDialog : public QDialog
{
    Q_OBJECT

public:
    using Purpose = VisitDialogPurpose;
    // usedSites: offered for completion as the site is typed.
    VisitDialog(Purpose purpose, const VisitDetails &details, const QStringList &usedSites, QWidget *parent = nullptr);

    VisitDetails details() const;

private:
    QLineEdit *m_site;
    QLineEdit *m_customer;
    QLineEdit *m_technician;
    QLineEdit *m_repeaterId;
    QPlainTextEdit *m_notes;
};

} // namespace tavik
