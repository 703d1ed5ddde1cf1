// Visits on the real window: begun by the dialog at Connect, continued over
// a reconnection, a replay as a visit of its own, the repeater's ID code
// taken from its reply.

#include "archive/ArchiveKeeper.h"
#include "controls/LevelChart.h"
#include "presentation/InspectorModel.h"
#include "shell/ArchiveControl.h"
#include "support/CoreSupport.h"
#include "support/PgServer.h"
#include "support/TestSupport.h"
#include "view/InspectorWindow.h"
#include "view/SitesWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

// Plays the repeater on one end of a pseudo-terminal while the real window, built by
// WindowFixture, is connected to the other, and works the window by its own buttons and actions.
// The visit going on is read from visits().current(), the one that ended from visits().last(), and
// what was stored from the local archive, which a visit enters at Disconnect (Command2) at the
// latest. The fixture answers the visit dialog from visitAnswer and notes each purpose asked in
// visitAsks; passwordAnswer and saveFile serve the other questions. These must be set before the
// action that asks.
class TestVisitWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as one test. There is no init() or cleanup() here, so each
    // test builds its own fixture and terminal and nothing carries over from one to the next.
    void visitBegunByTheDialog();
    void skippedAndNamedLater();
    void visitContinuesOverAReconnection();
    void replayIsAVisitOfItsOwn();
    void savedWhileItGoesOn();
    void visitsGoToTheCompanyServer();
    void reportComparesWithTheLastVisit();
    void sitesWindow();
    void keptVisitReplayedAndReported();
    void repeaterIdFromItsReply();
};

void TestVisitWindow::visitBegunByTheDialog()
{
    // Declared before the fixture and so destroyed after it: the window is gone before its
    // terminal closes, and no lost connection is handled while the test is being torn down.
    PtyPair pty;
    WindowFixture f;
    f.env.editVisit = {}; // the real dialog
    f.restart();
    QVERIFY(f.ui<QMenu>("Visit")->actions().contains(f.ui<QAction>("NewVisit")));
    QVERIFY(f.window->statusLine().site().isEmpty());
    // The comma and the quotes are there on purpose: the name must come back from the used sites
    // in the settings as one entry, neither split nor with its quotes lost.
    const QString site = QStringLiteral("Harbour, \"North\" office");
    bool driven = false;
    // Queued before connectTo(), because the modal dialog keeps that call from returning. The
    // timer fires inside the dialog's own event loop, where the dialog is the active modal widget;
    // started after connectTo() it would come too late.
    QTimer::singleShot(0, f.window.get(), [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("VisitDialog"));
        // The fields must have names a screen reader can say. The object name is passed as the
        // message, so a failure tells which field lacks one.
        for (const char *name : {"visitSite", "visitCustomer", "visitTechnician", "visitRepeaterId", "visitNotes"}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control(dialog, name));
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), name);
        }
        QVERIFY(control<QPushButton>(dialog, "visitSkip")->isVisible());
        QTest::keyClicks(control<QLineEdit>(dialog, "visitSite"), site);
        QTest::keyClicks(control<QLineEdit>(dialog, "visitCustomer"), QStringLiteral("Port authority"));
        QTest::keyClicks(control<QLineEdit>(dialog, "visitTechnician"), QStringLiteral("R. Lind"));
        auto *notes = control<QPlainTextEdit>(dialog, "visitNotes");
        QTest::keyClicks(notes, QStringLiteral("Gate 3"));
        // In a multi-line field Return starts a new line and does not press the default button.
        // The notes must therefore arrive as "Gate 3\nkey at desk", with the dialog still open for
        // the second half.
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, QStringLiteral("key at desk"));
        QTest::mouseClick(control<QDialogButtonBox>(dialog, "visitButtons")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        // A failing QVERIFY inside the lambda leaves only the lambda, not the test. This flag is
        // set after the last click, so the check below knows that the dialog was worked through to
        // its end.
        driven = true;
    });
    QVERIFY(f.connectTo(pty));
    QVERIFY(driven);
    const std::optional<Visit> &v = f.window->visits().current();
    QVERIFY(v);
    QCOMPARE(v->details.site, site);
    QCOMPARE(v->details.customer, QStringLiteral("Port authority"));
    QCOMPARE(v->details.notes, QStringLiteral("Gate 3\nkey at desk"));
    QCOMPARE(v->source.kind, VisitSource::Live);
    QCOMPARE(v->source.device, pty.slavePath());
    QCOMPARE(f.window->statusLine().site(), QStringLiteral("Site: %1").arg(site));
    auto *siteLine = f.ui<QLabel>("siteLine");
    QVERIFY(siteLine->toolTip().contains(QStringLiteral("Technician: R. Lind")));
    QVERIFY(QAccessible::queryAccessibleInterface(siteLine)->text(QAccessible::Description).contains(pty.slavePath()));
    // The site is offered at the next visit.
    QCOMPARE(f.window->toolSettings().usedSites(), QStringList{site});

    // Disconnect ends it; the next Connect asks again.
    f.ui<QPushButton>("Command2")->click();
    // Read afresh after the Disconnect: current() is empty now, and the same visit is found under
    // last().
    QVERIFY(!f.window->visits().current());
    QCOMPARE(f.window->visits().last()->details.site, site);
    QVERIFY(f.window->statusLine().site().isEmpty());
}

