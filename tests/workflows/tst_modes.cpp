// Mode controller: the four toggles and the dashboard button.

#include "WorkflowFixture.h"
#include "support/SnifferLine.h"
#include "workflows/Workflows.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QListWidget>

using namespace tavik;
using Frames = QList<QByteArray>;

// Checks the mode toggles at two levels. The transitions rows call click handlers on a bare
// Workflows object and compare the last click's frames, the mode flags, the captions gathered so
// far, the delete frame's visibility and the mode line. The other tests click real buttons in a
// ConnectedWindow, check that it connected, and then read its widgets, its state and the frames it
// sent. takeFrames() empties what it returns, so calling it between clicks decides which click a
// comparison covers. Each test or row builds its own state, so no mode carries over.
class TestModes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transitions_data();
    void transitions();
    void deleteModeListsZones();
    void learnLeavesDeleteMode();
    void dashboard();
    void framesKeepTheirStackingOrder_data();
    void framesKeepTheirStackingOrder();
    void recordsArrivingWithoutSnifferSet();
    void listeningFollowsTheModes();
};

// Flags are -1 for on and 0 for off. The names under "frames" are keys that transitions() looks up
// in byName; a misspelt key becomes an empty byte array there and fails the comparison.
void TestModes::transitions_data()
{
    // Clicks before the measured one; then the measured click, its frames and the flags after it.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QList<int>>("flags");     // sniffer, survey, learn, delete
    QTest::addColumn<QStringList>("captions"); // Command10, Command9, Command11, Command12
    QTest::addColumn<QString>("modes");        // the status line's record of the modes

    // SurveyOff goes out although survey was never on: switching the sniffer on sends it
    // regardless.
    QTest::newRow("sniffer on") << QStringList{} << "Command10" << QStringList{"Empty", "SnifferOn", "SurveyOff"}
                                << QList<int>{-1, 0, 0, 0}
                                << QStringList{"Sniffer active", "Site Survey", "LearnMode", "Delete Mode"}
                                << QStringLiteral("Sniffer on, survey off, learn off, delete off");
    QTest::newRow("sniffer off") << QStringList{"Command10"} << "Command10" << QStringList{"Empty", "SnifferOff"}
                                 << QList<int>{0, 0, 0, 0}
                                 << QStringList{"Sniffer Mode", "Site Survey", "LearnMode", "Delete Mode"}
                                 << QStringLiteral("Sniffer off, survey off, learn off, delete off");
    // Only the Command9 click is measured. It sends a pair that ends the sniffer, then its own
    // three frames, so SnifferOff goes out twice. The repetition and the order are both part of
    // what is compared.
    QTest::newRow("survey while sniffing")
        << QStringList{"Command10"} << "Command9"
        << QStringList{"Empty", "SnifferOff", "Empty", "SnifferOff", "SurveyOn"} << QList<int>{0, -1, 0, 0}
        << QStringList{"Sniffer Mode", "Survey active", "LearnMode", "Delete Mode"}
        << QStringLiteral("Sniffer off, survey on, learn off, delete off");
    // The mirror case has the other order: the sniffer's own three frames come first, the pair
    // ending survey after them. Command9 then reads "Survey Mode", not the "Site Survey" it
    // started with, because switching survey off writes a different caption.
    QTest::newRow("sniffer while surveying")
        << QStringList{"Command9"} << "Command10"
        << QStringList{"Empty", "SnifferOn", "SurveyOff", "Empty", "SurveyOff"} << QList<int>{-1, 0, 0, 0}
        << QStringList{"Sniffer active", "Survey Mode", "LearnMode", "Delete Mode"}
        << QStringLiteral("Sniffer on, survey off, learn off, delete off");
    QTest::newRow("survey off") << QStringList{"Command9"} << "Command9" << QStringList{"Empty", "SurveyOff"}
                                << QList<int>{0, 0, 0, 0}
                                << QStringList{"Sniffer Mode", "Survey Mode", "LearnMode", "Delete Mode"}
                                << QStringLiteral("Sniffer off, survey off, learn off, delete off");
    QTest::newRow("learn on") << QStringList{} << "Command11" << QStringList{"Empty", "LearnOn"}
                              << QList<int>{0, 0, -1, 0}
                              << QStringList{"Sniffer Mode", "Site Survey", "Learn active", "Delete Mode"}
                              << QStringLiteral("Sniffer off, survey off, learn on, delete off");
    // As with survey, the caption after switching off ("Learn Mode") differs from the one at the
    // start ("LearnMode"), so the captions tell a mode never used from one switched off.
    QTest::newRow("learn off") << QStringList{"Command11"} << "Command11" << QStringList{"Empty", "LearnOff"}
                               << QList<int>{0, 0, 0, 0}
                               << QStringList{"Sniffer Mode", "Site Survey", "Learn Mode", "Delete Mode"}
                               << QStringLiteral("Sniffer off, survey off, learn off, delete off");
    // Five frames switch learn, sniffer and survey off even when none of them is on. The captions
    // of those three keep their starting text, since no active mode had to be ended.
    QTest::newRow("delete on from rest") << QStringList{} << "Command12"
                                         << QStringList{"Empty", "LearnOff", "Empty", "SnifferOff", "SurveyOff"}
                                         << QList<int>{0, 0, 0, -1}
                                         << QStringList{"Sniffer Mode", "Site Survey", "LearnMode", "Delete active"}
                                         << QStringLiteral("Sniffer off, survey off, learn off, delete on");
    // The five frames from rest, then one pair for each mode that was really on: survey first,
    // learn second, nine frames in all. The sniffer was off and adds no pair. That both were on
    // also shows that learn leaves survey running.
    QTest::newRow("delete on with survey, sniffer off, learn")
        << QStringList{"Command9", "Command11"} << "Command12"
        << QStringList{"Empty", "LearnOff",  "Empty", "SnifferOff", "SurveyOff",
                       "Empty", "SurveyOff", "Empty", "LearnOff"}
        << QList<int>{0, 0, 0, -1} << QStringList{"Sniffer Mode", "Survey Mode", "Learn Mode", "Delete active"}
        << QStringLiteral("Sniffer off, survey off, learn off, delete on");
    // Here the sniffer is the one active mode, so the five frames are followed by a single Empty,
    // SnifferOff pair.
    QTest::newRow("delete on while sniffing")
        << QStringList{"Command10"} << "Command12"
        << QStringList{"Empty", "LearnOff", "Empty", "SnifferOff", "SurveyOff", "Empty", "SnifferOff"}
        << QList<int>{0, 0, 0, -1} << QStringList{"Sniffer Mode", "Site Survey", "LearnMode", "Delete active"}
        << QStringLiteral("Sniffer off, survey off, learn off, delete on");
    // Leaving delete mode changes the flag, the caption and the frame on screen, but the repeater
    // is told nothing.
    QTest::newRow("delete off sends nothing")
        << QStringList{"Command12"} << "Command12" << QStringList{} << QList<int>{0, 0, 0, 0}
        << QStringList{"Sniffer Mode", "Site Survey", "LearnMode", "Delete Mode"}
        << QStringLiteral("Sniffer off, survey off, learn off, delete off");
}

