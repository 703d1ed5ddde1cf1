/*
 * Ties an editable combo box to the list of ports and tells the connection which adapter is meant.
 * A port picked from the list sets that adapter, typing clears it, and start() settles it from the
 * text first shown. When the watcher reports a change, fill() renews the rows around the text
 * already in the box.
 */
#include "shell/PortBox.h"

#include "common/Basic.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

namespace tavik {

PortBox::PortBox(QComboBox *box, PortWatcher &watcher, ConnectionController &connection, int retryMs, QObject *parent)
    : QObject(parent)
    , m_box(box)
    , m_watcher(watcher)
    , m_connection(connection)
    , m_model(new PortListModel(this))
    , m_retryMs(retryMs)
{
    m_box->setModel(m_model);
    connect(&m_watcher, &PortWatcher::portsChanged, this, &PortBox::fill);
    // activated and textEdited come from the user's actions alone, so what start() and fill() put
    // into the box does not pass through these two connections.
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<PortEntry> port = m_model->entry(index))
            m_connection.setMeant(identityOf(*port));
    });
    connect(m_box->lineEdit(), &QLineEdit::textEdited, this, [this] { m_connection.setMeant(std::nullopt); });
    // The adapter's details as the box's tooltip, read by screen readers as its description.
    connect(m_box, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_box->setToolTip(m_box->itemData(index, Qt::ToolTipRole).toString()); });
}

void PortBox::start(const QString &configured, const std::optional<StoredPort> &stored)
{
    m_model->setPorts(m_watcher.ports());
    if (m_box->count() > 0)
        m_box->setCurrentIndex(0);
    // A settings file may also name the device itself (a simulator's link, /dev/ttyUSB0).
    if (Val(QStringView(configured)) != 0 || looksLikeDevicePath(configured))
        m_box->setEditText(configured);
    // Last, because it reads the text the steps above have settled.
    m_connection.chooseMeant(m_box->currentText(), stored);
}

void PortBox::fill()
{
    using State = ConnectionController::State;
    const QList<PortEntry> &ports = m_watcher.ports();
    const bool portClosed = m_connection.state() == State::Disconnected || m_connection.state() == State::Waiting;
    if (ports == m_model->ports() || !portClosed)
        return;
    if (m_box->view()->isVisible()) {
        // The retry runs the whole check again, with the ports and the connection state of that
        // moment.
        QTimer::singleShot(m_retryMs, this, &PortBox::fill);
        return;
    }
    // The text stays as it is: a number that now names another adapter is caught at Connect.
    const QString text = m_box->currentText();
    // Setting the text moves the cursor to its end, which would disturb someone typing in the
    // middle.
    const int cursor = m_box->lineEdit()->cursorPosition();
    {
        const QSignalBlocker block(m_box);
        m_model->setPorts(ports);
        const int index = m_box->findText(text, Qt::MatchExactly);
        if (index >= 0)
            m_box->setCurrentIndex(index);
        else
            m_box->setEditText(text);
        m_box->lineEdit()->setCursorPosition(cursor);
    }
    // Done by hand, as the blocked box sent no index change to the constructor's tooltip
    // connection.
    m_box->setToolTip(m_box->currentData(Qt::ToolTipRole).toString());
}

} // namespace tavik