// Leaves visitAnswer unset, which stands for a skipped dialog. The visit begins all the same, as
// an unnamed site, and gets its name later without being begun anew.
void TestVisitWindow::skippedAndNamedLater()
{
    PtyPair pty;
    WindowFixture f;
    QVERIFY(f.connectTo(pty));
    QCOMPARE(f.visitAsks, (QList<VisitDialogPurpose>{VisitDialogPurpose::AtConnect}));
    QCOMPARE(f.window->statusLine().site(), QStringLiteral("Site: unnamed site"));
    f.visitAnswer = VisitDetails{QStringLiteral("Dock 7"), {}, {}, {}, {}};
    // Changes the details of the visit that is going on. The purpose noted is Details and not
    // AtConnect, and the source device checked next is still the one set at Connect.
    f.ui<QAction>("VisitDetails")->trigger();
    QCOMPARE(f.visitAsks.last(), VisitDialogPurpose::Details);
    QCOMPARE(f.window->statusLine().site(), QStringLiteral("Site: Dock 7"));
    // Still the same visit, on the same port.
    QCOMPARE(f.window->visits().current()->source.device, pty.slavePath());
    // Ends the visit by its own action, with no Disconnect pressed. With no visit left to end, the
    // action must be disabled.
    f.ui<QAction>("EndVisit")->trigger();
    QVERIFY(!f.window->visits().current());
    QVERIFY(!f.ui<QAction>("EndVisit")->isEnabled());
}

// Loses the terminal under an open connection and puts another in its place. The visit must
// outlive the gap: one question, one start time, nothing ended.
void TestVisitWindow::visitContinuesOverAReconnection()
{
    WindowFixture f;
    f.visitAnswer = VisitDetails{QStringLiteral("Dock"), {}, {}, {}, {}};
    f.ui<QAction>("ReconnectAutomatically")->setChecked(true);
    // The window connects to a symbolic link, not to the terminal itself. A new pseudo-terminal
    // may get another path, and the link lets it appear under the name the window keeps trying.
    const QString link = QDir(f.dir.path()).filePath(QStringLiteral("repeater"));
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(pty->slavePath(), link));
    f.ui<QComboBox>("Combo2")->setEditText(link);
    f.ui<QPushButton>("Command1")->click();
    QTRY_VERIFY(f.window->portReady());
    // The site's name alone would not prove much, since a new visit would be given the same "Dock"
    // from visitAnswer. An equal start time shows that it is the same visit.
    const QDateTime start = f.window->visits().current()->start;

    // Destroying the pair closes the repeater's end, which the window sees as a lost device. With
    // automatic reconnection switched on above, it goes to Waiting instead of ending the
    // connection.
    pty.reset();
    QTRY_COMPARE(f.window->connection().state(), ConnectionController::State::Waiting);
    QVERIFY(f.window->visits().current()); // waiting: the visit goes on
    pty = std::make_unique<PtyPair>();
    // QFile::link() does not replace an existing file, so the old link has to go before the new
    // one can be made.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(pty->slavePath(), link));
    QTRY_VERIFY(f.window->portReady());
    QCOMPARE(f.visitAsks.size(), 1);
    QCOMPARE(f.window->visits().current()->start, start);
    QCOMPARE(f.window->visits().current()->details.site, QStringLiteral("Dock"));
    QVERIFY(!f.window->visits().last());
}

