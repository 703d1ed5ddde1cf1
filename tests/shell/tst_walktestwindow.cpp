// The walk test on the real window against the simulated repeater's walk-test
// mode: each learned sensor tripped in turn, the score and the announcements
// as they come, the result kept with the visit; the same walk replayed from
// the traffic log, with and without "Tamper too"; the window read whole
// through the accessibility interface.

#include "shell/VisitControl.h"
#include "shell/WalkTestControl.h"
#include "support/SimProcess.h"
#include "support/TestSupport.h"
#include "view/WalkTestWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// Six learned sensors, every one heard well: only the walk's planned trip is weak.
const char *const Installation = "1A2B3 PIR -60 0 learned\n"
                                 "2B001 DWS -62 -66 learned\n"
                                 "3C010 SHOCK -58 0 learned\n"
                                 "4D100 DWS -61 0 learned\n"
                                 "70A01 KEYFOB -60 0 learned\n"
                                 "5E200 SHOCK -63 0 learned\n";
const QList<QByteArray> Learned{"1A2B3", "2B001", "3C010", "4D100", "70A01", "5E200"};

// The zone table as a sensor list would load it.
void learn(ModSniffer &state)
{
    for (int k = 0; k < Learned.size(); ++k) {
        state.Zones.ZoneID[size_t(k)] = Learned.at(k);
        state.Zones.ZoneLabel[size_t(k)] = QStringLiteral("Room %1").arg(k + 1);
    }
}

} // namespace

class TestWalkTestWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walkAgainstTheSimulatorThenReplayed();
};

