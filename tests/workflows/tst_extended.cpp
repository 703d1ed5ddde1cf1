// Extended functions.

#include "WorkflowFixture.h"
#include "workflows/Workflows.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>

using namespace tavik;
using namespace tavik::test;
using Frames = QList<QByteArray>;

// Covers the extended panel. Command21, Command24, Command22 with the ID in Combo3, and the switch
// Check1 each send an empty frame followed by their own. If the port is closed, or the ID cannot
// be read, nothing goes out and the technician gets a message instead.
class TestExtended : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void panelOpensAndCloses();
    void commands();
    void setRepeaterId_data();
    void setRepeaterId();
    void closedPortIsTold();
    void attenuationSendsOnEveryChange_data();
    void attenuationSendsOnEveryChange();
    void attenuationRefusedPutsTheBoxBack();
};

// Opening and closing only shows and hides the panel; the repeater is told nothing.
void TestExtended::panelOpensAndCloses()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    QVERIFY(!w.ui<QPushButton>("btnExtendedMode")->isHidden());
    w.ui<QPushButton>("btnExtendedMode")->click();
    QVERIFY(!w.ui<QGroupBox>("FrameExtendedMode")->isHidden());
    w.ui<QPushButton>("Command23")->click();
    QVERIFY(w.ui<QGroupBox>("FrameExtendedMode")->isHidden());
    QVERIFY(w.takeFrames().isEmpty());
}

void TestExtended::commands()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("Command21")->click();
    w.ui<QPushButton>("Command24")->click();
    w.ui<QCheckBox>("Check1")->click();
    w.ui<QCheckBox>("Check1")->click();
    // Checking the box sends 80 and unchecking it sends FF. In the last frame the first FF after
    // 00 is therefore the value, and the two that follow end the frame as in the others.
    QCOMPARE(
        w.takeFrames(),
        (Frames{w.Empty(), fromHex("C0 11 2A 02 0F 08 FF FF"), w.Empty(), fromHex("C0 11 2A 02 0F 06 FF FF"), w.Empty(),
                fromHex("C0 11 2A 03 06 00 80 FF FF"), w.Empty(), fromHex("C0 11 2A 03 06 00 FF FF FF")}));
}

// The text is read as one or two hexadecimal digits, with blanks around it ignored. So "10" means
// the byte 10 in hexadecimal, not ten.
void TestExtended::setRepeaterId_data()
{
    QTest::addColumn<QString>("text");
    // A row for ID 0 would need a QByteArray built with an explicit length: the literal "\x00"
    // gives an empty array, which means refused here.
    QTest::addColumn<QByteArray>("idByte"); // empty: refused with a message
    QTest::newRow("entry 9") << "9" << QByteArray("\x09");
    QTest::newRow("entry 10 travels as 0x10") << "10" << QByteArray("\x10");
    QTest::newRow("entry 15") << "15" << QByteArray("\x15");
    QTest::newRow("typed 1F") << "1F" << QByteArray("\x1F");
    // Three digits do not fit the single ID byte, so the text is refused and not cut short.
    QTest::newRow("typed 100 has no byte") << "100" << QByteArray();
    QTest::newRow("no hexadecimal digit") << "x" << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("typed FF") << "ff" << QByteArray("\xFF");
    QTest::newRow("blanks around") << " 7 " << QByteArray("\x07");
    // A prefix, a sign or a point is refused, though a more lenient number reader might take such
    // text and send an ID nobody meant.
    QTest::newRow("0x10 is not two digits") << "0x10" << QByteArray();
    QTest::newRow("1G has a letter past F") << "1G" << QByteArray();
    QTest::newRow("7.9 has a point") << "7.9" << QByteArray();
    QTest::newRow("minus sign") << "-1" << QByteArray();
}

void TestExtended::setRepeaterId()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, idByte);
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QComboBox>("Combo3")->setEditText(text);
    w.ui<QPushButton>("Command22")->click();
    if (idByte.isEmpty()) {
        QVERIFY(w.takeFrames().isEmpty());
        QCOMPARE(w.messenger.told.size(), 1);
        QVERIFY(w.messenger.told[0].contains(QStringLiteral("from 0 to FF")));
        // A refusal ends here, as there is no frame to compare.
        return;
    }
    // The ID byte goes between the fixed start and the closing FF FF: "1F" gives C0 11 2A 03 0F 02
    // 1F FF FF.
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), fromHex("C0 11 2A 03 0F 02") + idByte + "\xFF\xFF"}));
}