// Runs a live visit of "Dock" to its end and then replays a capture, first kept and then not kept,
// to see that the two kinds of visit stay apart in the window and in the archive.
void TestVisitWindow::replayIsAVisitOfItsOwn()
{
    PtyPair pty;
    WindowFixture f;
    f.visitAnswer = VisitDetails{QStringLiteral("Dock"), {}, {}, {}, {}};
    QVERIFY(f.connectTo(pty));
    f.ui<QPushButton>("Command2")->click();

    const QString capture = QDir(f.dir.path()).filePath(QStringLiteral("capture.txt"));
    QFile file(capture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Twenty different IDs, 10000 to 10013 in hexadecimal, so the archived replay must count 20
    // devices. The lines are written bare, and the replayed visit's times are marked as estimated.
    for (int i = 0; i < 20; ++i)
        file.write(SnifferLine(QByteArray::number(0x10000 + i, 16)).line());
    file.close();
    // Started at speed 1 so that the replay is still running while its visit is looked at.
    // MaxSpeed is set only after those checks, to bring it to its end.
    QVERIFY(f.window->startReplay(capture, 1));
    const std::optional<Visit> &v = f.window->visits().current();
    QVERIFY(v && v->isReplay());
    QCOMPARE(v->source.replayFile, capture);
    QVERIFY(v->source.timesEstimated);
    QCOMPARE(f.window->statusLine().site(), QStringLiteral("Site: unnamed site"));
    // While the replay runs, last() is still the live visit; the replay takes that place only when
    // it ends, as checked further down.
    QCOMPARE(f.window->visits().last()->details.site, QStringLiteral("Dock"));
    // The inspector names the visit.
    f.ui<QAction>("DeviceInspector")->trigger();
    QVERIFY2(f.window->inspector()->windowTitle().endsWith(QStringLiteral(", replay")),
             qPrintable(f.window->inspector()->windowTitle()));
    QVERIFY(!f.ui<QAction>("NewVisit")->isEnabled());

    f.window->replay().setSpeed(Replay::MaxSpeed);
    QTRY_VERIFY(!f.window->replay().isRunning());
    QVERIFY(!f.window->visits().current());
    QVERIFY(f.window->visits().last()->isReplay());
    QVERIFY(f.ui<QAction>("NewVisit")->isEnabled());
    // A replay asks one thing, at its end: whether to keep it, and as which site's visit.
    QCOMPARE(f.visitAsks.size(), 2);
    // The two questions are the one at Connect and this one. visitAnswer still holds "Dock", so
    // the replay is kept under the same site as the live visit.
    QCOMPARE(f.visitAsks.last(), VisitDialogPurpose::KeepReplay);
    // The live visit went into the site archive at Disconnect; the replay, kept, beside it.
    Archive *archive = f.window->archive().local();
    QVERIFY(archive);
    const QList<VisitSummary> kept = archive->visitsOf(QStringLiteral("Dock"));
    QCOMPARE(kept.size(), 2);
    // Exactly one of the two is a replay. Their order is not relied on: the next line picks the
    // replay by its flag.
    QVERIFY(kept.at(0).replay != kept.at(1).replay);
    const VisitSummary replayed = kept.at(0).replay ? kept.at(0) : kept.at(1);
    QCOMPARE(replayed.devices, 20);
    QCOMPARE(archive->visit(replayed.id)->source.replayFile, capture);

    // Not kept: the archive stays as it was.
    f.visitAnswer.reset();
    // With visitAnswer reset the question at the end is answered by nothing. It is still asked,
    // which makes three in all, but no third visit and no second site may appear in the archive.
    QVERIFY(f.window->startReplay(capture, 1));
    f.window->replay().setSpeed(Replay::MaxSpeed);
    QTRY_VERIFY(!f.window->replay().isRunning());
    QCOMPARE(f.visitAsks.size(), 3);
    QCOMPARE(archive->visitsOf(QStringLiteral("Dock")).size(), 2);
    QCOMPARE(archive->sites().size(), 1);
}

void TestVisitWindow::savedWhileItGoesOn()
{
    PtyPair pty;
    WindowFixture f;
    // Shortens the interval between saves to a tenth of a second, so that one falls within the
    // test's wait. The environment is set before restart(), which brings the window up with it.
    f.env.archiveSaveMs = 100;
    f.restart();
    f.visitAnswer = VisitDetails{QStringLiteral("Quay"), {}, {}, {}, {}};
    QVERIFY(f.connectTo(pty));
    QVERIFY(pty.write(SnifferLine("1A2B3").line() + SnifferLine("9A001").line()));
    // A killed tool loses at most the last interval: the visit is in the archive while it goes on.
    Archive *archive = f.window->archive().local();
    QVERIFY(archive);
    // value(0) gives a default summary while the list is still empty, so the polling can begin
    // before the first save; at(0) would assert there. The two lines sent come from two devices,
    // hence 2.
    QTRY_COMPARE(archive->visitsOf(QStringLiteral("Quay")).value(0).devices, 2);
    // A visit saved on the way has no end yet. Disconnect fills the end in on the same record, so
    // the count below stays 1 instead of growing with each save.
    QVERIFY(!archive->visitsOf(QStringLiteral("Quay")).at(0).end.isValid());
    f.ui<QPushButton>("Command2")->click();
    QVERIFY(archive->visitsOf(QStringLiteral("Quay")).at(0).end.isValid());
    QCOMPARE(archive->visitsOf(QStringLiteral("Quay")).size(), 1);
}

// Follows visits to a PostgreSQL server started for the test: the server is chosen in the
// settings, is down for the first visit, comes back, and takes that visit and the next with the
// password asked once.
void TestVisitWindow::visitsGoToTheCompanyServer()
{
    PgServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QString password = QStringLiteral("Sea-Gate 7");
    QVERIFY2(server.sql(QStringLiteral("CREATE ROLE keeper LOGIN PASSWORD '%1'").arg(password)),
             qPrintable(server.error()));
    QVERIFY2(server.sql(QStringLiteral("CREATE DATABASE company OWNER keeper")), qPrintable(server.error()));
    QTemporaryDir home;
    // libpq reads passwords from the file this variable names. Pointing it at a file that does not
    // exist leaves the fixture's answer as the source, so the counts in passwordAsks mean
    // something.
    qputenv("PGPASSFILE", QFile::encodeName(home.filePath(QStringLiteral("none")))); // not the machine's own

    PtyPair pty;
    WindowFixture f;
    f.env.archiveSaveMs = 200;
    f.restart();
    f.passwordAnswer = password;
    // The server chosen in the settings dialog, by keyboard.
    bool driven = false;
    QTimer::singleShot(0, f.window.get(), [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *group = control<QGroupBox>(dialog, "settingsServer");
        QVERIFY(!group->isChecked());
        group->setFocus();
        // Space toggles a checkable group box that has the focus. This comes first because the
        // fields inside a group are disabled while it is unchecked and would take no keys.
        QTest::keyClick(group, Qt::Key_Space);
        QVERIFY(group->isChecked());
        for (const char *name : {"settingsServer", "settingsServerHost", "settingsServerPort", "settingsServerDatabase",
                                 "settingsServerUser", "settingsServerTls", "settingsServerNote"}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control(dialog, name));
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), name);
        }
        QTest::keyClicks(control<QLineEdit>(dialog, "settingsServerHost"), QStringLiteral("127.0.0.1"));
        auto *port = control<QSpinBox>(dialog, "settingsServerPort");
        port->setFocus();
        // Selects the number already in the box, so that the typed digits replace it and are not
        // added to it.
        port->selectAll();
        QTest::keyClicks(port, QString::number(server.port()));
        QTest::keyClicks(control<QLineEdit>(dialog, "settingsServerUser"), QStringLiteral("keeper"));
        auto *tls = control<QComboBox>(dialog, "settingsServerTls");
        tls->setFocus();
        // End jumps to the last entry of the list. The text is compared straight after, so an
        // entry added behind it is noticed here and not as a failed connection later.
        QTest::keyClick(tls, Qt::Key_End);
        QCOMPARE(tls->currentText(), QStringLiteral("Disable (not encrypted)"));
        // Without a database the dialog says so and stays.
        auto *ok = control<QDialogButtonBox>(dialog, "settingsButtons")->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(control<QLabel>(dialog, "settingsServerNote")->text(),
                 QStringLiteral("The server's database is missing."));
        QTest::keyClicks(control<QLineEdit>(dialog, "settingsServerDatabase"), QStringLiteral("company"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        driven = true;
    });
    f.ui<QAction>("Settings")->trigger();
    QVERIFY(driven);
    QFile own(QDir(f.dir.path()).filePath(QStringLiteral("tavik-diag.ini")));
    QVERIFY(own.open(QIODevice::ReadOnly));
    const QByteArray kept = own.readAll();
    QVERIFY2(kept.contains("[ArchiveServer]") && kept.contains("User=\"keeper\"") && kept.contains("Tls=disable"),
             kept.constData());
    // The server's settings are written to the file, but the password never is. The search is for
    // the part before the space, which would be found whether or not the value were quoted.
    QVERIFY(!kept.contains("Sea-Gate"));

    // The server down: the visit waits on the laptop, and the status line says so.
    QVERIFY(server.stop());
    f.visitAnswer = VisitDetails{QStringLiteral("Quay"), {}, {}, {}, {}};
    QVERIFY(f.connectTo(pty));
    QVERIFY(pty.write(SnifferLine("1A2B3").line()));
    // local() is tested first because it is dereferenced in the second half, and the condition is
    // evaluated again and again while waiting.
    QTRY_VERIFY(f.window->archive().local() &&
                !f.window->archive().local()->visitsOf(QStringLiteral("Quay")).isEmpty());
    f.ui<QPushButton>("Command2")->click();
    QTRY_COMPARE(f.window->statusLine().archiveWaiting(), QStringLiteral("1 visit waiting"));
    auto *piece = f.ui<QLabel>("archiveWaitingLine");
    QVERIFY(!piece->isHidden());
    QVERIFY(QAccessible::queryAccessibleInterface(piece)
                ->text(QAccessible::Description)
                .contains(QStringLiteral("keeper@127.0.0.1")));
    // While the server cannot be reached, nobody is asked for a password.
    QCOMPARE(f.passwordAsks, 0);

    // Back: the password asked once, the visit sent, nothing waits.
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Nothing in the test sets off the sending: the window has to find by itself that the server
    // is back. The wait is 20 seconds, longer than the 5 that QTRY_VERIFY allows.
    QTRY_VERIFY_WITH_TIMEOUT(f.window->statusLine().archiveWaiting().isEmpty(), 20000);
    QVERIFY(piece->isHidden());
    QCOMPARE(f.passwordAsks, 1);
    // The next visit goes without asking again.
    QVERIFY(f.connectTo(pty));
    QVERIFY(pty.write(SnifferLine("9A001").line()));
    QTRY_VERIFY(f.window->archive().local()->visitsOf(QStringLiteral("Quay")).size() == 2);
    f.ui<QPushButton>("Command2")->click();
    // Both halves are needed before the server is looked at: nothing left in the queue, and no
    // transfer still under way.
    QTRY_VERIFY_WITH_TIMEOUT(f.window->archive().local()->queued().isEmpty() && !f.window->archive().sending(), 20000);
    QCOMPARE(f.passwordAsks, 1);
    ArchiveOpen opened;
    // Opens a connection of its own to the server, so that the two visits are counted in what the
    // database holds and not in what the window believes it has sent.
    std::unique_ptr<Archive> company =
        Archive::openServer({QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("company"),
                             QStringLiteral("keeper"), ServerSettings::Disable},
                            password, &opened);
    QVERIFY2(company, qPrintable(opened.message));
    QCOMPARE(company->visitsOf(QStringLiteral("Quay")).size(), 2);
    // The window goes before the variable is unset and the server stopped, so nothing is still
    // using either. The variable belongs to the whole process and would otherwise reach the tests
    // that follow.
    f.window.reset();
    qunsetenv("PGPASSFILE");
    QVERIFY(server.stop());
}

