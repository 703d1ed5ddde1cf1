/*
 * Shows the message history as read-only text. The window fills itself once from the history, then
 * appends each entry the history reports as added, so the whole text is not set again for every
 * message. Copying takes the text from the history, not from the widget, so it ignores any
 * selection.
 */
#include "view/MessagesWindow.h"

#include "presentation/MessageHistory.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavik {

// The history is held by reference and must outlive the window.
MessagesWindow::MessagesWindow(const MessageHistory &history, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_history(history)
{
    setObjectName(QStringLiteral("Messages"));
    setWindowTitle(QStringLiteral("Messages"));
    setAccessibleName(QStringLiteral("Messages"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("messageList"));
    m_text->setAccessibleName(QStringLiteral("Status messages, newest last"));
    m_text->setReadOnly(true);
    // Comes after setReadOnly, which sets interaction flags of its own and would replace these.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto *copy = new QPushButton(QStringLiteral("&Copy All"), this);
    copy->setObjectName(QStringLiteral("copyMessages"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeMessages"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(640, 320);

    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_history.text()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(&m_history, &MessageHistory::added, this, [this](const MessageHistory::Entry &entry) {
        m_text->appendPlainText(MessageHistory::lineOf(entry));
        m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
    });
    fill();
}

void MessagesWindow::fill()
{
    m_text->setPlainText(m_history.text());
    // Setting the text leaves the view at the top, so it is scrolled to the newest line.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

} // namespace tavik
