// The main window as it stands after start-up.

#include "controls/LevelBar.h"
#include "controls/TextListView.h"
#include "support/TestSupport.h"
#include "view/MessagesWindow.h"
#include "view/ZoneDashboard.h"

#include "files/ToolSettings.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <sys/stat.h>

#include "data/SnifferParser.h"

using namespace tavik;
using namespace tavik::test;

namespace {

// The casts run in turn and the first that fits gives the text: a check box or push button counts
// as a QAbstractButton, and a combo box answers with its current text, so Combo3's "caption" in
// controls_data() is the "0" it starts with. A widget of none of these kinds, such as a list,
// gives an empty string.
QString captionOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return QString();
}

// Port numbers count from one and the device names from zero, so port 1 becomes /dev/ttyS0 and
// port 2 becomes /dev/ttyS1. The remaining fields are left empty or zero. startUpSettings() builds
// its own list, in which the two numbers are equal.
QList<PortEntry> ports(std::initializer_list<int> numbers)
{
    QList<PortEntry> list;
    for (int n : numbers)
        list.append(PortEntry{n, QStringLiteral("/dev/ttyS%1").arg(n - 1), {}, {}, {}, 0, 0});
    return list;
}

} // namespace

// QTest runs each slot by itself, and a slot ending in _data fills the table whose rows are fed
// one at a time to the slot it is named after. A test that needs a window builds its own
// WindowFixture on the stack, so no window, table or settings file carries over from one test to
// the next, and the order of the slots does not matter. Timer4's work is triggered by hand through
// fire() where a test depends on it, rather than by waiting for its interval.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls_data();
    void controls();
    void stacking();
    void windowAndLegend();
    void menusAndTimers();
    void ownSettingsFileHostile_data();
    void ownSettingsFileHostile();
    void zonePanels();
    void startUpSettings_data();
    void startUpSettings();
    void presetFramesBuilt();
    void titleIsTheCaptionAlone();
    void legendAndStatusLineReadable();
    void typedTextIsNotAddedToTheLists();
    void deviceTableFullIsShown();
    void longLinesAreShownInPart();
    void messagesKeptWhole();
    void screenshot();
};

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // A QRect serves only as a carrier of four numbers here; controls() divides them by 15 before
    // comparing them with pixels.
    QTest::addColumn<QRect>("twips"); // left, top, width, height
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("enabled");

    // The control's name is both the row's tag and the key for findChild(), so it has to be unique
    // in the table. A row that gives neither flag expects a control that is not hidden and is
    // enabled. An empty caption means the text is not compared.
    auto row = [](const char *name, const char *caption, QRect r, bool hidden = false, bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << r << hidden << enabled;
    };
    row("List4", "", {120, 0, 14535, 7980});
    row("List3", "", {3960, 120, 8175, 5100});
    row("Command4", "Clear List", {2520, 5880, 1095, 375});
    row("List1", "", {480, 120, 3615, 5340});
    // These frames lie over one another in the upper area and start hidden. Which of them would be
    // in front is checked in stacking().
    row("frameZoneOverview", "ZoneOverview", {120, 0, 14535, 8295}, true);
    row("frameDelete", "Delete devices", {4680, 1440, 6735, 6495}, true);
    row("frameDiscover", "Sensor discovery", {5760, 2400, 4695, 4095}, true);
    row("FrameExtendedMode", "Extended Functions", {4800, 1800, 4935, 3855}, true);
    // Positions are relative to the control's own parent, as QWidget::x() and y() are, so small
    // values here do not mean the window's corner. Inside a hidden frame the expected flag is
    // still "not hidden", because isHidden() tells of the control itself.
    row("Label15", "Devices learned into Repeater", {360, 360, 2295, 375});
    row("List5", "", {360, 720, 2295, 5130});
    row("Command14", ">>", {2880, 3120, 855, 495});
    row("Label16", "Devices to be deleted", {3960, 360, 2535, 375});
    row("List6", "", {3960, 720, 2415, 5130});
    // The ampersand is part of what text() returns for a button with a mnemonic, so it belongs in
    // the expected caption.
    row("Command15", "&OK", {2400, 6120, 975, 255});
    row("Command16", "&Cancel", {3480, 6120, 975, 255});
    row("chkEnableDiscovery", "Enable discovery", {120, 360, 1815, 255});
    row("chkEnableShortRange", "Short Range", {2160, 360, 2175, 255});
    row("Label17", "Discovered", {120, 720, 1335, 255});
    row("Label18", "Learn-in", {3240, 720, 1215, 255});
    row("List2", "", {120, 960, 1335, 2595});
    row("List7", "", {3240, 960, 1215, 2595});
    row("Combo1", "-", {1560, 2160, 1095, 315});
    row("Command17", ">>", {2760, 2160, 375, 255});
    row("Command7", "Clear List", {240, 3720, 975, 255}, false, false);
    row("Command18", "Learn Sensors", {1440, 3720, 1215, 255});
    row("Command19", "Cancel", {2880, 3720, 1095, 255});
    row("Command21", "Send \"Learn-In\" Packet ", {360, 600, 4335, 375});
    row("Command24", "Request Repeater ID Code", {360, 1080, 4335, 375});
    row("Command22", "Set Repeater ID", {1560, 1680, 2415, 375});
    row("Command23", "back", {2160, 3360, 735, 255});
    row("Combo3", "0", {360, 1680, 1095, 315});
    row("Check1", "-6dB Switch", {360, 2400, 2895, 615});
    row("Frame1", "Repeater Status", {120, 8400, 1455, 2055});
    row("Shape3", "", {120, 240, 255, 255});
    row("Shape4", "", {120, 600, 255, 255});
    row("Shape1", "", {120, 960, 255, 255});
    row("Shape2", "", {120, 1320, 255, 255});
    row("Frame2", "Control", {1680, 8400, 1815, 2055});
    row("Label19", "Comport", {120, 240, 735, 375});
    row("Combo2", "", {840, 240, 735, 315});
    row("Command1", "Connect", {240, 600, 1215, 375});
    row("Command2", "Disconnect", {240, 1080, 1215, 375}, false, false);
    row("Command3", "Quit", {240, 1560, 1215, 375});
    row("Frame3", "Functions", {3600, 8400, 3375, 2055});
    row("Command10", "Sniffer Mode", {120, 240, 1455, 255}, false, false);
    row("Command13", "Load Rep.dev.", {1680, 240, 1455, 255}, false, false);
    row("Command9", "Site Survey", {120, 600, 1455, 255}, false, false);
    row("Command11", "LearnMode", {1680, 600, 1455, 255}, false, false);
    row("Command6", "Discover ID", {120, 960, 1455, 255}, false, false);
    row("Command12", "Delete Mode", {1680, 960, 1455, 255}, false, false);
    row("Command5", "Show Dashboard", {840, 1320, 1455, 255}, false, false);
    row("Command8", "Load Sensorlist", {120, 1680, 1455, 255}, false, false);
    row("Command20", "Save Sensorlist", {1680, 1680, 1455, 255}, false, false);
    row("btnExtendedMode", "EF", {2400, 1320, 735, 255}, true, false);
    row("Frame4", "Explanations", {7080, 8400, 7455, 2055});
    row("Label9", "Status", {120, 240, 855, 255});
    // The caption is left empty so that it is not compared; windowAndLegend() checks the whole
    // legend text.
    row("Label10", "", {840, 240, 4695, 1335});
    row("Label11", "RSSI", {5760, 480, 735, 255});
    row("Label12", "Ideal", {6240, 240, 855, 255});
    row("Label13", "Good", {6240, 480, 855, 255});
    row("Label14", "Bad", {6240, 720, 855, 255});
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(bool, hidden);
    QFETCH(bool, enabled);
    // A new window is built for each row, so what is compared is the start-up state and nothing an
    // earlier row left behind.
    WindowFixture f;
    auto *w = f.window->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    if (!caption.isEmpty())
        QCOMPARE(captionOf(w), caption);
    // Fifteen twips make one pixel: Command4 at 2520, 5880 with 1095 by 375 is expected at 168,
    // 392 with 73 by 25. One pixel either way is allowed on each of the four values.
    const QRect px(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    QVERIFY2(
        qAbs(w->x() - px.x()) <= 1 && qAbs(w->y() - px.y()) <= 1 && qAbs(w->width() - px.width()) <= 1 &&
            qAbs(w->height() - px.height()) <= 1,
        qPrintable(
            QStringLiteral("%1 at %2,%3 %4x%5").arg(name).arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
    // The window is never shown in this test, so isVisible() would be false for every control.
    // isHidden() still tells a control that was hidden on purpose from one that merely waits for
    // its window.
    QCOMPARE(w->isHidden(), hidden);
    QCOMPARE(w->isEnabled(), enabled);
    // A screen reader needs something to say for the control: an accessible name, a caption, or,
    // for lists and combo boxes, their own contents.
    QVERIFY(!w->accessibleName().isEmpty() || !captionOf(w).isEmpty() || qobject_cast<QAbstractItemView *>(w) ||
            qobject_cast<QComboBox *>(w));
}

// Checks the stacking order twice over: first from the order of the child list, then by counting
// paint events, which shows that updates to covered controls cost no painting.
void TestMainWindow::stacking()
{
    WindowFixture f;
    // Front to back among the overlapping controls of the upper area.
    const QStringList order = {"FrameExtendedMode", "frameDelete", "frameDiscover",
                               "frameZoneOverview", "List4",       "List3",
                               "Command4",          "List1"};
    const QObjectList children = f.window->centralWidget()->children();
    // Starts above any possible index, so the first name passes whatever its place is.
    int previous = INT_MAX;
    for (const QString &name : order) {
        QWidget *w = f.window->findChild<QWidget *>(name);
        QVERIFY(w);
        // Qt keeps sibling widgets in children() from back to front, so going from the front
        // control to the back one the index has to fall at each step. Raising or lowering a
        // control moves it in this list.
        const int at = int(children.indexOf(w));
        QVERIFY2(at < previous, qPrintable(name));
        previous = at;
    }

    // What the traffic list covers is updated but never painted: neither
    // itself nor the list's edges over it again.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Leaves time for the first painting to finish before the counting is set up.
    QTest::qWait(50);
    struct PaintCount : QObject
    {
        // Only counts and returns false, so the event still reaches the widget and painting goes
        // on as it would without the filter.
        bool eventFilter(QObject *o, QEvent *e) override
        {
            // A paint of a list arrives at its viewport, not at the list itself, so the name is
            // looked for upwards through the parents. This needs a named control above each
            // watched widget; the widgets watched below are all found by name or are descendants
            // of one that was.
            if (e->type() == QEvent::Paint) {
                // By the control's own name: its viewport and bars are "qt_..."
                while (o->objectName().isEmpty() || o->objectName().startsWith(QLatin1String("qt_")))
                    o = o->parent();
                ++counts[o->objectName()];
            }
            return false;
        }
        // Paint events by control name, with those of a control's inner widgets added to its own.
        // A name that was never painted has no entry, and value() then gives 0.
        QHash<QString, int> counts;
    } paints;
    const QStringList covered = {"List3", "Command4", "List1"};
    auto *traffic = f.ui<TextListView>("List4");
    QList<QWidget *> watched = {traffic, traffic->viewport(), traffic->verticalScrollBar()};
    // Each covered control is watched together with all its descendants, so a paint of a viewport
    // or a scroll bar is noticed as well.
    for (const QString &name : covered) {
        auto *w = f.ui(qPrintable(name));
        watched << w << w->findChildren<QWidget *>();
    }
    for (QWidget *w : watched)
        w->installEventFilter(&paints);
    // Lists that grow a scroll bar are laid out again, and that repaints the
    // traffic list over them once; what counts is each update after.
    f.ui<TextListView>("List1")->addItems(QStringList(40, QStringLiteral("event")));
    // Long enough for the new scroll bar's layout and the repaint it causes to be over, so that
    // they are counted before the clear and not after it.
    QTest::qWait(400);
    paints.counts.clear();
    // The same kind of update again, now with the scroll bar in place. This one, the summary line
    // and the button's update are the ones measured.
    f.ui<TextListView>("List1")->addItems(QStringList(40, QStringLiteral("event")));
    f.ui<TextListView>("List3")->addItem(QStringLiteral("summary"));
    f.ui("Command4")->update();
    QTest::qWait(400);
    // value() is read for the covered controls first and then for the traffic list, because an
    // update beneath could also show up as a repaint of the list above it.
    for (const QString &name : covered)
        QCOMPARE(paints.counts.value(name), 0);
    QCOMPARE(paints.counts.value(QStringLiteral("List4")), 0);
    // The counter-check: a line added to the traffic list itself must be painted. Without it, the
    // zeros above would also come from a filter that counts nothing.
    traffic->addItem(QStringLiteral("line"));
    QTRY_VERIFY(paints.counts.value(QStringLiteral("List4")) > 0);
    // Nor does anything lie over the traffic list: a line drawn where one much
    // like it was draws only the characters that differ.
    for (int burst = 0; burst < 4; ++burst) {
        // The number is padded to ten digits, so burst 1 with i = 3 gives 0000000023. Lines differ
        // in these digits alone and keep their length, which lets a row be redrawn over the one
        // before it in part.
        QStringList lines;
        for (int i = 0; i < 20; ++i)
            lines << QStringLiteral("   %1         ..s    1A2B3     12          -54")
                         .arg(burst * 20 + i, 10, 10, QLatin1Char('0'));
        traffic->addItems(lines);
        QTest::qWait(300); // bursts a screen update apart
    }
    // The count is above zero only if at least one row took the partial way of drawing; how many
    // did depends on timing and is not fixed here.
    QVERIFY(traffic->rowsDrawnInPart() > 0);
}

void TestMainWindow::windowAndLegend()
{
    WindowFixture f;
    frmMain &w = *f.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Corvane- Tavik Diagnostics tool"));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    // The legend is laid out with runs of spaces, whose lengths are part of the comparison; u' '
    // repeated 13, 45, 40 or 47 times must match exactly.
    QCOMPARE(control<QLabel>(&w, "Label10")->text(),
             QStringLiteral("-OK- = All ok ; -S- = Supervision ; B = Low Battery ;") + QString(13, u' ') +
                 QStringLiteral("A1=Alarm1 ; A2 = Alarm2 ; T = Tamper") + QString(45, u' ') +
                 QStringLiteral("EX:S/O = external input short/open ;") + QString(40, u' ') +
                 QStringLiteral("EX:DR = external input Dual Resistor") + QString(45, u' ') +
                 QStringLiteral("SB = Sensor Button pressed(Smoke)") + QString(47, u' ') +
                 QStringLiteral("T:xx C = Temperatur at Sensor"));
    QCOMPARE(control<Lamp>(&w, "Shape3")->FillColor(), 0x808080u);
    QCOMPARE(control<Lamp>(&w, "Shape4")->FillColor(), 0x808080u);
    QCOMPARE(control<Lamp>(&w, "Shape1")->FillColor(), 0x0000FFu);
    QCOMPARE(control<Lamp>(&w, "Shape2")->FillColor(), 0xFFFFFFu);
    QCOMPARE(control<QLabel>(&w, "Label12")->palette().color(QPalette::Window), QColor(0, 255, 0));
    QVERIFY(!control<QCheckBox>(&w, "chkEnableDiscovery")->isChecked());
    QVERIFY(control<QCheckBox>(&w, "chkEnableShortRange")->isChecked());
    QVERIFY(!control<QCheckBox>(&w, "Check1")->isChecked());
    // In this mode each click toggles one row, so several devices can be chosen without holding a
    // modifier key.
    QCOMPARE(control<QListWidget>(&w, "List5")->selectionMode(), QAbstractItemView::MultiSelection);
    QStringList types;
    for (int i = 0; i < control<QComboBox>(&w, "Combo1")->count(); ++i)
        types << control<QComboBox>(&w, "Combo1")->itemText(i);
    QCOMPARE(types, QStringList({"PIR", "DUAL", "DWS", "SHOCK", "PANIC", "UNIVERSAL", "REPEATER"}));
    QCOMPARE(control<QComboBox>(&w, "Combo3")->count(), 16);
    QCOMPARE(control<QComboBox>(&w, "Combo3")->itemText(15), QStringLiteral("15"));
    // The line settings are compared in the state and again on the port object, since a change to
    // only one of them would leave the two apart.
    QCOMPARE(w.state().CommSettings, QStringLiteral("57600,N,8,1"));
    QCOMPARE(w.session().MSComm1.Settings(), QStringLiteral("57600,N,8,1"));
    QCOMPARE(w.session().MSComm1.Handshaking(), 0);
    QCOMPARE(w.session().MSComm1.SThreshold(), 1);
    // Building the window must not open the port by itself.
    QVERIFY(!w.session().MSComm1.PortOpen());
}

void TestMainWindow::menusAndTimers()
{
    WindowFixture f;
    frmMain &w = *f.window;
    QCOMPARE(control<QMenu>(&w, "File")->title(), QStringLiteral("&Connection"));
    QCOMPARE(control<QAction>(&w, "Connect")->text(), QStringLiteral("&Connect"));
    QCOMPARE(control<QAction>(&w, "Disconnect")->text(), QStringLiteral("&Disconnect"));
    QCOMPARE(control<QAction>(&w, "Exit")->text(), QStringLiteral("&Exit"));
    QCOMPARE(control<QAction>(&w, "Info")->text(), QStringLiteral("&Info"));
    // Timer3 and Timer4 run from start-up, while Timer5 has its interval set but stays stopped.
    QVERIFY(control<QTimer>(&w, "Timer3")->isActive());
    QCOMPARE(control<QTimer>(&w, "Timer3")->interval(), 500);
    QVERIFY(control<QTimer>(&w, "Timer4")->isActive());
    QCOMPARE(control<QTimer>(&w, "Timer4")->interval(), 1500);
    QVERIFY(!control<QTimer>(&w, "Timer5")->isActive());
    QCOMPARE(control<QTimer>(&w, "Timer5")->interval(), 2000);

    // The fixture counts the request to quit, so triggering Exit here does not end the test run.
    control<QAction>(&w, "Exit")->trigger();
    QCOMPARE(f.quitCalls, 1);
}

void TestMainWindow::ownSettingsFileHostile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("usable"); // read, and the choice saved
    // A file that can be read counts as usable even if its contents make no sense. The kinds
    // marked false are refused as a whole, and then nothing is saved to them either.
    QTest::newRow("garbage and quotes") << "garbage" << true;
    QTest::newRow("UTF-8 with a byte-order mark") << "bom" << true;
    QTest::newRow("a FIFO nobody writes") << "fifo" << false;
    QTest::newRow("a link to /dev/zero") << "zero" << false;
    QTest::newRow("50 MB") << "huge" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void TestMainWindow::ownSettingsFileHostile()
{
    QFETCH(QString, kind);
    QFETCH(bool, usable);
    // The window first starts without the prepared file. The file is put in place afterwards and
    // met at the restart below.
    WindowFixture f;
    const QString path = QDir(f.dir.path()).filePath(QStringLiteral("tavik-diag.ini"));
    QFile file(path);
    if (kind == QLatin1String("garbage") || kind == QLatin1String("bom") || kind == QLatin1String("huge")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("garbage"))
            file.write("\"\"\"[[[\n=\"x\n\0\xff[Connection]\nReconnectAutomatically=\"maybe\"\n");
        else if (kind == QLatin1String("bom"))
            file.write("\xEF\xBB\xBF[Connection]\r\nReconnectAutomatically=true\r\n");
        else
            file.resize(50 * 1024 * 1024);
        file.close();
    } else if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does
        // here.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("zero")) {
        // Reading /dev/zero never reaches an end, so only a check made before or during the read
        // gets past it.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("tavik-diag.ini")));
    }
    f.restart(); // would hang on a FIFO or /dev/zero if it were read
    // The status line stays empty exactly when the file was usable; for the other kinds the
    // refusal has already been reported at start-up.
    QCOMPARE(f.window->statusText().isEmpty(), usable);
    QAction *reconnect = f.ui<QAction>("ReconnectAutomatically");
    if (kind == QLatin1String("bom"))
        QVERIFY(reconnect->isChecked());
    // Flips the choice whatever it was, so that a save is attempted in each case. For an unusable
    // file the save must fail with an error, and that error is also what the status line shows.
    reconnect->setChecked(!reconnect->isChecked());
    QCOMPARE(f.window->toolSettings().error().isEmpty(), usable);
    if (!usable)
        QCOMPARE(f.window->statusText(), f.window->toolSettings().error());
    if (kind == QLatin1String("huge"))
        QCOMPARE(QFileInfo(path).size(), 50 * 1024 * 1024); // left as it was
}