void TestVisitWindow::reportComparesWithTheLastVisit()
{
    PtyPair pty;
    WindowFixture f;
    f.visitAnswer = VisitDetails{QStringLiteral("Quay"), {}, {}, {}, {}};
    QVERIFY(f.connectTo(pty));
    QVERIFY(pty.write(SnifferLine("1A2B3").line() + SnifferLine("9A001").line()));
    // Both devices must have been taken in before the Disconnect, or the saved visit would lack
    // one and the comparison would have nothing to call missing.
    QTRY_VERIFY(f.state.Health.device("1A2B3") && f.state.Health.device("9A001"));
    f.ui<QPushButton>("Command2")->click(); // saved to the archive
    QTest::qWait(20);
    // The next visit of the site hears one of the two.
    QVERIFY(f.connectTo(pty));
    QCOMPARE(f.visitAsks.size(), 2);
    QVERIFY(pty.write(SnifferLine("1A2B3").line()));
    // The device's count runs on across the two visits: one packet in the first and one in this
    // one make 2, which shows that the second line has arrived.
    QTRY_VERIFY(f.state.Health.device("1A2B3")->packets == 2);
    f.ui<QAction>("DeviceInspector")->trigger();
    f.saveFile = QDir(f.dir.path()).filePath(QStringLiteral("report.pdf"));
    QTest::mouseClick(control<QPushButton>(f.window->inspector(), "exportReport"), Qt::LeftButton);
    const QString text = ReadPdf(f.saveFile).text;
    QVERIFY2(
        text.contains(QStringLiteral("Since the last visit on %1").arg(QDate::currentDate().toString(Qt::ISODate))),
        qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Missing")));

    // The inspector compares too: the column read through the accessibility
    // interface, the device not heard in this visit said missing.
    InspectorWindow *inspector = f.window->inspector();
    QTableView *table = inspector->table();
    QVERIFY(!table->isColumnHidden(InspectorModel::SinceLast));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(table);
    QAccessibleTableInterface *cells = a->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->columnDescription(InspectorModel::SinceLast), QStringLiteral("Since last visit"));
    QStringList since;
    for (int row = 0; row < cells->rowCount(); ++row)
        since << cells->cellAt(row, InspectorModel::Id)->text(QAccessible::Name) + QLatin1Char('=') +
                     cells->cellAt(row, InspectorModel::SinceLast)->text(QAccessible::Name);
    // The rows are sorted here because their order in the table is not what is being tested. 1A2B3
    // was heard at the same level both times, -60 against -60 dBm, hence "0 dB".
    since.sort();
    QCOMPARE(since.join(QLatin1Char(' ')),
             QStringLiteral("1A2B3=0 dB 9A001=missing since %1").arg(QDate::currentDate().toString(Qt::ISODate)));
    // The device's average at the earlier visit, as a line on its chart.
    inspector->selectDevice("1A2B3");
    auto *across = control<QCheckBox>(inspector, "acrossVisits");
    // The box is not enabled at once after the device is selected, so the test waits for it; a
    // disabled box would take neither focus nor key.
    QTRY_VERIFY(across->isEnabled());
    QVERIFY2(control<QLabel>(inspector, "acrossVisitsText")->text().contains(QStringLiteral("-60 dBm")),
             qPrintable(control<QLabel>(inspector, "acrossVisitsText")->text()));
    across->setFocus();
    QTest::keyClick(across, Qt::Key_Space);
    QVERIFY(across->isChecked());
    auto *chart = control<LevelChart>(inspector, "levelChart");
    const int line = chart->lineOf(QStringLiteral("Average of earlier visits"));
    QVERIFY(line >= 0);
    // Two points are enough for a level line across the chart. Switching the box off empties the
    // line but leaves its index valid, so it can be asked for its points again below.
    QCOMPARE(chart->points(line).size(), 2);
    QCOMPARE(chart->points(line).at(0).y(), -60.0);
    QVERIFY(chart->legend().contains(QStringLiteral("Average of earlier visits")));
    QTest::keyClick(across, Qt::Key_Space);
    QCOMPARE(chart->points(line).size(), 0);
    QVERIFY(!chart->legend().contains(QStringLiteral("Average of earlier visits")));
}

