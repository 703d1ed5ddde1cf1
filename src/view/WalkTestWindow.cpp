/*
 * Shows a walk test and turns its controls into signals; it starts, ends and keeps no test itself.
 * showRunning and showHeard read the test from the model, so the model has to be up to date before
 * they are called. The table looks at the model through a proxy that filters and sorts, so a table
 * row is not a model row. While a test runs, a timer renews the score and the elapsed time each
 * second, and the large line changes only with a start or a packet.
 */
#include "view/WalkTestWindow.h"

#include "common/Basic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tavik {

namespace {
// "Waiting only" and the typed text, over zone, label, ID and type.
class WalkFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // The rows are judged again at once; without invalidateFilter the proxy would keep its earlier
    // verdicts until the source data changed.
    void setWaitingOnly(bool on)
    {
        m_waitingOnly = on;
        invalidateFilter();
    }
    // Trimmed, so that a filter of blanks counts as empty and hides nothing.
    void setText(const QString &text)
    {
        m_text = text.trimmed();
        invalidateFilter();
    }

protected:
    // Both conditions must hold: the row still waits, if that is asked for, and one of the four
    // columns contains the text in any case. "hal" finds a zone labelled "Hall", but with "Waiting
    // only" on it is gone as soon as the model no longer reports it as waiting.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QAbstractItemModel *m = sourceModel();
        if (m_waitingOnly && !m->data(m->index(row, 0, parent), WalkTestModel::WaitingRole).toBool())
            return false;
        if (m_text.isEmpty())
            return true;
        for (int column : {WalkTestModel::Zone, WalkTestModel::Label, WalkTestModel::Id, WalkTestModel::Type}) {
            if (m->data(m->index(row, column, parent)).toString().contains(m_text, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    bool m_waitingOnly = false;
    QString m_text;
};

// The labels made here can hold long texts, so they wrap, and their text can be selected for
// copying.
QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    return l;
}
} // namespace

// The model is held by reference and must outlive the window, whose timer and slots keep reading
// it. Qt::Window makes this a window of its own even with a parent, which still owns it.
WalkTestWindow::WalkTestWindow(WalkTestModel &model, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(model)
{
    setObjectName(QStringLiteral("WalkTestWindow"));
    setWindowTitle(QStringLiteral("Walk Test"));

    m_tamperToo = new QCheckBox(QStringLiteral("&Tamper too"), this);
    m_tamperToo->setObjectName(QStringLiteral("walkTamperToo"));
    m_tamperToo->setToolTip(QStringLiteral("A zone passes only once its tamper has been seen as well"));
    m_start = new QPushButton(QStringLiteral("&Start"), this);
    m_start->setObjectName(QStringLiteral("walkStart"));
    m_finish = new QPushButton(QStringLiteral("&Finish"), this);
    m_finish->setObjectName(QStringLiteral("walkFinish"));
    m_finish->setToolTip(QStringLiteral("Keeps the result with the visit"));
    m_abort = new QPushButton(QStringLiteral("&Abort"), this);
    m_abort->setObjectName(QStringLiteral("walkAbort"));
    m_abort->setToolTip(QStringLiteral("Throws the result away"));
    m_fullScreen = new QPushButton(QStringLiteral("Full Scree&n"), this);
    m_fullScreen->setObjectName(QStringLiteral("walkFullScreen"));
    m_fullScreen->setCheckable(true);
    m_mute = new QCheckBox(QStringLiteral("&Mute"), this);
    m_mute->setObjectName(QStringLiteral("walkMute"));

    m_voice = new QComboBox(this);
    m_voice->setObjectName(QStringLiteral("walkVoice"));
    m_voice->setAccessibleName(QStringLiteral("Voice"));
    auto *voiceLabel = new QLabel(QStringLiteral("&Voice:"), this);
    voiceLabel->setBuddy(m_voice);
    // Saved when let go or stepped by keyboard, not at every step of a drag.
    const auto slider = [this](const char *name, const QString &accessible, int low, int high) {
        auto *s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QLatin1String(name));
        s->setAccessibleName(accessible);
        s->setRange(low, high);
        // With tracking off, value() keeps the old figure while the handle is dragged, so volume()
        // and rate() report the last settled position and not the one under the mouse.
        s->setTracking(false);
        s->setMinimumWidth(90);
        return s;
    };
    m_volume = slider("walkVolume", QStringLiteral("Volume"), 0, 100);
    m_volume->setPageStep(10);
    auto *volumeLabel = new QLabel(QStringLiteral("Vol&ume:"), this);
    volumeLabel->setBuddy(m_volume);
    m_rate = slider("walkRate", QStringLiteral("Speaking rate"), -10, 10);
    m_rate->setPageStep(2);
    m_rate->setToolTip(QStringLiteral("Slower to the left, faster to the right"));
    auto *rateLabel = new QLabel(QStringLiteral("&Rate:"), this);
    rateLabel->setBuddy(m_rate);
    m_tryVoice = new QPushButton(QStringLiteral("Tr&y Voice"), this);
    m_tryVoice->setObjectName(QStringLiteral("walkTryVoice"));
    m_tryVoice->setToolTip(QStringLiteral("Says a line as each zone will be confirmed"));

    m_last = label(this, "walkLastHeard");
    QFont big = m_last->font();
    // Scaled from the font in use, so the line grows with the user's settings: 10 points become
    // 26.
    big.setPointSizeF(big.pointSizeF() * 2.6);
    big.setBold(true);
    m_last->setFont(big);
    m_last->setText(QStringLiteral("Nothing heard yet."));
    m_last->setAccessibleName(m_last->text());
    m_progress = label(this, "walkProgress");
    m_voiceNote = label(this, "walkVoiceNote");
    m_voiceNote->hide();

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("walkFilter"));
    m_filter->setAccessibleName(QStringLiteral("Filter zones"));
    m_filter->setPlaceholderText(QStringLiteral("Zone, label, ID or type"));
    m_filter->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(QStringLiteral("Fi&lter:"), this);
    filterLabel->setBuddy(m_filter);
    m_waitingOnly = new QCheckBox(QStringLiteral("&Waiting only"), this);
    m_waitingOnly->setObjectName(QStringLiteral("walkWaitingOnly"));

