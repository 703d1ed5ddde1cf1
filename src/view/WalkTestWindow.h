#pragma once

// Visit > Walk Test...: the zones to test with their state, the score and the
// time since Start, a large line of the last zone heard (readable from across
// a room, full screen on request), Start / Finish / Abort, "Tamper too", and
// the voice: which one, its volume and pace, a trial, Mute. The test itself is
// the model's; the window shows it.

#include "walktest/WalkTestModel.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QSlider;
class QSortFilterProxyModel;
class QTableView;

namespace tavik {

class WalkTestWindow : public QWidget
{
    Q_OBJECT

public:
    explicit WalkTestWindow(WalkTestModel &model, QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    QString lastHeard() const;
    QString progress() const;
    bool tamperToo() const;
    // Said once in the window: why there is no voice, and what to install.
    void setVoiceNote(const QString &text);
    void setMuted(bool muted);
    // The engine's voices and the one in use; none: no voice to choose (what
    // the box shows instead), and volume and rate are off.
    void setVoices(const QStringList &names, const QString &current, const QString &none = QStringLiteral("Beeps"));
    void setVolume(int percent);
    void setRate(int step);
    int volume() const;
    int rate() const;

    // A packet's outcome, for the large line and the score.
    void showHeard(const WalkTest::Heard &heard);
    // The test started or ended (the buttons follow).
    void showRunning(bool running);

Q_SIGNALS:
    void startRequested(bool tamperToo);
    void finishRequested();
    void abortRequested();
    void mutedChanged(bool muted);
    void voiceChosen(const QString &name);
    void volumeChanged(int percent);
    void rateChanged(int step);
    void tryVoiceRequested();

private:
    void showProgress();

    WalkTestModel &m_model;
    QSortFilterProxyModel *m_sorted;
    QLabel *m_last;
    QLabel *m_progress;
    QLabel *m_voiceNote;
    QCheckBox *m_tamperToo;
    QCheckBox *m_waitingOnly;
    QCheckBox *m_mute;
    QLineEdit *m_filter;
    QPushButton *m_start;
    QPushButton *m_finish;
    QPushButton *m_abort;
    QPushButton *m_fullScreen;
    QComboBox *m_voice;
    QSlider *m_volume;
    QSlider *m_rate;
    QPushButton *m_tryVoice;
    QTableView *m_table;
    QTimer m_clock;
    QElapsedTimer m_sinceStart;
};

} // namespace tavik