void TestVisitWindow::sitesWindow()
{
    PtyPair pty;
    WindowFixture f;
    // Two visits of a site whose name a spreadsheet would run, one of another.
    for (const QString &site :
         {QStringLiteral("=Quay, \"north\""), QStringLiteral("=Quay, \"north\""), QStringLiteral("Dock")}) {
        f.visitAnswer = VisitDetails{site, {}, QStringLiteral("J. Smith"), {}, {}};
        f.ui<QAction>("NewVisit")->trigger();
        QVERIFY(f.connectTo(pty));
        QVERIFY(pty.write(SnifferLine("1A2B3").line()));
        QTRY_VERIFY(f.state.Health.device("1A2B3"));
        f.ui<QPushButton>("Command2")->click();
    }
    f.ui<QAction>("Sites")->trigger();
    SitesWindow *w = f.window->archive().sitesWindow();
    QVERIFY(w && w->isVisible());
    // Three visits make two rows, since the list has one row per site.
    QCOMPARE(w->sites()->rowCount(), 2);
    // Filtered as typed, by keys into the filter box.
    QLineEdit *filter = control<QLineEdit>(w, "sitesFilter");
    filter->setFocus();
    // Lower-case letters from the middle of "=Quay": the filter ignores case and need not match at
    // the start of the name.
    QTest::keyClicks(filter, QStringLiteral("qua"));
    int shown = 0;
    int quay = -1;
    for (int row = 0; row < w->sites()->rowCount(); ++row) {
        // The filter hides rows and does not remove them, so rowCount() stays 2 and the visible
        // row has to be searched for.
        if (!w->sites()->isRowHidden(row)) {
            ++shown;
            quay = row;
        }
    }
    QCOMPARE(shown, 1);
    // A click on the site shows its visits.
    const QRect cell = w->sites()->visualItemRect(w->sites()->item(quay, 0));
    // visualItemRect() is in the viewport's coordinates, so the click goes to the viewport and not
    // to the table around it.
    QTest::mouseClick(w->sites()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w->currentSite(), QStringLiteral("=Quay, \"north\""));
    QCOMPARE(w->visits()->rowCount(), 2);
    QCOMPARE(w->visits()->item(0, 2)->text(), QStringLiteral("J. Smith"));
    QCOMPARE(w->visits()->item(0, 5)->text(), QStringLiteral("live"));
    // Everything readable through the accessibility interface.
    for (QWidget *part :
         {static_cast<QWidget *>(filter), static_cast<QWidget *>(w->sites()), static_cast<QWidget *>(w->visits())}) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(part);
        QVERIFY(a && !a->text(QAccessible::Name).isEmpty());
    }
    QAccessibleInterface *visits = QAccessible::queryAccessibleInterface(w->visits());
    QCOMPARE(visits->tableInterface()->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("J. Smith"));
    // The site's history as CSV: the formula rule and RFC 4180 quoting.
    f.saveFile = QDir(f.dir.path()).filePath(QStringLiteral("history.csv"));
    QTest::mouseClick(control<QPushButton>(w, "exportHistory"), Qt::LeftButton);
    QVERIFY(f.suggestedFile.endsWith(QStringLiteral("history.csv")));
    QFile csv(f.saveFile);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // header, two visits, the end
    // The name =Quay, "north" gets an apostrophe in front, so that a spreadsheet reads it as text.
    // Each quote in it is doubled, and the comma and quotes put the whole cell in quotes.
    QVERIFY2(lines.at(1).startsWith("\"'=Quay, \"\"north\"\"\","), lines.at(1).constData());
    QCOMPARE(f.window->statusText(), QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(f.saveFile)));
}

