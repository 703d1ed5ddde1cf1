// The about box and the way to the system information viewer.

#include "files/DataFolder.h"
#include "shell/frmAbout.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {
// Both key paths leave out the hive. They must match the paths the about box asks for, because the
// fakes are filled under these names and sysInfo compares the first query with one of them.
const QString MsinfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString LocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and "_data". The tests
// share no members: each builds its own fakes and box, so they can run alone or in another order.
class TestAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts();
    void okCloses();
    void sysInfo_data();
    void sysInfo();
    void sysInfoOnThisDesktop_data();
    void sysInfoOnThisDesktop();
    void getKeyValue_data();
    void getKeyValue();
    void pictures();
    void dataFolderChoice_data();
    void dataFolderChoice();
    void filesFolderShown();
};

void TestAbout::texts()
{
    FakeRegistry registry;
    FakeLauncher launcher;
    TestMessenger messenger;
    frmAbout about(registry, launcher, messenger);
    QCOMPARE(about.windowTitle(), QStringLiteral("About Corvane - Tavik Diagnostic Tool"));
    QCOMPARE(control<QLabel>(&about, "lblTitle")->text(), QStringLiteral("Corvane - Tavik Diagnostic Tool"));
    QCOMPARE(control<QLabel>(&about, "lblVersion")->text(), QStringLiteral("Version 1.0.4"));
    // Splitting at the newlines makes the places of the line breaks part of the check: the text
    // must give exactly these six lines, letter for letter.
    QCOMPARE(control<QLabel>(&about, "lblDescription")->text().split(QLatin1Char('\n')),
             QStringList({QStringLiteral("-OK- = All ok ; -S- = Supervision ; B = Low Battery ;"),
                          QStringLiteral("A1=Alarm1 ; A2 = Alarm2 ; T = Tamper"),
                          QStringLiteral("EX:S/O = external input short/open ;"),
                          QStringLiteral("EX:DR = external input Dual Resistor"),
                          QStringLiteral("SB = Sensor Button pressed(Smoke)"),
                          QStringLiteral("T:xx C = Temperatur at Sensor")}));
    QCOMPARE(control<QLabel>(&about, "Label11")->text(), QStringLiteral("RSSI"));
    QCOMPARE(control<QLabel>(&about, "Label12")->text(), QStringLiteral("Ideal"));
    QCOMPARE(control<QLabel>(&about, "Label13")->text(), QStringLiteral("Good"));
    QCOMPARE(control<QLabel>(&about, "Label14")->text(), QStringLiteral("Bad"));
    // The colours are read from the palette and not from drawn pixels, so the box need not be
    // shown here.
    QCOMPARE(control<QLabel>(&about, "Label12")->palette().color(QPalette::Window), QColor(0, 255, 0));
    QCOMPARE(control<QLabel>(&about, "Label13")->palette().color(QPalette::Window), QColor(255, 128, 0));
    QCOMPARE(control<QLabel>(&about, "Label14")->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(control<QLabel>(&about, "Label1")->text(), QStringLiteral("DIPSWITCH setting"));
    QCOMPARE(control<QPushButton>(&about, "cmdOK")->text(), QStringLiteral("OK"));
    QVERIFY(control<QPushButton>(&about, "cmdOK")->isDefault());
    QCOMPARE(control<QPushButton>(&about, "cmdSysInfo")->text(), QStringLiteral("&System Info..."));
    // A picture has no text of its own, so this name is what a screen reader can say for it.
    QVERIFY(!control<QLabel>(&about, "Image1")->accessibleName().isEmpty());
}

// The layout text is read by its ends: the start "installed" adds the desktop entry, and the end
// "blocked" puts a file in the way of the user's folder. "installed-blocked" does both.
void TestAbout::dataFolderChoice_data()
{
    QTest::addColumn<QString>("layout"); // what lies around the executable
    QTest::addColumn<bool>("exeWritable");
    QTest::addColumn<QString>("expected"); // "exe", "user"
    QTest::addColumn<bool>("errorTold");
    QTest::newRow("portable copy in a writable folder") << "portable" << true << "exe" << false;
    QTest::newRow("portable copy on a read-only medium") << "portable" << false << "user" << false;
    QTest::newRow("installed: its desktop entry beside it, even when writable")
        << "installed" << true << "user" << false;
    // With neither place usable the folder beside the executable is still returned, together with
    // an error text.
    QTest::newRow("installed, the user's folder cannot be made") << "installed-blocked" << false << "exe" << true;
}

void TestAbout::dataFolderChoice()
{
    QFETCH(QString, layout);
    QFETCH(bool, exeWritable);
    QFETCH(QString, expected);
    QFETCH(bool, errorTold);
    QTemporaryDir root;
    const QString exeDir = root.filePath(QStringLiteral("usr/bin"));
    // Not created here: where "user" is expected, the call under test has to make the whole path,
    // which is checked at the end.
    QString userDir = root.filePath(QStringLiteral("home/.local/share/tavik-diag"));
    QVERIFY(QDir().mkpath(exeDir));
    if (layout.startsWith(QLatin1String("installed"))) {
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/share/applications"))));
        QFile entry(root.filePath(QStringLiteral("usr/share/applications/")) + DesktopEntryName);
        // Opening for writing creates an empty file, so the entry can count only by being there.
        QVERIFY(entry.open(QIODevice::WriteOnly));
    }
    if (layout.endsWith(QLatin1String("blocked"))) {
        // A file where the user's folder should be made.
        QFile blocker(root.filePath(QStringLiteral("home")));
        // No folder can be made below a plain file, whatever rights the tests run with, so the
        // failure does not depend on permissions.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // The write check is replaced by the row's fixed answer for whatever folder is asked about. In
    // the read-only row it answers false throughout, yet the user's folder is chosen without an
    // error: that choice does not hang on this check.
    const DataFolder chosen = ChooseDataFolder(exeDir, userDir, [&](const QString &) { return exeWritable; });
    QCOMPARE(chosen.path, expected == QLatin1String("exe") ? exeDir : userDir);
    QCOMPARE(chosen.besideExecutable, expected == QLatin1String("exe"));
    QCOMPARE(!chosen.error.isEmpty(), errorTold);
    if (expected == QLatin1String("user"))
        QVERIFY(QFileInfo(userDir).isDir());
    QVERIFY(CanWriteIn(root.path()));
    // Names with a leading dot are hidden on Unix. Without QDir::Hidden the list would be empty
    // even if a probe file were left.
    QVERIFY(QDir(root.path())
                .entryList({QStringLiteral(".tavik*")}, QDir::Files | QDir::Hidden)
                .isEmpty()); // the probe left nothing
}

void TestAbout::filesFolderShown()
{
    // Info in the main window's menu bar opens the box with the window's folder.
    WindowFixture f;
    // Stays empty if the lambda never gets as far as the label, and the comparison at the end then
    // fails.
    QString shown;
    // Has to be queued before the action is triggered: the modal box runs its own event loop, and
    // this timer fires inside it.
    QTimer::singleShot(0, f.window.get(), [&] {
        auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
        QVERIFY(about);
        QLabel *files = control<QLabel>(about, "lblFiles");
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(files);
        // Asks for the accessible name, which is what a screen reader is given, and not for the
        // label's text.
        shown = access->text(QAccessible::Name);
        QVERIFY(files->geometry().bottom() < about->height()); // inside the box
        // Ends the modal loop, so that trigger() below can return.
        about->accept();
    });
    f.ui<QAction>("Info")->trigger();
    QCOMPARE(shown, QStringLiteral("Files (app.ini, RepeaterLog.txt, Sensorlist.app): %1")
                        .arg(QDir::toNativeSeparators(f.dir.path())));
}

void TestAbout::okCloses()
{
    FakeRegistry registry;
    FakeLauncher launcher;
    TestMessenger messenger;
    // The 0 is no key: it selects the mouse click on OK. Each way of closing gets a new box.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape), 0}) {
        frmAbout about(registry, launcher, messenger);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        if (key)
            QTest::keyClick(&about, Qt::Key(key));
        else
            QTest::mouseClick(control<QPushButton>(&about, "cmdOK"), Qt::LeftButton);
        QTRY_VERIFY(!about.isVisible());
    }
}

// "-" leaves the value out of the registry altogether, which differs from storing an empty text.
void TestAbout::sysInfo_data()
{
    QTest::addColumn<QString>("pathValue");     // "PATH" under the MSINFO key, "-" for none
    QTest::addColumn<QString>("locationValue"); // "MSINFO" under the location key, "-" for none
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QString>("started"); // empty: nothing started and the message shown
    // The list of existing files is empty here and the viewer is still started: a path from PATH
    // does not have to be in that list, unlike one built from the location.
    QTest::newRow("PATH value names the viewer") << "C:\\x\\msinfo32.exe"
                                                 << "-" << QStringList() << true << "C:\\x\\msinfo32.exe";
    QTest::newRow("PATH present but start fails") << "C:\\x\\msinfo32.exe"
                                                  << "-" << QStringList() << false << "";
    // The location is only a folder. The viewer's file name is added to it, so "C:\tools" becomes
    // "C:\tools\MSINFO32.EXE", and that file must exist.
    QTest::newRow("location with the viewer")
        << "-"
        << "C:\\tools" << QStringList{"C:\\tools\\MSINFO32.EXE"} << true << "C:\\tools\\MSINFO32.EXE";
    QTest::newRow("location without the viewer") << "-"
                                                 << "C:\\tools" << QStringList() << true << "";
    QTest::newRow("location, start fails") << "-"
                                           << "C:\\tools" << QStringList{"C:\\tools\\MSINFO32.EXE"} << false << "";
    QTest::newRow("neither value") << "-"
                                   << "-" << QStringList() << true << "";
}

void TestAbout::sysInfo()
{
    QFETCH(QString, pathValue);
    QFETCH(QString, locationValue);
    QFETCH(QStringList, existing);
    QFETCH(bool, startSucceeds);
    QFETCH(QString, started);
    FakeRegistry registry;
    FakeLauncher launcher;
    TestMessenger messenger;
    // Stored as a string with its closing NUL. The started path is compared without it, so the NUL
    // has to be dropped on the way.
    if (pathValue != QLatin1String("-"))
        registry.set(MsinfoKey, QStringLiteral("PATH"), 1, pathValue.toLatin1() + '\0');
    if (locationValue != QLatin1String("-"))
        registry.set(LocationKey, QStringLiteral("MSINFO"), 1, locationValue.toLatin1() + '\0');
    launcher.existing = existing;
    launcher.startSucceeds = startSucceeds;

    frmAbout about(registry, launcher, messenger);
    control<QPushButton>(&about, "cmdSysInfo")->click();
    // Comparing whole lists also catches a second start or a second message.
    QCOMPARE(launcher.started, started.isEmpty() ? QStringList() : QStringList{started});
    QCOMPARE(messenger.asked, started.isEmpty()
                                  ? QStringList{QStringLiteral("System Information Is Unavailable At This Time")}
                                  : QStringList());
    // Holds for every row: PATH is asked for first, even where only the location is set.
    QCOMPARE(registry.queries.first(), MsinfoKey + QStringLiteral("|PATH"));
}

void TestAbout::sysInfoOnThisDesktop_data()
{
    QTest::addColumn<QStringList>("onPath");
    QTest::addColumn<QString>("started"); // empty: the message
    QTest::newRow("none installed") << QStringList() << "";
    QTest::newRow("KDE's") << QStringList{"kinfocenter"} << "/usr/bin/kinfocenter";
    // The row names hardinfo last and it still wins, so the order of preference is the program's
    // own and not that of the row.
    QTest::newRow("the first of the list wins")
        << QStringList{"gnome-system-monitor", "hardinfo"} << "/usr/bin/hardinfo";
    QTest::newRow("an unknown program is not taken") << QStringList{"top"} << "";
}

// Where the Windows viewer does not exist, the desktop's own program is started.
void TestAbout::sysInfoOnThisDesktop()
{
    QFETCH(QStringList, onPath);
    QFETCH(QString, started);
    // Left empty, so neither registry value is found and the choice falls to the programs on the
    // path.
    FakeRegistry registry;
    FakeLauncher launcher;
    TestMessenger messenger;
    for (const QString &name : onPath)
        launcher.onPath.insert(name, QStringLiteral("/usr/bin/") + name);
    frmAbout about(registry, launcher, messenger);
    control<QPushButton>(&about, "cmdSysInfo")->click();
    QCOMPARE(launcher.started, started.isEmpty() ? QStringList() : QStringList{started});
    // Only the number of messages matters here; sysInfo checks the wording.
    QCOMPARE(messenger.asked.size(), started.isEmpty() ? 1 : 0);
}

void TestAbout::getKeyValue_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    // The length is given because QByteArray would otherwise stop at the NUL, and this row would
    // equal the next one.
    QTest::newRow("string with terminating NUL") << 1u << QByteArray("abc\0", 4) << "abc";
    QTest::newRow("string without NUL") << 1u << QByteArray("abc") << "abc";
    // The lowest byte comes first: 10 00 00 00 is hexadecimal 10, shown as the decimal text "16".
    QTest::newRow("32-bit number") << 4u << QByteArray("\x10\x00\x00\x00", 4) << "16";
    QTest::newRow("other type leaves the text") << 3u << QByteArray("\x01\x02", 2) << "before";
}

