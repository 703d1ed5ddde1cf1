// The walk test heard for real: a throwaway sound server with a sink that
// plays into nothing, the tool's speech engine pointed at it, a zone tripped
// in a replay, and what the sink played recorded back from its monitor.

#include "files/TrafficLog.h"
#include "shell/WalkTestControl.h"
#include "support/SnifferLine.h"
#include "support/SoundServer.h"
#include "support/TestSupport.h"
#include "view/WalkTestWindow.h"
#include "walktest/SpeechVoice.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

QString writeAlarm(const QString &folder)
{
    const QByteArray line = SnifferLine("1A2B3", "s", "0000", "008", "-60").line();
    QFile file(QDir(folder).filePath(QStringLiteral("walk.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write('"' + LogText(QStringLiteral("14.12.2026 08:01:30"), line) + "\"\r\n");
    return file.fileName();
}

} // namespace

class TestWalkVoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zoneSpokenAloud();
};

void TestWalkVoice::zoneSpokenAloud()
{
    SoundServer sound;
    QVERIFY2(sound.start(), qPrintable(sound.error()));
    WindowFixture f({.speechEngine = QStringLiteral("speechd")});
    f.state.Zones.ZoneID[0] = "1A2B3";
    f.state.Zones.ZoneLabel[0] = QStringLiteral("Front door");

    f.ui<QAction>("WalkTest")->trigger();
    WalkTestWindow *w = f.window->walkTest().window();
    QVERIFY(w && w->isVisible());
    SpeechVoice *speech = f.window->walkTest().speech();
    QVERIFY(speech);
    // The speech server is started for the tool: that may take seconds, the window meanwhile alive.
    QTRY_VERIFY_WITH_TIMEOUT(speech->isOpen(), 30000);
    QVERIFY2(speech->problem().isEmpty(), qPrintable(speech->problem()));
    QVERIFY(control<QLabel>(w, "walkVoiceNote")->isHidden());

    // The engine's voices offered, the one in use read as the box's value.
    auto *voices = control<QComboBox>(w, "walkVoice");
    QVERIFY(voices->isEnabled() && voices->count() > 1);
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(voices);
    QCOMPARE(box->text(QAccessible::Value), speech->voiceName());
    const auto labels = box->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Voice:"));
    // Another voice and full volume chosen by keyboard, kept in the tool's settings.
    voices->setFocus();
    QTest::keyClick(voices, voices->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    const QString chosen = voices->currentText();
    QCOMPARE(speech->voiceName(), chosen);
    auto *volume = control<QSlider>(w, "walkVolume");
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_End);
    QCOMPARE(volume->value(), 100);
    {
        const QSettings ini(QDir(f.dir.path()).filePath(QStringLiteral("tavik-diag.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("WalkTest/Voice")).toString(), chosen);
        QCOMPARE(ini.value(QStringLiteral("WalkTest/Volume")).toInt(), 100);
    }

    // Before the trip the sink is silent.
    QVERIFY2(sound.startRecording(), qPrintable(sound.error()));
    QTest::qWait(600);
    const QByteArray before = sound.stopRecording();
    QVERIFY(before.size() > SoundServer::Rate / 2); // the silence was recorded
    QCOMPARE(SoundServer::loudSeconds(before), 0.0);

    // The zone tripped: its announcement is heard on the sink.
    const QString log = writeAlarm(f.dir.path());
    QVERIFY(f.window->startReplay(log, 1));
    f.window->replay().setPaused(true);
    f.state.Zones.ZoneID[0] = "1A2B3";
    f.state.Zones.ZoneLabel[0] = QStringLiteral("Front door");
    QTest::mouseClick(control<QPushButton>(w, "walkStart"), Qt::LeftButton);
    QVERIFY(f.window->walkTest().running());
    QVERIFY2(sound.startRecording(), qPrintable(sound.error()));
    f.window->replay().setSpeed(Replay::MaxSpeed);
    f.window->replay().setPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->walkTest().announcer().said().isEmpty(), 10000);
    QCOMPARE(f.window->walkTest().announcer().said().first().text, QStringLiteral("Zone 1, Front door, passed"));
    QTRY_VERIFY_WITH_TIMEOUT(!speech->speaking(), 20000);
    QTest::qWait(300); // the sound's tail through the sink
    const QByteArray spoken = sound.stopRecording();
    const double loud = SoundServer::loudSeconds(spoken);
    QVERIFY2(
        loud > 0.3,
        qPrintable(
            QStringLiteral("%1 s loud of %2 s recorded").arg(loud).arg(double(spoken.size()) / 2 / SoundServer::Rate)));
    QVERIFY(control<QLabel>(w, "walkVoiceNote")->isHidden());
    QCOMPARE(f.window->walkTest().beeps().beeps(), 0);

    // The volume reaches the engine: at nothing, "Try Voice" speaks unheard.
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_Home);
    QVERIFY2(sound.startRecording(), qPrintable(sound.error()));
    QTest::mouseClick(control<QPushButton>(w, "walkTryVoice"), Qt::LeftButton);
    QCOMPARE(f.window->walkTest().announcer().said().size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(speech->speaking(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!speech->speaking(), 20000);
    QTest::qWait(300);
    const QByteArray unheard = sound.stopRecording();
    QVERIFY(unheard.size() > SoundServer::Rate); // it spoke for more than a second
    QCOMPARE(SoundServer::loudSeconds(unheard), 0.0);
    // Both said through the voice, neither given up on.
    QVERIFY2(speech->problem().isEmpty(), qPrintable(speech->problem()));
    QVERIFY(control<QLabel>(w, "walkVoiceNote")->isHidden());
}

QTEST_MAIN(TestWalkVoice)
#include "tst_walkvoice.moc"