// The mode table runs on the workflows alone: no window, no port.
void TestModes::transitions()
{
    QFETCH(QStringList, before);
    QFETCH(QString, click);
    QFETCH(QStringList, frames);
    QFETCH(QList<int>, flags);
    QFETCH(QStringList, captions);
    QFETCH(QString, modes);
    ModSniffer state;
    // byName below reads its frames from these presets, so the presets must be built first. The
    // table therefore checks which frames go out and in what order, not the bytes inside them.
    BuildPresetFrames(state.Frames);
    Workflows workflows(state, QString());
    using Handler = WorkflowOutcome (Workflows::*)(const WorkflowInputs &);
    const QHash<QString, Handler> handlers = {{"Command10", &Workflows::Command10_Click},
                                              {"Command9", &Workflows::Command9_Click},
                                              {"Command11", &Workflows::Command11_Click},
                                              {"Command12", &Workflows::Command12_Click}};
    // The form's captions, changed by every outcome in turn.
    QHash<WorkflowOutcome::Button, QString> shown = {{WorkflowOutcome::Button::Command10, "Sniffer Mode"},
                                                     {WorkflowOutcome::Button::Command9, "Site Survey"},
                                                     {WorkflowOutcome::Button::Command11, "LearnMode"},
                                                     {WorkflowOutcome::Button::Command12, "Delete Mode"}};
    // Kept outside the loop like the captions: an outcome that does not mention the delete frame
    // leaves its last visibility standing.
    bool deleteFrameShown = false;
    WorkflowOutcome last;
    WorkflowInputs in;
    in.connected = true;
    // Clicks run in order on the same state, with the measured one last. "last" is overwritten
    // each time, so the frames of the preparing clicks are never compared, while captions and
    // flags carry their effect forward.
    for (const QString &name : before + QStringList{click}) {
        // value() on a missing key would return a null member pointer, and calling through it is
        // undefined behaviour; a wrong name in a row has to stop here.
        QVERIFY2(handlers.contains(name), qPrintable(name));
        last = (workflows.*handlers.value(name))(in);
        for (const auto &[button, text] : last.captions)
            shown[button] = text;
        for (const auto &[frame, visible] : last.shown) {
            if (frame == WorkflowOutcome::Frame::Delete)
                deleteFrameShown = visible;
        }
    }
    const QHash<QString, QByteArray> byName = {
        {"Empty", state.Frames.CmdEmpty},           {"SnifferOn", state.Frames.CmdSnifferOn},
        {"SnifferOff", state.Frames.CmdSnifferOff}, {"SurveyOn", state.Frames.CmdSurveyOn},
        {"SurveyOff", state.Frames.CmdSurveyOff},   {"LearnOn", state.Frames.CmdLearnOn},
        {"LearnOff", state.Frames.CmdLearnOff}};
    Frames expected;
    for (const QString &f : frames)
        expected << byName.value(f);
    QCOMPARE(last.frames, expected);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    QCOMPARE((QList<int>{state.SnifferActive, state.SurveyActive, state.LearnActive, state.DeleteActive}), flags);
    QCOMPARE((QStringList{shown[WorkflowOutcome::Button::Command10], shown[WorkflowOutcome::Button::Command9],
                          shown[WorkflowOutcome::Button::Command11], shown[WorkflowOutcome::Button::Command12]}),
             captions);
    // The delete frame has to be on screen exactly when the delete flag, fourth in the list, is
    // not 0.
    QCOMPARE(deleteFrameShown, flags[3] != 0);
    QCOMPARE(ModeLineText(state, false), modes);
}

