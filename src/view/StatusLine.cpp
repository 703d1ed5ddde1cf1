/*
 * Builds the status bar and the replay controls that take over part of it while a recording plays.
 * The setters store their text in the labels and the getters read it back from there, so a hidden
 * piece keeps its content. What a replay hides is worked out from the text, m_countsWanted and
 * m_replaying, in the setters as well as in setReplaying, so calls may come in either order.
 * Clicks are only passed on as signals. The room kept for the message is set anew by shareWidth
 * after each new message and each replay change.
 */
#include "view/StatusLine.h"

#include "controls/ElidedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tavik {

// The speeds fill the box in the given order, each text with its factor as item data. The factor
// is always read from that data and never parsed from the text, so the wording is free.
ReplayBar::ReplayBar(const QList<QPair<QString, double>> &speeds, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("replayBar"));
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("replayInfo"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("replayProgress"));
    m_progress->setAccessibleName(QStringLiteral("Replay progress"));
    // Thousandths, so that the bar can move in steps finer than one percent.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(160);
    m_pause = new QPushButton(QStringLiteral("Pause"), this);
    m_pause->setObjectName(QStringLiteral("replayPause"));
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("replaySpeed"));
    m_speed->setAccessibleName(QStringLiteral("Replay speed"));
    for (const auto &[text, factor] : speeds)
        m_speed->addItem(text, factor);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("replayStop"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w :
         {static_cast<QWidget *>(m_info), static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_pause),
          static_cast<QWidget *>(m_speed), static_cast<QWidget *>(m_stop)})
        layout->addWidget(w);
    connect(m_pause, &QPushButton::clicked, this, &ReplayBar::pauseClicked);
    connect(m_stop, &QPushButton::clicked, this, &ReplayBar::stopClicked);
    // QComboBox sends activated only for a choice by the user, not for setCurrentIndex, so
    // showSpeed can set the box without speedChosen going out again.
    connect(m_speed, &QComboBox::activated, this,
            [this](int index) { Q_EMIT speedChosen(m_speed->itemData(index).toDouble()); });
}