void TestMainWindow::zonePanels()
{
    WindowFixture f;
    ZoneDashboard &d = f.window->dashboard();
    // The corner cases of a grid eight panels wide: the first panel, the last of the first row,
    // the first of the second row, and number 47, the last one looked at.
    for (int k : {0, 7, 8, 47}) {
        ZonePanel *p = d.panel(k);
        QCOMPARE(p->objectName(), QStringLiteral("frameZone(%1)").arg(k));
        QCOMPARE(p->title(), QStringLiteral("Sensor %1").arg(k + 1));
        // Column k % 8 and row k / 8 give the place, in twips turned into pixels. Panel 8 lies at
        // 0, 104; panel 47, in column 7 and row 5, at 840, 456.
        QCOMPARE(p->x(), 1800 * (k % 8) / 15);
        QCOMPARE(p->y(), (240 + 1320 * (k / 8)) / 15);
        for (QLineEdit *box : {p->txtID, p->txtStatus, p->txtRSSI, p->txtPktCnt}) {
            QVERIFY(box->isReadOnly());
            QVERIFY(box->text().isEmpty());
        }
        // Of the panels checked, only the first hides this box.
        QCOMPARE(p->txtRSSI->isHidden(), k == 0);
        QCOMPARE(p->lumoProgressBar1->minimum(), 0);
        QCOMPARE(p->lumoProgressBar1->maximum(), 100);
    }
    // The controls inside a panel carry its index in their object names, so they can be found from
    // the window without going through the panel.
    QVERIFY(f.window->findChild<QWidget *>(QStringLiteral("txtPktCnt(47)")));
    QVERIFY(f.window->findChild<QWidget *>(QStringLiteral("lumoProgressBar1(47)")));
}

