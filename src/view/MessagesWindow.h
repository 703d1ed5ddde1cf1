#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tavik {

class MessageHistory;

// View > Messages: every status message with its time, newest last, to read
// whole, select and copy.
class MessagesWindow : public QWidget
{
    Q_OBJECT

public:
    MessagesWindow(const MessageHistory &history, QWidget *parent = nullptr);

private:
    void fill();

    const MessageHistory &m_history;
    QPlainTextEdit *m_text = nullptr;
};

} // namespace tavik
