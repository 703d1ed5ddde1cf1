#pragma once

// The changes of the repeater's memory that the technician confirms: a
// delete or a learn-in (asked listing the devices, the zone table backed up
// after Yes and before the first frame, then "Read the list again" offered and
// the list read again compared with the one before) and a new repeater ID.

#include "state/ModSniffer.h"
#include "workflows/Workflows.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace tavik {

class Messenger;

class LearnedListFlow : public QObject
{
    Q_OBJECT

public:
    using Question = QString (*)(const QList<PlannedDevice> &, const QString &);

    LearnedListFlow(ModSniffer &state, Messenger &messenger, QWidget *owner, QString folder,
                    std::function<QDateTime()> now);

    // Asks whether to send the change of `devices` and backs the zone table
    // up; false when the technician said No, or would not go on without a
    // backup. Nothing is asked when nothing is chosen or no port is ready.
    bool confirmChange(const QList<PlannedDevice> &devices, Question question, bool ready);
    // The change went out: what the list read again is compared with.
    void changeSent(const ZoneTable &before, const QList<PlannedDevice> &devices, bool deleting);
    // Before a new repeater ID is sent; true without asking when it is no ID or no port is ready.
    bool confirmRepeaterId(const QString &idText, bool ready);

    // "Read the list again" was clicked: true when a check waits for the list
    // and it can be read now (canRead: "Load Rep.dev." is enabled).
    bool startReading(bool canRead);
    // The device list's window closed: compares when this reading was asked for.
    void listEnded(const ListReading &reading);
    // The port closed: nothing is compared any more.
    void reset();

Q_SIGNALS:
    void readAgainOffered(bool offered);
    void status(const QString &text);
    void panelsCleared();

private:
    bool confirmed(const QString &question);

    struct Check
    {
        ZoneTable before;
        QStringList deleted;
        QStringList learned;
        bool reading = false;
    };
    ModSniffer &m_state;
    Messenger &m_messenger;
    QWidget *m_owner;
    QString m_folder;
    std::function<QDateTime()> m_now;
    std::optional<Check> m_check;
};

} // namespace tavik