void TestExtended::closedPortIsTold()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("btnExtendedMode")->click();
    w.ui<QPushButton>("Command2")->click(); // the panel stays open after a disconnect
    QVERIFY(!w.ui<QGroupBox>("FrameExtendedMode")->isHidden());
    w.ui<QPushButton>("Command21")->click();
    w.ui<QCheckBox>("Check1")->click();
    // Not even the empty frame goes out. The two commands bring one message each.
    QVERIFY(w.takeFrames().isEmpty());
    QCOMPARE(w.messenger.told, QStringList({NotConnectedText, NotConnectedText}));
}

namespace {
// Changes the state of the switch the way the row names.
void toggle(QCheckBox *box, const QString &how)
{
    if (how == QLatin1String("mouse")) {
        // The click goes near the left edge, where the indicator is. The middle of a wide check
        // box can lie beyond the part that takes clicks.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    } else if (how == QLatin1String("keyboard")) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    } else if (how == QLatin1String("accessibility")) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
        QVERIFY(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    } else {
        // setChecked() emits toggled but not clicked, so this way sends a frame only if the
        // sending hangs on the change of state.
        box->setChecked(!box->isChecked());
    }
}
} // namespace

void TestExtended::attenuationSendsOnEveryChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse click") << "mouse";
    QTest::newRow("space key") << "keyboard";
    QTest::newRow("accessibility action") << "accessibility";
    QTest::newRow("code") << "code";
}

void TestExtended::attenuationSendsOnEveryChange()
{
    QFETCH(QString, how);
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.window->show();
    // The mouse and key events need a window that is really on screen, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QTest::mouseClick(w.ui<QPushButton>("btnExtendedMode"), Qt::LeftButton);
    QVERIFY(w.ui<QCheckBox>("Check1")->isVisible());
    toggle(w.ui<QCheckBox>("Check1"), how);
    QVERIFY(w.ui<QCheckBox>("Check1")->isChecked());
    toggle(w.ui<QCheckBox>("Check1"), how);
    QVERIFY(!w.ui<QCheckBox>("Check1")->isChecked());
    // Exactly one pair of frames for each change. A handler that answered both the click and the
    // change of state would send twice and fail here.
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), fromHex("C0 11 2A 03 06 00 80 FF FF"), w.Empty(),
                                     fromHex("C0 11 2A 03 06 00 FF FF FF")}));
}

void TestExtended::attenuationRefusedPutsTheBoxBack()
{
    ConnectedWindow w;
    QVERIFY(w.connected);
    w.ui<QPushButton>("btnExtendedMode")->click();
    w.ui<QPushButton>("Command2")->click();
    w.ui<QCheckBox>("Check1")->click();
    // Nothing went out: the box shows what the repeater still has, and says why.
    QVERIFY(!w.ui<QCheckBox>("Check1")->isChecked());
    QVERIFY(w.takeFrames().isEmpty());
    // One message only: putting the box back is itself a change of state, but it must not try to
    // send again.
    QCOMPARE(w.messenger.told, QStringList{NotConnectedText});
    // So the next click, once connected, sends what the technician means: on.
    QVERIFY(w.connectTo(w.pty));
    // Connecting sends frames of its own, which are dropped before the click under test.
    w.takeFrames();
    w.ui<QCheckBox>("Check1")->click();
    QVERIFY(w.ui<QCheckBox>("Check1")->isChecked());
    // 80 is the value for on. Had the box stayed checked after the refusal, this click would have
    // unchecked it and sent FF.
    QCOMPARE(w.takeFrames(), (Frames{w.Empty(), fromHex("C0 11 2A 03 06 00 80 FF FF")}));
}

// These tests show and click real widgets, so they need the full application and not the one
// without a GUI.
QTEST_MAIN(TestExtended)
#include "tst_extended.moc"
