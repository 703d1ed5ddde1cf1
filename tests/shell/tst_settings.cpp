// "Settings..." on the real window: the dialog driven by keyboard and mouse,
// app.ini written byte for byte in its format, or left alone when it holds
// what the tool does not understand.

#include "support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {
// The file is opened without text mode, so the bytes come back as they are on disk, `\r\n`
// included. A file that cannot be opened gives "(missing)" instead of an empty array, which keeps
// an absent file apart from an empty one in a failed comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Runs `drive` on the settings dialog once it is open, then lets the action finish.
void withDialog(WindowFixture &f, const std::function<void(QDialog *)> &drive)
{
    bool driven = false;
    // Queued before the action is triggered, because trigger() does not come back until the dialog
    // has closed. The zero timer fires in the dialog's own event loop, where the dialog is the
    // active modal widget.
    QTimer::singleShot(0, f.window.get(), [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("SettingsDialog"));
        drive(dialog);
        driven = true;
        // A check that fails inside `drive` returns from `drive` alone and leaves the dialog open.
        // Rejecting it here ends its event loop, so trigger() can return.
        if (dialog->isVisible())
            dialog->reject();
    });
    f.ui<QAction>("Settings")->trigger();
    QVERIFY(driven);
}

QPushButton *okButton(QDialog *dialog)
{
    return control<QDialogButtonBox>(dialog, "settingsButtons")->button(QDialogButtonBox::Ok);
}
} // namespace

// Each test starts a window on an app.ini of its own, or on none, works the dialog through
// withDialog(), then compares the file, the state and the window with what the dialog was told.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writtenFromTheDialog();
    void fileNotUnderstoodIsLeftAlone();
    void cancelChangesNothing();
    void firstStartIsKnown();
};

void TestSettings::writtenFromTheDialog()
{
    WindowFixture f({.settings = "\"1\",\"N\",\"OFF\"\r\n"});
    const QString ini = QDir(f.dir.path()).filePath(QStringLiteral("app.ini"));
    QCOMPARE(f.window->statusLine().logging(), QStringLiteral("Not logging"));
    QVERIFY(f.ui<QMenu>("File")->actions().contains(f.ui<QAction>("Settings")));
    withDialog(f, [](QDialog *dialog) {
        // Every control is read by name.
        for (const char *name : {"settingsPort", "settingsLog", "settingsExtended", "settingsNote"}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control(dialog, name));
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), name);
        }
        auto *port = control<QComboBox>(dialog, "settingsPort");
        QCOMPARE(port->currentText(), QStringLiteral("1"));
        port->setFocus();
        // The old text is selected first, so the typed 2 replaces the 1; without it the field
        // could end up holding both digits.
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), QStringLiteral("2"));
        auto *log = control<QCheckBox>(dialog, "settingsLog");
        QVERIFY(!log->isChecked());
        log->setFocus();
        QTest::keyClick(log, Qt::Key_Space);
        auto *extended = control<QCheckBox>(dialog, "settingsExtended");
        // The click lands 8 pixels from the left edge, on the box itself. A check box can be wider
        // than its clickable part, and a click at its centre could then miss.
        QTest::mouseClick(extended, Qt::LeftButton, {}, QPoint(8, extended->height() / 2));
        QVERIFY(extended->isChecked());
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    });
    QCOMPARE(readFile(ini), QByteArray("\"2\",\"Y\",\"ON\"\r\n"));
    QCOMPARE(f.window->statusText(), QStringLiteral("Settings saved to %1").arg(QDir::toNativeSeparators(ini)));
    // In use at once.
    QCOMPARE(f.ui<QComboBox>("Combo2")->currentText(), QStringLiteral("2"));
    // isHidden() looks at the button's own flag, so the result does not depend on the window being
    // on screen.
    QVERIFY(!f.ui<QPushButton>("btnExtendedMode")->isHidden());
    QCOMPARE(f.state.LogSetting, QStringLiteral("Y"));
    QCOMPARE(f.window->statusLine().logging(), QStringLiteral("Logging to RepeaterLog.txt"));

    // The next start reads them.
    f.restart();
    QCOMPARE(f.ui<QComboBox>("Combo2")->currentText(), QStringLiteral("2"));
    QVERIFY(!f.ui<QPushButton>("btnExtendedMode")->isHidden());
}

void TestSettings::fileNotUnderstoodIsLeftAlone()
{
    // The first line alone would be understood, as the test above shows; it is the second record
    // that makes the file more than the tool knows.
    const QByteArray other("\"1\",\"N\",\"OFF\"\r\n\"COM9\",\"extra\"\r\n");
    WindowFixture f({.settings = other});
    const QString ini = QDir(f.dir.path()).filePath(QStringLiteral("app.ini"));
    withDialog(f, [](QDialog *dialog) {
        const QString note = control<QLabel>(dialog, "settingsNote")->text();
        QVERIFY2(note.contains(QStringLiteral("app.ini is not written")) &&
                     note.contains(QStringLiteral("holds more than")) &&
                     note.endsWith(QStringLiteral("Changes hold for this run only.")),
                 qPrintable(note));
        auto *log = control<QCheckBox>(dialog, "settingsLog");
        log->setFocus();
        QTest::keyClick(log, Qt::Key_Space);
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    });
    QCOMPARE(readFile(ini), other);
    QVERIFY2(f.window->statusText().startsWith(QStringLiteral("Settings changed for this run only.")),
             qPrintable(f.window->statusText()));
    // The change reached the running state although the file kept its N.
    QCOMPARE(f.state.LogSetting, QStringLiteral("Y"));
    QVERIFY(f.messenger.told.isEmpty());
}

void TestSettings::cancelChangesNothing()
{
    // Written without quotes and line end on purpose: saving gives the quoted form with `\r\n`, so
    // even a rewrite of unchanged values would show in the comparison below.
    WindowFixture f({.settings = "1,N,OFF"});
    const QString ini = QDir(f.dir.path()).filePath(QStringLiteral("app.ini"));
    withDialog(f, [](QDialog *dialog) {
        auto *log = control<QCheckBox>(dialog, "settingsLog");
        QTest::mouseClick(log, Qt::LeftButton, {}, QPoint(8, log->height() / 2));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QCOMPARE(readFile(ini), QByteArray("1,N,OFF"));
    QCOMPARE(f.state.LogSetting, QStringLiteral("N"));
    QVERIFY(f.window->statusText().isEmpty());
}

void TestSettings::firstStartIsKnown()
{
    WindowFixture none;
    QVERIFY(none.window->settingsFileMissing());
    // The dialog creates the file.
    withDialog(none, [](QDialog *dialog) {
        QVERIFY(control<QLabel>(dialog, "settingsNote")->text().contains(QStringLiteral("OK creates it")));
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    });
    // Asked of the same window, without a restart: saving has to update the answer too.
    QVERIFY(!none.window->settingsFileMissing());
    WindowFixture some({.settings = "1,N,OFF"});
    QVERIFY(!some.window->settingsFileMissing());
}

// Supplies main() with a QApplication. The moc file is included below it because the Q_OBJECT
// class is declared in this .cpp and not in a header.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