void TestVisitWindow::keptVisitReplayedAndReported()
{
    QVERIFY2(CanReadPdf(), "pdftotext is missing (poppler-utils): run setup.sh");
    PtyPair pty;
    WindowFixture f({.settings = "1,Y,ON"}); // the traffic logged
    // Two visits of one site, each hearing its own devices.
    const QList<QList<QByteArray>> heard{{"1A2B3"}, {"9A001", "55555"}};
    for (const QList<QByteArray> &ids : heard) {
        f.visitAnswer = VisitDetails{QStringLiteral("Dock"), {}, QStringLiteral("J. Smith"), {}, {}};
        f.ui<QAction>("NewVisit")->trigger();
        QVERIFY(f.connectTo(pty));
        for (const QByteArray &id : ids) {
            QVERIFY(pty.write(SnifferLine(id).line()));
            QTRY_VERIFY(f.state.Health.device(id));
        }
        f.ui<QPushButton>("Command2")->click();
    }
    // Taken after both visits, so that the check after the replay can tell that not one more
    // question was asked.
    const int asks = int(f.visitAsks.size());
    f.ui<QAction>("Sites")->trigger();
    SitesWindow *w = f.window->archive().sitesWindow();
    QVERIFY(w);
    QCOMPARE(w->visits()->rowCount(), 2);
    auto *report = control<QPushButton>(w, "openVisitReport");
    auto *replay = control<QPushButton>(w, "replayVisit");
    for (QWidget *button : {static_cast<QWidget *>(report), static_cast<QWidget *>(replay)})
        QVERIFY(!QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty());

    // The newest visit's report, as it was saved, compared with the visit before.
    QVERIFY(report->isEnabled());
    f.saveFile = QDir(f.dir.path()).filePath(QStringLiteral("again.pdf"));
    QTest::mouseClick(report, Qt::LeftButton);
    QVERIFY2(f.suggestedFile.endsWith(QStringLiteral("report.pdf")), qPrintable(f.suggestedFile));
    const QString text = ReadPdf(f.saveFile).text;
    // The newest visit is the one chosen when the window opens, so its two devices are in the
    // report. "Missing" comes from 1A2B3, which only the first visit heard.
    for (const QString &line :
         {QStringLiteral("Handover report"), QStringLiteral("Dock"), QStringLiteral("9A001"), QStringLiteral("55555"),
          QStringLiteral("Since the last visit on"), QStringLiteral("Missing")})
        QVERIFY2(text.contains(line), qPrintable(line));
    QCOMPARE(f.window->statusText(), QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(f.saveFile)));

    // The first visit's records replayed from the log: its devices alone, not asked to be kept again.
    const QRect older = w->visits()->visualItemRect(w->visits()->item(1, 0));
    QTest::mouseClick(w->visits()->viewport(), Qt::LeftButton, {}, older.center());
    QVERIFY(replay->isEnabled());
    QTest::mouseClick(replay, Qt::LeftButton);
    QVERIFY(f.window->replay().isRunning());
    f.window->replay().setSpeed(Replay::MaxSpeed);
    QTRY_VERIFY(!f.window->replay().isRunning());
    QVERIFY(f.state.Health.device("1A2B3"));
    QVERIFY(!f.state.Health.device("9A001"));
    // The log holds the records of both visits, three in all, and only the first visit's single
    // record may be replayed. 9A001 being absent also shows that devices heard earlier are cleared
    // away.
    QCOMPARE(f.window->replay().recordsDone(), 1);
    QCOMPARE(int(f.visitAsks.size()), asks);
    QCOMPARE(f.window->archive().local()->visitsOf(QStringLiteral("Dock")).size(), 2);

    // A log cleared since: said, nothing replayed.
    QFile log(QDir(f.dir.path()).filePath(QStringLiteral("RepeaterLog.txt")));
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    log.close();
    QTest::mouseClick(replay, Qt::LeftButton);
    QVERIFY(!f.window->replay().isRunning());
    QVERIFY2(f.messenger.told.last().contains(QStringLiteral("no longer holds")), qPrintable(f.messenger.told.last()));
}