// Both figures are cut, not rounded: a fraction of 0.4567 sets the bar to 456 of 1000 and the
// spoken description to "45 %", and 0.9999 still reads "99 %". The fraction has to stay within 0
// to 1, because QProgressBar ignores a value outside its range and would keep the old one.
void ReplayBar::showProgress(double fraction, const QString &text, bool paused)
{
    m_progress->setValue(int(fraction * 1000));
    m_progress->setAccessibleDescription(QStringLiteral("%1 %").arg(int(fraction * 100)));
    m_info->setText(text);
    m_info->setToolTip(text);
    m_info->setAccessibleName(text);
    // The text names what the next click will do. A click itself does not change it; it waits for
    // the next call with the new paused state.
    m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void ReplayBar::showSpeed(double factor, const QString &text)
{
    // The factor is looked up by its value. With 1, 2 and 4 offered, a factor of 3 gives -1, is
    // appended and becomes index 3; it stays in the list, so a second call with 3 finds it instead
    // of adding it twice.
    int index = m_speed->findData(factor);
    if (index < 0) {
        m_speed->addItem(text, factor);
        index = m_speed->count() - 1;
    }
    m_speed->setCurrentIndex(index);
}

QString ReplayBar::speedText() const
{
    return m_speed->currentText();
}

StatusLine::StatusLine(const QList<QPair<QString, double>> &replaySpeeds, QWidget *parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusLine"));
    setSizeGripEnabled(false);
    // The newest message, cut with "..." when it does not fit; a click shows them all.
    m_message = new ElidedLabel(this);
    m_message->setObjectName(QStringLiteral("statusText"));
    // The message is the one normal widget and has the stretch, so it gets the width that is left.
    // The permanent pieces stand to its right, in the order they are added below.
    addWidget(m_message, 1);
    // The repeater's last answer, narrowed before the message when the line is
    // full; its tooltip holds it whole.
    m_lastReply = new QLabel(this);
    m_lastReply->setObjectName(QStringLiteral("lastReply"));
    m_lastReply->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lastReply->setMaximumWidth(180);
    m_lastReply->setMinimumWidth(60);
    addPermanentWidget(m_lastReply);
    m_lastReply->hide();
    m_readAgain = new QPushButton(QStringLiteral("Read the list again"), this);
    m_readAgain->setObjectName(QStringLiteral("readListAgain"));
    m_readAgain->setToolTip(QStringLiteral("Reads the repeater's list of learned devices (as \"Load Rep.dev.\") and "
                                           "shows what the last delete or learn-in changed"));
    addPermanentWidget(m_readAgain);
    m_readAgain->hide();
    m_modes = new QLabel(this);
    m_modes->setObjectName(QStringLiteral("modeLine"));
    m_modes->setMinimumWidth(120);
    // Not hidden when empty, unlike its neighbours: it holds its 120 pixels from the start, and
    // only a replay takes them away.
    addPermanentWidget(m_modes);
    m_port = new QLabel(this);
    m_port->setObjectName(QStringLiteral("portLine"));
    m_port->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_port->setMaximumWidth(200);
    m_port->setMinimumWidth(60);
    addPermanentWidget(m_port);
    m_port->hide();
    // The site of the visit; its tooltip holds every detail of it.
    m_site = new ElidedLabel(this);
    m_site->setObjectName(QStringLiteral("siteLine"));
    m_site->setMaximumWidth(150);
    m_site->setMinimumWidth(60);
    addPermanentWidget(m_site);
    m_site->hide();
    // Whether the traffic is logged, and where (the tooltip names the whole path).
    m_logging = new QLabel(this);
    m_logging->setObjectName(QStringLiteral("loggingLine"));
    m_logging->setMaximumWidth(170);
    addPermanentWidget(m_logging);
    m_logging->hide();
    // Visits saved here that the company's server has not taken yet.
    m_archiveWaiting = new QLabel(this);
    m_archiveWaiting->setObjectName(QStringLiteral("archiveWaitingLine"));
    addPermanentWidget(m_archiveWaiting);
    m_archiveWaiting->hide();
    m_healthCounts = new QLabel(this);
    m_healthCounts->setObjectName(QStringLiteral("healthCounts"));
    m_healthCounts->setToolTip(QStringLiteral("View > Device Inspector (Ctrl+I) shows the devices"));
    addPermanentWidget(m_healthCounts);
    m_healthCounts->hide();
    m_replayBar = new ReplayBar(replaySpeeds, this);
    addPermanentWidget(m_replayBar);
    m_replayBar->hide();

    connect(m_readAgain, &QPushButton::clicked, this, &StatusLine::readAgainRequested);
    connect(m_message, &ElidedLabel::clicked, this, &StatusLine::messagesRequested);
}

// The label gets the text before shareWidth runs, because shareWidth asks it whether there is a
// message to keep room for. An empty text takes the same path and gives the room back.
void StatusLine::setMessage(const QDateTime &time, const QString &text)
{
    m_message->setFullText(text);
    m_history.add(time, text);
    shareWidth();
}

QString StatusLine::message() const
{
    return m_message->fullText();
}

void StatusLine::setLastReply(const QString &text)
{
    m_lastReply->setText(text);
    m_lastReply->setToolTip(text);
    m_lastReply->setAccessibleName(text);
    // A reply that arrives during a replay is stored but stays hidden; setReplaying(false) shows
    // it afterwards.
    m_lastReply->setVisible(!m_replaying && !text.isEmpty());
}

QString StatusLine::lastReply() const
{
    return m_lastReply->text();
}

void StatusLine::setModes(const QString &text)
{
    if (m_modes->text() == text)
        return;
    m_modes->setText(text);
    m_modes->setAccessibleName(text);
    m_modes->setToolTip(QStringLiteral("%1\nThe repeater's service modes as this tool last set them").arg(text));
}

QString StatusLine::modes() const
{
    return m_modes->text();
}

void StatusLine::setPort(const QString &text, const QString &toolTip)
{
    m_port->setText(text);
    m_port->setAccessibleName(text);
    m_port->setToolTip(toolTip);
    // Depends on the text alone, so the port stays in view during a replay too; the same holds for
    // the site and the waiting visits.
    m_port->setVisible(!text.isEmpty());
}

void StatusLine::setSite(const QString &text, const QString &details)
{
    m_site->setFullText(text);
    m_site->setToolTip(details);
    m_site->setAccessibleDescription(details);
    m_site->setVisible(!text.isEmpty());
}

QString StatusLine::site() const
{
    return m_site->fullText();
}

void StatusLine::setLogging(const QString &text, const QString &toolTip)
{
    m_logging->setText(text);
    m_logging->setAccessibleName(text);
    m_logging->setAccessibleDescription(toolTip);
    m_logging->setToolTip(toolTip);
    m_logging->setVisible(!text.isEmpty() && !m_replaying);
}

void StatusLine::setArchiveWaiting(const QString &text, const QString &toolTip)
{
    m_archiveWaiting->setText(text);
    m_archiveWaiting->setAccessibleName(text);
    m_archiveWaiting->setAccessibleDescription(toolTip);
    m_archiveWaiting->setToolTip(toolTip);
    m_archiveWaiting->setVisible(!text.isEmpty());
}

QString StatusLine::archiveWaiting() const
{
    return m_archiveWaiting->text();
}

QString StatusLine::logging() const
{
    return m_logging->text();
}

QString StatusLine::port() const
{
    return m_port->text();
}

// The wish is kept apart from the visibility: counts set with shown = true during a replay stay
// hidden, and m_countsWanted brings them back when it ends.
void StatusLine::setHealthCounts(const QString &text, bool shown)
{
    m_countsWanted = shown;
    m_healthCounts->setVisible(shown && !m_replaying);
    if (m_healthCounts->text() != text) {
        m_healthCounts->setText(text);
        m_healthCounts->setAccessibleName(text);
    }
}

QString StatusLine::healthCounts() const
{
    return m_healthCounts->text();
}

void StatusLine::offerReadAgain(bool shown)
{
    m_readAgain->setVisible(shown);
}

void StatusLine::setReplaying(bool replaying)
{
    // No repeater answers during a replay: its room goes to the replay bar
    // (the inspector shows the counts meanwhile).
    m_replaying = replaying;
    m_replayBar->setVisible(replaying);
    m_modes->setVisible(!replaying);
    // Decided by the text and not by isVisible(), which is false for every piece hidden by the
    // replay and could not tell which of them to bring back.
    m_lastReply->setVisible(!replaying && !m_lastReply->text().isEmpty());
    m_healthCounts->setVisible(!replaying && m_countsWanted);
    // A replay writes no log.
    m_logging->setVisible(!replaying && !m_logging->text().isEmpty());
    // Needs the new m_replaying, so it comes after the flag is set.
    shareWidth();
}

// Measured at each call, so a changed font counts from the next message on. If the sample sentence
// is 400 pixels wide, a message keeps at least 408; an empty line or a replay sets 0, which lifts
// the limit.
void StatusLine::shareWidth()
{
    // A message keeps room for a sentence; without one, or during a replay,
    // the pieces beside it take the width.
    // The message comes first: the pieces beside it leave it room for a sentence.
    const int sentence = fontMetrics().horizontalAdvance(
                             QStringLiteral("Reconnected after 600 s; lines sent while disconnected are lost")) +
                         8;
    m_message->setMinimumWidth(m_replaying || m_message->fullText().isEmpty() ? 0 : sentence);
}

} // namespace tavik