void TestMainWindow::startUpSettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("fileExists");
    // The ports the machine is made to have. The port box is expected to offer exactly as many
    // entries, whatever the settings say.
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QString>("portBox");
    QTest::addColumn<bool>("efShown");
    // The port named in the settings is shown although only 1 and 3 exist; it is not replaced by
    // one that does.
    QTest::newRow("port 5 that does not exist") << QByteArray("5,N,OFF") << true << QList<int>{1, 3} << "5" << false;
    QTest::newRow("port 0 gives the lowest port") << QByteArray("0,N,OFF") << true << QList<int>{2, 3} << "2" << false;
    QTest::newRow("no settings file") << QByteArray() << false << QList<int>{4} << "4" << false;
    // With an empty first value the lowest port is taken, and the third value still counts: ON
    // shows the button.
    QTest::newRow("first value not a number") << QByteArray(",Y,ON") << true << QList<int>{1} << "1" << true;
    // The comparison is case-sensitive, so "on" leaves the button hidden.
    QTest::newRow("ON in lower case") << QByteArray("1,Y,on") << true << QList<int>{1} << "1" << false;
    QTest::newRow("no port and no file") << QByteArray() << false << QList<int>{} << "" << false;
    QTest::newRow("no port, file names one") << QByteArray("7") << true << QList<int>{} << "7" << false;
    // The first value may also be a device path, which is shown as it stands.
    QTest::newRow("file names a device") << QByteArray("/tmp/tavik-sim,N,OFF") << true << QList<int>{1}
                                         << "/tmp/tavik-sim" << false;
}