    // A child of the window and kept in m_sorted as well. An index from table() belongs to this
    // proxy and has to be mapped with mapToSource before it is used on the model.
    auto *filter = new WalkFilter(this);
    filter->setSourceModel(&m_model);
    // Sorting asks for a role of its own, so the order need not follow the displayed text, where
    // "10" would come before "9".
    filter->setSortRole(WalkTestModel::SortRole);
    m_sorted = filter;
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("walkTable"));
    m_table->setAccessibleName(QStringLiteral("Zones to test"));
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(WalkTestModel::Zone, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // One line a zone, each column as wide as its widest text; the state's
    // widest is known before any zone passes.
    m_table->setWordWrap(false);
    // Never narrows the state column below its longest expected text. If that text takes 150
    // pixels and the style's margin is 3, the floor is 150 + 4 * 3 + 12 = 174; wider content wins.
    // A zone that passes later therefore fits without a new measurement.
    const auto fitColumns = [this] {
        m_table->resizeColumnsToContents();
        const int state = m_table->fontMetrics().horizontalAdvance(QStringLiteral("passed at 00:00:00, weak")) +
                          4 * m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 12;
        m_table->setColumnWidth(WalkTestModel::State, std::max(m_table->columnWidth(WalkTestModel::State), state));
    };
    // The proxy connected to the same signal earlier, in setSourceModel, and Qt calls slots in the
    // order of connection, so the proxy has already been reset when the columns are measured. The
    // direct call below covers the rows present now, for which no reset may follow.
    connect(&m_model, &QAbstractItemModel::modelReset, this, fitColumns);
    fitColumns();

    auto *buttons = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_tamperToo), static_cast<QWidget *>(m_start),
                       static_cast<QWidget *>(m_finish), static_cast<QWidget *>(m_abort)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    buttons->addWidget(m_fullScreen);
    auto *voice = new QHBoxLayout;
    voice->addWidget(voiceLabel);
    voice->addWidget(m_voice);
    voice->addWidget(volumeLabel);
    voice->addWidget(m_volume);
    voice->addWidget(rateLabel);
    voice->addWidget(m_rate);
    voice->addWidget(m_tryVoice);
    voice->addWidget(m_mute);
    voice->addStretch(1);
    auto *filters = new QHBoxLayout;
    filters->addWidget(filterLabel);
    filters->addWidget(m_filter, 1);
    filters->addWidget(m_waitingOnly);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(voice);
    layout->addWidget(m_last);
    layout->addWidget(m_progress);
    layout->addWidget(m_voiceNote);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);

    // "Tamper too" is read at the click and sent along, so the receiver need not ask the window
    // for it.
    connect(m_start, &QPushButton::clicked, this, [this] { Q_EMIT startRequested(m_tamperToo->isChecked()); });
    connect(m_finish, &QPushButton::clicked, this, &WalkTestWindow::finishRequested);
    connect(m_abort, &QPushButton::clicked, this, &WalkTestWindow::abortRequested);
    connect(m_mute, &QCheckBox::toggled, this, &WalkTestWindow::mutedChanged);
    // Only a choice by the user sends activated, so filling the box in setVoices never looks like
    // one.
    connect(m_voice, &QComboBox::activated, this, [this] { Q_EMIT voiceChosen(m_voice->currentText()); });
    connect(m_volume, &QSlider::valueChanged, this, &WalkTestWindow::volumeChanged);
    connect(m_rate, &QSlider::valueChanged, this, &WalkTestWindow::rateChanged);
    connect(m_tryVoice, &QPushButton::clicked, this, &WalkTestWindow::tryVoiceRequested);
    // Both calls also show the window, so checking this button from code would open a hidden
    // window.
    connect(m_fullScreen, &QPushButton::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });
    connect(m_filter, &QLineEdit::textChanged, filter, &WalkFilter::setText);
    connect(m_waitingOnly, &QCheckBox::toggled, filter, &WalkFilter::setWaitingOnly);
    // Only the interval is set here; showRunning starts and stops the clock.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &WalkTestWindow::showProgress);
    resize(860, 560);
    // Last, because it uses the buttons, both labels and the model. It leaves "Nothing heard yet."
    // in place, since only a start replaces the large text.
    showRunning(false);
}