void TestWalkTestWindow::walkAgainstTheSimulatorThenReplayed()
{
    QTemporaryDir simDir;
    QFile site(simDir.filePath(QStringLiteral("site.txt")));
    QVERIFY(site.open(QIODevice::WriteOnly));
    site.write(Installation);
    site.close();
    Simulator sim(simDir.path(), {"--installation", site.fileName(), "--walk-test", "0.6"});
    QVERIFY(sim.started);
    WindowFixture f({.settings = "\"" + sim.link.toLocal8Bit() + "\",Y,ON\r\n"});
    f.visitAnswer = VisitDetails{QStringLiteral("Quay"), {}, {}, {}, {}};
    f.ui<QComboBox>("Combo2")->setEditText(sim.link);
    f.ui<QPushButton>("Command1")->click();
    QVERIFY(QTest::qWaitFor([&] { return f.ui<QPushButton>("Command10")->isEnabled(); }, 5000));
    learn(f.state);

    f.ui<QAction>("WalkTest")->trigger();
    WalkTestWindow *w = f.window->walkTest().window();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->table()->model()->rowCount(), 6);
    // No engine to speak with: the window says so once, with what to install,
    // and the zones are confirmed by beeps; the voice's controls are off.
    auto *note = control<QLabel>(w, "walkVoiceNote");
    QTRY_VERIFY(!note->isHidden());
    QVERIFY2(note->text().startsWith(QStringLiteral("The speech engine \"none\" is not installed.")) &&
                 note->text().contains(QStringLiteral("qt6-speech-speechd-plugin")),
             qPrintable(note->text()));
    // Every control and caption read by name.
    for (const char *name : {"walkTamperToo", "walkStart", "walkFinish", "walkAbort", "walkFullScreen", "walkMute",
                             "walkVoice", "walkVolume", "walkRate", "walkTryVoice", "walkLastHeard", "walkProgress",
                             "walkVoiceNote", "walkFilter", "walkWaitingOnly", "walkTable"}) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control(w, name));
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), name);
    }
    const QString noteText = note->text();
    QCOMPARE(control<QComboBox>(w, "walkVoice")->currentText(), QStringLiteral("Beeps"));
    QVERIFY(!control<QComboBox>(w, "walkVoice")->isEnabled());
    QVERIFY(!control(w, "walkVolume")->isEnabled() && !control(w, "walkRate")->isEnabled());

    // Full screen and back, by click and by keyboard.
    auto *fullScreen = control<QPushButton>(w, "walkFullScreen");
    QTest::mouseClick(fullScreen, Qt::LeftButton);
    QVERIFY(w->windowState().testFlag(Qt::WindowFullScreen));
    fullScreen->setFocus();
    QTest::keyClick(fullScreen, Qt::Key_Space);
    QVERIFY(!w->windowState().testFlag(Qt::WindowFullScreen));
    QVERIFY(w->progress().startsWith(QStringLiteral("6 zones to test")));
    QTest::mouseClick(control<QPushButton>(w, "walkStart"), Qt::LeftButton);
    QVERIFY(f.window->walkTest().running());
    // The repeater's walk begins with the tool's first frame.
    f.ui<QPushButton>("Command24")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->progress().startsWith(QStringLiteral("6 of 6 zones passed, 1 weak")), 20000);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(w->table());
    QStringList states;
    for (int row = 0; row < 6; ++row)
        states << table->tableInterface()->cellAt(row, WalkTestModel::Id)->text(QAccessible::Name) + QLatin1Char(' ') +
                      table->tableInterface()->cellAt(row, WalkTestModel::State)->text(QAccessible::Name);
    QVERIFY2(states.at(3).startsWith(QStringLiteral("4D100 passed at")) &&
                 states.at(3).endsWith(QStringLiteral("weak")),
             qPrintable(states.join(QLatin1Char('\n'))));
    // Confirmed as they came, by beeps here.
    QTRY_VERIFY(f.window->walkTest().announcer().said().size() >= 6);
    QStringList said;
    for (const Announcement &a : f.window->walkTest().announcer().said())
        said << a.text;
    QVERIFY2(said.contains(QStringLiteral("Zone 1, Room 1, passed")), qPrintable(said.join(QLatin1Char('|'))));
    QCOMPARE(note->text(), noteText); // said once, not at every zone
    QVERIFY(f.window->walkTest().beeps().beeps() >= 6);
    QVERIFY(!w->lastHeard().isEmpty());

    // Finish: the result goes with the visit.
    QTest::mouseClick(control<QPushButton>(w, "walkFinish"), Qt::LeftButton);
    QVERIFY(!f.window->walkTest().running());
    const std::optional<Visit> &visit = f.window->visits().current();
    QVERIFY(visit && visit->walkTest);
    QCOMPARE(visit->walkTest->passed(), 6);
    QCOMPARE(visit->walkTest->weak(), 1);
    QCOMPARE(f.window->statusText(), QStringLiteral("Walk test: 6 of 6 passed, 1 weak; kept with the visit."));

    // The same walk replayed from the log: the same score; with "Tamper too"
    // only the sensor whose tamper was tripped passes.
    f.ui<QPushButton>("Command2")->click();
    const QString log = QDir(f.dir.path()).filePath(QStringLiteral("RepeaterLog.txt"));
    for (const bool tamperToo : {false, true}) {
        f.visitAnswer.reset();
        QVERIFY(f.window->startReplay(log, 1));
        f.window->replay().setPaused(true);
        learn(f.state);
        auto *tamper = control<QCheckBox>(w, "walkTamperToo");
        if (tamper->isChecked() != tamperToo) {
            tamper->setFocus();
            QTest::keyClick(tamper, Qt::Key_Space);
        }
        QTest::mouseClick(control<QPushButton>(w, "walkStart"), Qt::LeftButton);
        f.window->replay().setSpeed(Replay::MaxSpeed);
        f.window->replay().setPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->replay().isRunning(), 20000);
        QVERIFY2(w->progress().startsWith(tamperToo ? QStringLiteral("1 of 6 zones passed")
                                                    : QStringLiteral("6 of 6 zones passed, 1 weak")),
                 qPrintable(w->progress()));
        QTest::mouseClick(control<QPushButton>(w, "walkAbort"), Qt::LeftButton);
        QVERIFY(!f.window->walkTest().running());
    }
}

QTEST_MAIN(TestWalkTestWindow)
#include "tst_walktestwindow.moc"