void TestMainWindow::startUpSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, fileExists);
    QFETCH(QList<int>, present);
    QFETCH(QString, portBox);
    QFETCH(bool, efShown);
    QList<PortEntry> list;
    for (int n : present)
        list.append(PortEntry{n, QStringLiteral("/dev/ttyS%1").arg(n), {}, {}, {}, 0, 0});
    WindowOptions options{.ports = list};
    // Without a file the option is left unset, which is a different case from a file with empty
    // contents.
    if (fileExists)
        options.settings = settings;
    WindowFixture f(options);
    QCOMPARE(f.ui<QComboBox>("Combo2")->currentText(), portBox);
    // A port taken from the settings appears as the box's text without becoming an entry: with "5"
    // and ports 1 and 3 the count stays 2.
    QCOMPARE(f.ui<QComboBox>("Combo2")->count(), present.size());
    QCOMPARE(!f.ui<QPushButton>("btnExtendedMode")->isHidden(), efShown);
    // Shown or not, the button starts disabled.
    QVERIFY(!f.ui<QPushButton>("btnExtendedMode")->isEnabled());
    // An odd or absent settings file must not bring up a message or a question at start-up.
    QVERIFY(f.messenger.told.isEmpty());
    QVERIFY(f.messenger.asked.isEmpty());
}