QString WalkTestWindow::lastHeard() const
{
    return m_last->text();
}

QString WalkTestWindow::progress() const
{
    return m_progress->text();
}

bool WalkTestWindow::tamperToo() const
{
    return m_tamperToo->isChecked();
}

// An empty text takes the note away together with its row in the layout.
void WalkTestWindow::setVoiceNote(const QString &text)
{
    m_voiceNote->setText(text);
    m_voiceNote->setAccessibleName(text);
    m_voiceNote->setVisible(!text.isEmpty());
}

// No blocker here, unlike for volume and rate: a call that changes the box sends mutedChanged,
// while one with the state it already has sends nothing.
void WalkTestWindow::setMuted(bool muted)
{
    m_mute->setChecked(muted);
}

// An empty list puts the text of none in the box as its single entry. The box can be used only
// from two names on, so that entry can never be sent as a chosen voice.
void WalkTestWindow::setVoices(const QStringList &names, const QString &current, const QString &none)
{
    const QSignalBlocker quiet(m_voice);
    m_voice->clear();
    m_voice->addItems(names);
    if (names.isEmpty())
        m_voice->addItem(none);
    // indexOf gives -1 for a name that is not in the list, and max turns it into 0: with A, B and
    // C, "C" selects 2 and "X" shows A. No signal reports this fallback.
    m_voice->setCurrentIndex(std::max(0, int(names.indexOf(current))));
    m_voice->setEnabled(names.size() > 1);
    m_volume->setEnabled(!names.isEmpty());
    m_rate->setEnabled(!names.isEmpty());
}

// Blocked, so that showing a stored value does not come back as volumeChanged. The slider limits
// it to its range: 130 becomes 100.
void WalkTestWindow::setVolume(int percent)
{
    const QSignalBlocker quiet(m_volume);
    m_volume->setValue(percent);
}