void TestVisitWindow::repeaterIdFromItsReply()
{
    PtyPair pty;
    WindowFixture f({.settings = "1,N,ON"});
    QVERIFY(f.connectTo(pty));
    f.ui<QPushButton>("btnExtendedMode")->click();
    // A reply before the question is no ID code.
    QVERIFY(pty.write("\r\nOK\r\n"));
    // Waits until the reply has been handled. Checked sooner, the repeater's ID would be empty
    // merely because nothing had been read yet.
    QTRY_VERIFY(f.window->lastReplyText().endsWith(QStringLiteral("OK")));
    QVERIFY(f.window->visits().current()->details.repeaterId.isEmpty());
    f.ui<QPushButton>("Command24")->click();
    // Waits for the question to reach the repeater's end before answering; an answer sent earlier
    // would count as a reply before the question. The reply is then kept whole, without its line
    // end.
    QVERIFY(!pty.read(1).isEmpty());
    QVERIFY(pty.write("ID 0A\r\n"));
    QTRY_COMPARE(f.window->visits().current()->details.repeaterId, QStringLiteral("ID 0A"));
    QVERIFY(f.ui<QLabel>("siteLine")->toolTip().contains(QStringLiteral("Repeater ID: ID 0A")));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestVisitWindow)
#include "tst_visitwindow.moc"