// The command frames are ready once the window is built, with no port opened, and the device table
// starts at its first row.
void TestMainWindow::presetFramesBuilt()
{
    WindowFixture f;
    QCOMPARE(hex(f.state.Frames.CmdEmpty), QStringLiteral("C0 11 2A 00 FF FF"));
    QCOMPARE(hex(f.state.Frames.CmdReadDevices), QStringLiteral("C0 11 2A 01 0C FF FF"));
    QCOMPARE(f.state.Devices.NextRow(), 0);
}

// Qt returns the application name when no display name was set, so the two being equal shows that
// none was set apart from it.
void TestMainWindow::titleIsTheCaptionAlone()
{
    ConfigureApplication();
    // A display name of its own would be appended to the window's title by the platform.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    WindowFixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Corvane- Tavik Diagnostics tool"));
}

void TestMainWindow::legendAndStatusLineReadable()
{
    WindowFixture f;
    QAccessibleInterface *legend = QAccessible::queryAccessibleInterface(f.ui<QLabel>("Label10"));
    QVERIFY(legend);
    // The name is kept short and the long text goes into the description, so a reader can announce
    // the label without reciting the whole legend.
    QCOMPARE(legend->text(QAccessible::Name), QStringLiteral("Status legend"));
    const QString text = legend->text(QAccessible::Description);
    // Searches for pieces instead of comparing the whole, so the runs of spaces between them do
    // not matter here.
    for (const char *piece : {"-OK- = All ok ; -S- = Supervision ; B = Low Battery ;",
                              "A1=Alarm1 ; A2 = Alarm2 ; T = Tamper", "T:xx C = Temperatur at Sensor"})
        QVERIFY2(text.contains(QLatin1String(piece)), piece);
    f.window->showStatus(QStringLiteral("Something to see"));
    auto *status = f.ui<QLabel>("statusText");
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(status);
    QVERIFY(line);
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Something to see"));
    // The status line sits below the drawn layout, which keeps its size.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The lower edge of Frame1, turned into window coordinates so that it can be compared with the
    // status line, which may have another parent.
    const int layoutBottom =
        f.ui<QGroupBox>("Frame1")->mapTo(f.window.get(), QPoint(0, f.ui<QGroupBox>("Frame1")->height())).y();
    QVERIFY(status->mapTo(f.window.get(), QPoint(0, 0)).y() >= layoutBottom);
    QVERIFY(status->isVisible());
}