// Blocked like the volume, and limited to -10 to 10.
void WalkTestWindow::setRate(int step)
{
    const QSignalBlocker quiet(m_rate);
    m_rate->setValue(step);
}

int WalkTestWindow::volume() const
{
    return m_volume->value();
}

int WalkTestWindow::rate() const
{
    return m_rate->value();
}

// Sets the buttons so that either Start or Finish and Abort can be used. The time counts from the
// latest call with true, so a repeated call during a test would start it again from zero.
void WalkTestWindow::showRunning(bool running)
{
    m_start->setEnabled(!running);
    m_tamperToo->setEnabled(!running);
    m_finish->setEnabled(running);
    m_abort->setEnabled(running);
    if (running) {
        // Before showProgress below, which already reads the elapsed time for the new test.
        m_sinceStart.start();
        m_clock.start();
        m_last->setText(QStringLiteral("Walk now: each zone is confirmed aloud."));
    } else {
        // The large line is left alone, so the last zone heard can still be read after the end.
        m_clock.stop();
    }
    m_last->setAccessibleName(m_last->text());
    showProgress();
}

// Call it after the model has taken the packet, because label and weak signal are read from the
// zone as it is now. heard.index, when not negative, must be valid in the zones of the running
// test; without a test, or with nothing to report, the line keeps its text.
void WalkTestWindow::showHeard(const WalkTest::Heard &heard)
{
    const WalkTest *test = m_model.test();
    if (!test || heard.outcome == WalkTest::Outcome::Nothing)
        return;
    QString text;
    if (heard.index >= 0) {
        const WalkTestZone &z = test->zones().at(heard.index);
        // Zone 5 with the label "Hall" gives "Zone 5, Hall", and without a label "Zone 5". An
        // entry without a zone number goes by its ID alone, even if it has a label.
        const QString zone = z.zone > 0 ? QStringLiteral("Zone %1").arg(z.zone) : QString::fromLatin1(z.id);
        const QString name = z.label.isEmpty() || z.zone == 0 ? zone : QStringLiteral("%1, %2").arg(zone, z.label);
        switch (heard.outcome) {
        case WalkTest::Outcome::Passed:
            // Both texts go into one arg call, which replaces the two places at once; chained
            // calls would also replace a "%2" that happens to stand in a label.
            text = QStringLiteral("%1: passed%2").arg(name, z.weak ? QStringLiteral(", weak signal") : QString());
            break;
        case WalkTest::Outcome::Again: text = QStringLiteral("%1: passed before").arg(name); break;
        case WalkTest::Outcome::TamperWanted: text = QStringLiteral("%1: alarm, now its tamper").arg(name); break;
        case WalkTest::Outcome::TamperSeen: text = QStringLiteral("%1: tamper").arg(name); break;
        default: break;
        }
    } else if (heard.outcome == WalkTest::Outcome::Unknown) {
        text = QStringLiteral("Unknown device %1").arg(QString::fromLatin1(heard.id));
    }
    m_last->setText(OneLineText(text, 120));
    // Read back from the label, so that a screen reader gets the text as OneLineText returned it
    // and not the raw one.
    m_last->setAccessibleName(m_last->text());
    // The score follows the packet at once instead of up to a second later with the clock.
    showProgress();
}

// Whether a test exists is asked of the model, not of the buttons: with one, its score and the
// time since the last start are shown; without one, the number of zones ready, or why there are
// none.
void WalkTestWindow::showProgress()
{
    const WalkTest *test = m_model.test();
    QString text;
    if (test) {
        text = QStringLiteral("%1; %2 since Start").arg(test->progressText(), DurationText(m_sinceStart.elapsed()));
    } else {
        const int zones = int(m_model.zones().size());
        text = zones == 0 ? QStringLiteral("No zones to test: no zone table loaded and no device heard yet.")
                          : QStringLiteral("%1 zones to test. Start, then trip each detector.").arg(zones);
    }
    m_progress->setText(text);
    m_progress->setAccessibleName(text);
}

} // namespace tavik
