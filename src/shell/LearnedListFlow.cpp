/*
 * Guards changes to the repeater's list with a question and a backup, then checks their effect.
 * confirmChange() runs before sending, changeSent() stores the table from before, startReading()
 * marks the next reading as the awaited one, and listEnded() compares and reports. The pending
 * check in m_check ties these steps together, and reset() drops it.
 */
#include "shell/LearnedListFlow.h"

#include "controls/Messenger.h"
#include "data/SensorListFile.h"

#include <QDir>

namespace tavik {

LearnedListFlow::LearnedListFlow(ModSniffer &state, Messenger &messenger, QWidget *owner, QString folder,
                                 std::function<QDateTime()> now)
    : QObject(owner)
    , m_state(state)
    , m_messenger(messenger)
    , m_owner(owner)
    , m_folder(std::move(folder))
    , m_now(std::move(now))
{
}

bool LearnedListFlow::confirmed(const QString &question)
{
    // No is the default button, and any answer other than Yes counts as a refusal.
    return m_messenger.ask(m_owner, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No) == QMessageBox::Yes;
}

bool LearnedListFlow::confirmChange(const QList<PlannedDevice> &devices, Question question, bool ready)
{
    // Nothing chosen, or no port: the workflow does what it always did.
    if (devices.isEmpty() || !ready)
        return true;
    // The backup is written after Yes and before the first frame, so that a
    // No leaves no file behind.
    const QDateTime when = m_now();
    // The time is taken once and used for both the path shown and the backup, so the file named in
    // the question is the one written.
    const QString note = QStringLiteral("Before anything is sent, the zone table will be saved to \"%1\".")
                             .arg(QDir::toNativeSeparators(BackupPath(m_folder, when)));
    if (!confirmed(question(devices, note)))
        return false;
    const BackupResult backup = BackupSensorList(m_folder, m_state.Zones, when);
    if (backup.ok)
        return true;
    return m_messenger.ask(
               m_owner, QMessageBox::Warning,
               QStringLiteral("The zone table could not be backed up to \"%1\". %2\n\nGo on without a backup?")
                   .arg(QDir::toNativeSeparators(backup.path), backup.reason),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void LearnedListFlow::changeSent(const ZoneTable &before, const QList<PlannedDevice> &devices, bool deleting)
{
    QStringList ids;
    for (const PlannedDevice &d : devices)
        ids << d.id;
    // Replaces any check still pending. Deleting two devices fills the deleted list with two ids
    // and leaves the learned list empty; learning in does the reverse.
    m_check = deleting ? Check{before, ids, {}, false} : Check{before, {}, ids, false};
    Q_EMIT readAgainOffered(true);
    Q_EMIT status(QStringLiteral("Sent. \"Read the list again\" shows what the repeater's list holds now."));
}

bool LearnedListFlow::confirmRepeaterId(const QString &idText, bool ready)
{
    const std::optional<quint8> id = RepeaterIdByte(idText);
    // A wrong ID or no port: the workflow says so, nothing to ask.
    return !id || !ready || confirmed(RepeaterIdQuestion(*id));
}

bool LearnedListFlow::startReading(bool canRead)
{
    Q_EMIT readAgainOffered(false);
    if (!m_check || !canRead)
        return false;
    // Without this mark listEnded() ignores a closing list window, so a reading started elsewhere
    // does not use up the check.
    m_check->reading = true;
    return true;
}

void LearnedListFlow::listEnded(const ListReading &reading)
{
    if (!m_check || !m_check->reading)
        return;
    // Taken out before any signal or message, so one reading is compared once, even if a receiver
    // calls back into this object.
    const Check check = *std::exchange(m_check, std::nullopt);
    const ListCheckOutcome o = CheckListReadAgain(check.before, m_state.Zones, reading, check.deleted, check.learned);
    // Stored before panelsCleared() is emitted, so its receivers find the new table.
    m_state.Zones = o.zones;
    if (o.panelsCleared)
        Q_EMIT panelsCleared();
    // The status line gets the outcome on one line, "a; b" for two lines, while the message box
    // keeps the breaks.
    Q_EMIT status(QString(o.text).replace(QLatin1Char('\n'), QStringLiteral("; ")));
    m_messenger.tell(m_owner, QMessageBox::NoIcon,
                     QStringLiteral("The repeater's list, read again:\n\n%1").arg(o.text));
}

void LearnedListFlow::reset()
{
    m_check.reset();
    Q_EMIT readAgainOffered(false);
}

} // namespace tavik