void TestMainWindow::typedTextIsNotAddedToTheLists()
{
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Both boxes can be typed into. By default Qt adds the typed text to an editable combo box as
    // a new entry when Return is pressed, so the count would grow by one if that were not switched
    // off.
    for (QComboBox *box : {f.ui<QComboBox>("Combo1"), f.ui<QComboBox>("Combo3")}) {
        const int count = box->count();
        // With everything selected, the typed characters replace the old text instead of being
        // added to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("1F"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->count(), count);
        QCOMPARE(box->currentText(), QStringLiteral("1F"));
    }
}

void TestMainWindow::deviceTableFullIsShown()
{
    WindowFixture f;
    // Five more distinct devices than the table holds. The IDs run 10000, 10001 and so on in
    // hexadecimal, five characters each as the line layout needs.
    for (int i = 0; i < DeviceTable::Capacity + 5; ++i) {
        // Begins as 100 blanks, and each replacement puts in as many characters as it takes out,
        // so the later offsets stay right: the ID fills positions 29 to 33 and the status 96 to
        // 98.
        QByteArray line(100, ' ');
        line.replace(24, 1, "s").replace(29, 5, QByteArray::number(0x10000 + i, 16)).replace(96, 3, "000");
        ParseRepeaterLine(f.state, line + "\r\n");
    }
    // The parser only changes the state; the notice reaches the status line at this tick.
    fire(f.window.get(), "Timer4");
    QCOMPARE(f.window->statusText(), DeviceTableFullText);
    // The text has to name the ways out of the full table, so renaming either command means
    // changing it too.
    QVERIFY(DeviceTableFullText.contains(QStringLiteral("Clear List")));
    QVERIFY(DeviceTableFullText.contains(QStringLiteral("Unload Sensorlist")));
    fire(f.window.get(), "Timer4"); // still full: the same line, nothing repeated
    QCOMPARE(f.window->statusText(), DeviceTableFullText);
    QVERIFY(f.messenger.told.isEmpty());
    // Once the table has room again, the next tick takes the notice away by itself.
    f.state.Devices.ClearDeviceTable();
    fire(f.window.get(), "Timer4");
    QVERIFY(f.window->statusText().isEmpty());
}