void TestModes::deleteModeListsZones()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.state.Zones.ZoneID[0] = "AAAAA";
    w.state.Zones.ZoneID[5] = "BBBBB";
    // Index 48 holds an ID as well but must not reach the list, unlike indexes 0 and 5.
    w.state.Zones.ZoneID[48] = "NOTME";
    // Planted before the click: if the list were added to instead of refilled, the count would be
    // 3 and "stale" would come first.
    w.ui<QListWidget>("List5")->addItem("stale");
    w.ui<QPushButton>("Command12")->click();
    QCOMPARE(w.ui<QListWidget>("List5")->count(), 2);
    QCOMPARE(w.ui<QListWidget>("List5")->item(0)->text(), QStringLiteral("AAAAA"));
    QCOMPARE(w.ui<QListWidget>("List5")->item(1)->text(), QStringLiteral("BBBBB"));
}

void TestModes::learnLeavesDeleteMode()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command12")->click();
    // Drops the frames that switched delete mode on, so that the next comparison sees the learn
    // click alone.
    w.takeFrames();
    w.ui<QPushButton>("Command11")->click();
    // Two frames, the same as learn from rest: ending delete mode on the way adds none.
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), w.LearnOn()}));
    // isHidden() reads the frame's own state. isVisible() would also depend on the window being
    // shown, which this test does not do.
    QVERIFY(w.ui<QGroupBox>("frameDelete")->isHidden());
    QCOMPARE(w.ui<QPushButton>("Command12")->text(), QStringLiteral("Delete Mode"));
    QCOMPARE(w.ui<QPushButton>("Command11")->text(), QStringLiteral("Learn active"));
    QCOMPARE(w.state.DeleteActive, qint16(0));
}