void TestAbout::getKeyValue()
{
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    FakeRegistry registry;
    registry.set(QStringLiteral("K"), QStringLiteral("V"), type, data);
    QString value = QStringLiteral("before");
    // True means that the value exists, not that it was converted: the row of the other type also
    // returns true, with "before" left in place.
    QVERIFY(GetKeyValue(registry, RegistryReader::HKEY_LOCAL_MACHINE, QStringLiteral("K"), QStringLiteral("V"), value));
    QCOMPARE(value, expected);

    // Nothing is stored under "W". The variable still holds text from the call above, so finding
    // it empty afterwards shows that a failed lookup clears it.
    QVERIFY(
        !GetKeyValue(registry, RegistryReader::HKEY_LOCAL_MACHINE, QStringLiteral("K"), QStringLiteral("W"), value));
    QVERIFY(value.isEmpty());
}

void TestAbout::pictures()
{
    FakeRegistry registry;
    FakeLauncher launcher;
    TestMessenger messenger;
    frmAbout about(registry, launcher, messenger);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // A picture that could not be loaded gives a null pixmap.
    QVERIFY(!control<QLabel>(&about, "Image1")->pixmap().isNull());
    QVERIFY(!control<QLabel>(&about, "Image2")->pixmap().isNull());
    // Draws the whole box into a pixmap; what it shows is not compared.
    QVERIFY(!about.grab().isNull());
}

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be found.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