void TestMainWindow::longLinesAreShownInPart()
{
    QCOMPARE(ShownLine("ABCDE\r\n"), QStringLiteral("ABCDE"));
    // 32000 characters and "END" make the 32003 reported below; the line end is not counted.
    const QByteArray longLine = QByteArray(32000, 'x') + "END\r\n";
    const QString shown = ShownLine(longLine);
    QVERIFY(shown.startsWith(QString(MaxShownLineChars, QLatin1Char('x')) + QChar(0x2026)));
    // Leaves fewer than 60 characters for the ellipsis and the note after it.
    QVERIFY(shown.size() < MaxShownLineChars + 60);
    QVERIFY(shown.contains(QStringLiteral("32003 characters")));
    // A line of exactly the limit is still shown whole, with no ellipsis; cutting starts one
    // character later.
    QCOMPARE(ShownLine(QByteArray(MaxShownLineChars, 'y') + "\r\n"), QString(MaxShownLineChars, QLatin1Char('y')));
}

void TestMainWindow::screenshot()
{
    WindowFixture f({.settings = "1,N,ON", .ports = ports({1, 2})});
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.ui<TextListView>("List4")->addItems({QStringLiteral("18 -52 -55 1 3F2A1 ... sample traffic line")});
    // Drawn whole, the traffic list and then the dashboard in front of it.
    const QImage traffic = f.window->grab().toImage();
    // Holds at a device pixel ratio of 1, since a grabbed image is measured in device pixels and
    // the window is not.
    QCOMPARE(traffic.size(), f.window->size());
    f.ui<QGroupBox>("frameZoneOverview")->show();
    // The dashboard was hidden for the first picture, so showing it must change what is drawn.
    QVERIFY(f.window->grab().toImage() != traffic);
}