void TestModes::dashboard()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command5")->click();
    QVERIFY(!w.ui<QGroupBox>("frameZoneOverview")->isHidden());
    QCOMPARE(w.ui<QPushButton>("Command5")->text(), QStringLiteral("Close Dashboard"));
    // Opening the dashboard also switches the sniffer on, with the same three frames as a click on
    // Command10.
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), w.SnifferOn(), w.SurveyOff()}));
    QCOMPARE(w.ui<QPushButton>("Command10")->text(), QStringLiteral("Sniffer active"));

    w.ui<QPushButton>("Command5")->click();
    QVERIFY(w.ui<QGroupBox>("frameZoneOverview")->isHidden());
    QCOMPARE(w.ui<QPushButton>("Command5")->text(), QStringLiteral("Show Dashboard"));
    QVERIFY(w.takeFrames().isEmpty());
    // Closing the dashboard leaves the sniffer running, which is why opening it again further down
    // has nothing to send.
    QCOMPARE(w.state.SnifferActive, qint16(-1));

    w.ui<QPushButton>("Command5")->click(); // sniffer already on: nothing sent
    QVERIFY(w.takeFrames().isEmpty());
}

void TestModes::framesKeepTheirStackingOrder_data()
{
    QTest::addColumn<QStringList>("clicks");
    // This row and the next click the same two buttons in opposite order; the stacking must come
    // out the same, whichever frame was opened last.
    QTest::newRow("dashboard, then delete mode") << QStringList{"Command5", "Command12"};
    QTest::newRow("delete mode, then dashboard") << QStringList{"Command12", "Command5"};
    QTest::newRow("extended functions, then dashboard") << QStringList{"btnExtendedMode", "Command5"};
    QTest::newRow("discovery, dashboard, extended, delete")
        << QStringList{"Command6", "Command5", "btnExtendedMode", "Command12"};
    // Three clicks on Command5 open, close and reopen the dashboard, so it is the frame shown last
    // and still has to lie behind the other three.
    QTest::newRow("dashboard closed and shown again over all")
        << QStringList{"Command12", "Command6", "btnExtendedMode", "Command5", "Command5", "Command5"};
}