// The status line has room for one line: a longer message is cut with a
// visible "...", and every message is kept whole with its time.
void TestMainWindow::messagesKeptWhole()
{
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The fixture's clock is set by hand, which makes the time stamps in the message list
    // predictable.
    f.clock = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9));
    const QString first = QStringLiteral("Reconnected after 3 s; lines sent while disconnected are lost");
    const QString longOne = QStringLiteral("The serial device /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00"
                                           "-port0 went away (unplugged or switched off). Waiting up to 10 minutes "
                                           "for it to come back, then the tool connects again.");
    f.window->showStatus(first);
    f.window->showStatus(longOne);
    auto *status = f.ui<QLabel>("statusText");
    // Only the visible text is shortened. The tooltip and the accessible name keep the full
    // message, so nothing is lost to someone who cannot see the end of the line.
    QVERIFY2(status->text().endsWith(QStringLiteral("...")) && status->text().size() < longOne.size(),
             qPrintable(status->text()));
    QCOMPARE(status->toolTip(), longOne);
    QCOMPARE(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name), longOne);
    // A click on the status line opens the messages, as View > Messages (Ctrl+M) does.
    QVERIFY(!f.window->messagesWindow());
    QTest::mouseClick(status, Qt::LeftButton);
    QTRY_VERIFY(f.window->messagesWindow() && f.window->messagesWindow()->isVisible());
    auto *list = control<QPlainTextEdit>(f.window->messagesWindow(), "messageList");
    // The first message is listed too, although the second had already replaced it on the status
    // line.
    QCOMPARE(list->toPlainText(),
             QStringLiteral("14:05:09  %1\n14:05:09  %2").arg(first, longOne)); // newest last, whole
    QVERIFY(list->isReadOnly());
    // A read-only text field can still be walked through and selected with the keyboard when this
    // flag is set.
    QVERIFY(list->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name),
             QStringLiteral("Status messages, newest last"));
    // New messages follow while it is open; copying takes them all.
    f.window->showStatus(QStringLiteral("Replay of x finished: 8,041 records"));
    QVERIFY(list->toPlainText().endsWith(QStringLiteral("Replay of x finished: 8,041 records")));
    QTest::mouseClick(control<QPushButton>(f.window->messagesWindow(), "copyMessages"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), list->toPlainText());
    f.window->messagesWindow()->close();
    // The window is gone only after the event loop has run, hence the wait; the pointer then reads
    // as null, which is what lets the shortcut below be seen to open it anew.
    QTRY_VERIFY(!f.window->messagesWindow());
    QAction *messages = control<QAction>(f.window.get(), "Messages");
    QCOMPARE(messages->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    // A shortcut reaches the window only while it is active, so this comes before the key press.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.window.get(), Qt::Key_M, Qt::ControlModifier);
    QTRY_VERIFY(f.window->messagesWindow() && f.window->messagesWindow()->isVisible());
    // Clearing the line is no message.
    f.window->showStatus(QString());
    // The two messages at the start and the replay notice make three; the empty text adds none.
    QCOMPARE(f.window->messages().entries().size(), 3);
}

// Supplies main() with a QApplication for the widgets. The .moc file is included after the class
// because Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