// Front to back: "Extended Functions", "Delete devices", "Sensor discovery",
// the dashboard, the traffic list; after any sequence of clicks, the control
// under each frame's centre is the frontmost shown frame there.
void TestModes::framesKeepTheirStackingOrder()
{
    QFETCH(QStringList, clicks);
    ConnectedWindow w;
    QVERIFY(w.connected);
    // childAt() skips hidden widgets and needs the final layout, so the window has to be on screen
    // before positions mean anything.
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    for (const QString &name : clicks) {
        auto *button = w.window->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // geometry() is relative to a widget's parent and childAt() to the widget it is called on.
    // Comparing the two relies on the listed frames being direct children of the central widget.
    QWidget *central = w.window->centralWidget();
    const QList<QWidget *> order = {w.ui<QGroupBox>("FrameExtendedMode"), w.ui<QGroupBox>("frameDelete"),
                                    w.ui<QGroupBox>("frameDiscover"), w.ui<QGroupBox>("frameZoneOverview"),
                                    w.ui<TextListView>("List4")};
    for (QWidget *frame : order) {
        if (frame->isHidden())
            continue;
        const QPoint centre = frame->geometry().center();
        QWidget *expected = nullptr;
        // The order runs front to back, so the first shown frame containing the point is the one
        // that must be hit. The frame being checked contains its own centre, so expected is set by
        // the end of the loop.
        for (QWidget *candidate : order) {
            if (!candidate->isHidden() && candidate->geometry().contains(centre)) {
                expected = candidate;
                break;
            }
        }
        // childAt() returns the innermost widget, perhaps a label or button inside the frame,
        // hence the ancestor check beside the plain comparison.
        QWidget *hit = central->childAt(centre);
        QVERIFY2(hit && (hit == expected || expected->isAncestorOf(hit)),
                 qPrintable(QStringLiteral("at the centre of %1: %2, expected %3")
                                .arg(frame->objectName(), hit ? hit->objectName() : QStringLiteral("nothing"),
                                     expected->objectName())));
    }
}

// A repeater left in sniffer mode sends records before this tool set anything.
void TestModes::recordsArrivingWithoutSnifferSet()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    QCOMPARE(w.window->modeLineText(), QStringLiteral("Sniffer off, survey off, learn off, delete off"));
    QVERIFY(w.pty.write(SnifferLine("AAAAA").line()));
    // The record travels through the pty and is read in the event loop. Waiting for the device
    // count makes sure it was handled before the mode line is judged.
    QTRY_COMPARE(w.state.Devices.deviceCount(), 1);
    // Fired by hand so that the line is brought up to date without waiting for the timer's
    // interval.
    tavik::test::fire(w.window.get(), "Timer4");
    QCOMPARE(w.window->modeLineText(),
             QStringLiteral("Sniffer not set by this tool; records arriving; survey off, learn off, delete off"));
    // Once the tool switched the sniffer, its own record holds.
    w.ui<QPushButton>("Command10")->click();
    // No timer is fired between the click and this check: the click itself must update the line.
    QCOMPARE(w.window->modeLineText(), QStringLiteral("Sniffer on, survey off, learn off, delete off"));
    w.ui<QPushButton>("Command10")->click();
    // A new ID moves the device count from 1 to 2, which proves that the record arrived. The line
    // must still say "Sniffer off", because a switch made by the tool outweighs records that keep
    // coming.
    QVERIFY(w.pty.write(SnifferLine("BBBBB").line()));
    QTRY_COMPARE(w.state.Devices.deviceCount(), 2);
    tavik::test::fire(w.window.get(), "Timer4");
    QCOMPARE(w.window->modeLineText(), QStringLiteral("Sniffer off, survey off, learn off, delete off"));
}

// Silence is judged while the tool listens: from sniffer on until the
// device list is read, and not after a Disconnect.
void TestModes::listeningFollowsTheModes()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    // A reference, so the checks below follow the live state as the clicks change it.
    const DeviceHealth &health = w.state.Health;
    const auto now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    QVERIFY(!health.listeningAt(now()));
    w.ui<QPushButton>("Command10")->click(); // sniffer on
    QVERIFY(health.listeningAssured());
    // An hour ahead and without a single record: while the sniffer is on, listening does not run
    // out with time.
    QVERIFY(health.listeningAt(now() + 3600 * 1000));
    w.ui<QPushButton>("Command13")->click(); // Load Rep.dev.: the sniffer goes off
    QVERIFY(!health.listeningAt(now()));
    // No list arrives in this test, so the timer is fired by hand to get past the reading. An open
    // reading counts as not listening, as linkRules() in tst_outcomes.cpp shows, and would hide
    // the effect of survey.
    tavik::test::fire(w.window.get(), "Timer5");
    w.ui<QPushButton>("Command9")->click(); // survey on
    QVERIFY(health.listeningAt(now() + 1000));
    w.ui<QPushButton>("Command2")->click(); // Disconnect
    QVERIFY(!health.listeningAt(now()));
    // The survey flag outlives a Disconnect, so the next timer tick must not take it as a reason
    // to listen again.
    tavik::test::fire(w.window.get(), "Timer4");
    QVERIFY(!health.listeningAssured());
}

// QTEST_MAIN creates the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestModes)
#include "tst_modes.moc"
