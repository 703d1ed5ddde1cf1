// Drives the real window against the simulated repeater and saves the
// screenshots of docs/: the visit and settings dialogs, traffic, dashboard,
// discovery and delete frames, zone mode, the handover report of the visit
// (its PDF file and pictures of its pages), an automatic reconnection, the
// replay of the session's own traffic log, the device inspector with its
// chart, the site archive, a walk test under way and the about box.
// Usage: tavik-screenshots <simulator> <output folder>

#include "archive/Archive.h"
#include "presentation/InspectorModel.h"
#include "shell/ArchiveControl.h"
#include "shell/SettingsDialog.h"
#include "shell/VisitDialog.h"
#include "shell/WalkTestControl.h"
#include "support/SoundServer.h"
#include "support/TestSupport.h"
#include "view/InspectorWindow.h"
#include "view/WalkTestWindow.h"
#include "view/ZoneDashboard.h"
#include "workflows/Workflows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: tavik-screenshots <simulator> <output folder>");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    // The walk test speaks into a sound server of its own, heard by nobody.
    SoundServer sound;
    if (!sound.start())
        qWarning("no sound server: %s", qPrintable(sound.error()));
    WindowFixture f({.settings = "1,Y,ON", .speechEngine = QStringLiteral("speechd")});
    // The visit, as the technician types it at the first Connect.
    const VisitDetails visit{QStringLiteral("Harbour office"),
                             QStringLiteral("Harbour Estates Ltd"),
                             QStringLiteral("A. Fielding"),
                             QStringLiteral("Yearly service. Back door contact replaced (zone 4)."),
                             {}};
    {
        VisitDialog dialog(VisitDialogPurpose::AtConnect, visit,
                           {QStringLiteral("Harbour office"), QStringLiteral("Harbour warehouse")});
        dialog.show();
        QTest::qWait(200);
        dialog.grab().save(QDir(out).filePath(QStringLiteral("visit.png")));
        SettingsDialog settings(
            {{QStringLiteral("3"), QStringLiteral("Y"), QStringLiteral("ON")},
             ServerSettings{QStringLiteral("archive.example.com"), 5432, QStringLiteral("sites"),
                            QStringLiteral("afielding"), ServerSettings::VerifyFull}},
            {portEntry(3, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("A10K3XQ"), 0x0403, 0x6001)},
            {true, true, {}, {}});
        settings.show();
        QTest::qWait(200);
        settings.grab().save(QDir(out).filePath(QStringLiteral("settings.png")));
    }
    f.visitAnswer = visit;
    const QString link = QDir(f.dir.path()).filePath(QStringLiteral("tty"));
    QProcess sim;
    sim.start(QString::fromLocal8Bit(argv[1]), {"--link", link, "--seed", "3", "--speed", "6"});
    if (!sim.waitForStarted() || !sim.waitForReadyRead())
        return 1;
    frmMain &w = *f.window;
    w.show();
    control<QComboBox>(&w, "Combo2")->setEditText(link);
    control<QPushButton>(&w, "Command1")->click();
    QTest::qWait(9000);
    auto shot = [&](const char *name) {
        QTest::qWait(200);
        w.grab().save(QDir(out).filePath(QString::fromLatin1(name)));
    };
    shot("traffic.png");
    control<QPushButton>(&w, "Command5")->click();
    QTest::qWait(3200);
    shot("dashboard.png");
    control<QPushButton>(&w, "Command5")->click();
    control<QCheckBox>(&w, "chkEnableDiscovery")->setChecked(true);
    control<QPushButton>(&w, "Command6")->click();
    QTest::qWait(8000);
    if (!control<QListWidget>(&w, "List2")->findItems(QStringLiteral("9A001"), Qt::MatchExactly).isEmpty()) {
        control<QListWidget>(&w, "List2")
            ->findItems(QStringLiteral("9A001"), Qt::MatchExactly)
            .first()
            ->setSelected(true);
        control<QComboBox>(&w, "Combo1")->setCurrentIndex(0);
        control<QPushButton>(&w, "Command17")->click();
    }
    shot("discovery.png");
    control<QPushButton>(&w, "Command19")->click();
    control<QPushButton>(&w, "Command13")->click();
    QTest::qWait(2500);
    control<QPushButton>(&w, "Command12")->click();
    control<QListWidget>(&w, "List5")->item(2)->setSelected(true);
    control<QListWidget>(&w, "List5")->item(5)->setSelected(true);
    control<QPushButton>(&w, "Command14")->click();
    shot("delete.png");
    {
        // The question "OK" asks, as the message box shows it.
        QMessageBox box(
            QMessageBox::Question, AppTitle,
            DeleteQuestion(
                PlanDelete({control<QListWidget>(&w, "List6")->item(0)->text(),
                            control<QListWidget>(&w, "List6")->item(1)->text()},
                           f.state.Zones),
                QStringLiteral("The zone table was saved first to \"%1\".")
                    .arg(QDir(f.dir.path()).filePath(QStringLiteral("Sensorlist-backup-20261213-093005.app")))),
            QMessageBox::Yes | QMessageBox::No, &w);
        box.setDefaultButton(QMessageBox::No);
        box.show();
        QTest::qWait(200);
        box.grab().save(QDir(out).filePath(QStringLiteral("delete-confirm.png")));
    }
    control<QPushButton>(&w, "Command16")->click();
    control<QPushButton>(&w, "Command8")->click(); // zone mode with the repeater's list
    control<QPushButton>(&w, "Command8")->click();
    control<QPushButton>(&w, "Command13")->click();
    QTest::qWait(2500);
    control<QPushButton>(&w, "Command5")->click();
    QTest::qWait(4000);
    shot("zones.png");
    // The handover report of the visit so far, with the repeater's ID code
    // asked for, and pictures of its pages.
    control<QPushButton>(&w, "Command24")->click();
    QTest::qWait(1500);
    // Last year's visit of the site, as the archive kept it, for the report
    // to compare with: one device 9 dB stronger then, one not there yet, one
    // heard then and gone since, a low battery then that is still there.
    if (Archive *archive = w.archive().local(); archive && w.visits().current()) {
        Visit lastYear = *w.visits().current();
        lastYear.start = lastYear.start.addYears(-1);
        lastYear.end = lastYear.start.addSecs(5400);
        w.inspectorModel().refresh(QDateTime::currentMSecsSinceEpoch());
        ArchivedVisit then = SnapshotVisit(QUuid::createUuid(), lastYear, w.inspectorModel(), f.state.Zones, 5400000);
        then.start = lastYear.start;
        QList<ArchivedDevice> kept;
        for (int i = 0; i < then.devices.size(); ++i) {
            ArchivedDevice d = then.devices.at(i);
            if (i == 1)
                continue;
            if (i == 0 && d.averageLevel)
                *d.averageLevel += 9;
            for (ArchivedWarning &warning : d.warnings)
                warning.firstMs = warning.lastMs = lastYear.start.toMSecsSinceEpoch();
            d.firstHeardMs = d.lastHeardMs = lastYear.start.addSecs(600).toMSecsSinceEpoch();
            kept << d;
        }
        ArchivedDevice gone;
        gone.id = "5F3A1";
        gone.type = "12";
        gone.zone = 30;
        gone.zoneLabel = QStringLiteral("Garage door");
        gone.packets = 40;
        gone.averageLevel = -74;
        gone.health = QStringLiteral("OK");
        gone.firstHeardMs = lastYear.start.addSecs(60).toMSecsSinceEpoch();
        gone.lastHeardMs = lastYear.start.addSecs(5000).toMSecsSinceEpoch();
        kept << gone;
        then.devices = kept;
        archive->save(then);
    }
    control<QAction>(&w, "DeviceInspector")->trigger();
    f.saveFile = QDir(out).filePath(QStringLiteral("handover-report.pdf"));
    w.inspector()->exportReport();
    w.inspector()->close();
    QProcess pages;
    pages.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                             f.saveFile, QDir(out).filePath(QStringLiteral("handover-report"))});
    if (!pages.waitForFinished(60000) || pages.exitCode() != 0)
        qWarning("pdftoppm (poppler-utils) did not draw the report's pages");
    // The next visit of the site, compared in the inspector with the last one.
    control<QAction>(&w, "NewVisit")->trigger();
    QTest::qWait(8000);
    control<QAction>(&w, "DeviceInspector")->trigger();
    if (InspectorWindow *since = w.inspector()) {
        since->resize(1100, 640);
        since->table()->sortByColumn(InspectorModel::SinceLast, Qt::AscendingOrder);
        since->selectDevice("1A2B3");
        if (auto *across = control<QCheckBox>(since, "acrossVisits"); across->isEnabled())
            across->setChecked(true);
        QTest::qWait(500);
        since->grab().save(QDir(out).filePath(QStringLiteral("inspector-since.png")));
        since->table()->sortByColumn(InspectorModel::Id, Qt::AscendingOrder);
        since->close();
    }
    // The repeater drops off and comes back: "Reconnect Automatically" picks it up again.
    control<QAction>(&w, "ReconnectAutomatically")->trigger();
    sim.kill();
    sim.waitForFinished();
    QTest::qWait(2500);
    sim.start(QString::fromLocal8Bit(argv[1]), {"--link", link, "--seed", "4", "--speed", "6"});
    if (!sim.waitForStarted() || !sim.waitForReadyRead())
        return 1;
    if (!QTest::qWaitFor([&] { return control<QPushButton>(&w, "Command10")->isEnabled(); }, 5000))
        return 1;
    QTest::qWait(3000);
    shot("reconnected.png");
    sim.terminate();
    sim.waitForFinished();
    // The traffic log of this session, replayed at the recorded pace.
    control<QPushButton>(&w, "Command5")->click();
    control<QPushButton>(&w, "Command2")->click();
    if (!w.startReplay(QDir(f.dir.path()).filePath(QStringLiteral("RepeaterLog.txt")), 1))
        return 1;
    QTest::qWait(6000);
    shot("replay.png");
    // The inspector on what this session heard, the device with the most packets selected.
    w.replay().stop();
    control<QAction>(&w, "DeviceInspector")->trigger();
    InspectorWindow *inspector = w.inspector();
    InspectorModel &model = w.inspectorModel();
    int busiest = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.record(row) && model.record(busiest) && model.record(row)->packets > model.record(busiest)->packets)
            busiest = row;
    }
    inspector->selectDevice(model.idAt(busiest));
    QTest::qWait(500);
    inspector->grab().save(QDir(out).filePath(QStringLiteral("inspector.png")));
    control<QWidget>(inspector, "levelChart")->grab().save(QDir(out).filePath(QStringLiteral("inspector-chart.png")));
    // The site archive: the live visit saved at Disconnect, the replay kept at its end.
    control<QAction>(&w, "Sites")->trigger();
    if (QWidget *sites = w.archive().sitesWindow()) {
        QTest::qWait(300);
        sites->grab().save(QDir(out).filePath(QStringLiteral("sites.png")));
        sites->close();
    }
    // A walk test under way against the simulator's walk: the zone table read
    // earlier, Start, and the walk begun by the tool's first frame.
    sim.start(QString::fromLocal8Bit(argv[1]), {"--link", link, "--seed", "4", "--walk-test", "1.5"});
    if (!sim.waitForStarted() || !sim.waitForReadyRead())
        return 1;
    control<QPushButton>(&w, "Command1")->click();
    if (!QTest::qWaitFor([&] { return control<QPushButton>(&w, "Command10")->isEnabled(); }, 10000))
        return 1;
    // The labels a sensor list gives the zones.
    const QStringList rooms{
        QStringLiteral("Reception"),   QStringLiteral("Front door"),   QStringLiteral("Stairs"),
        QStringLiteral("Back door"),   QStringLiteral("Office 1"),     QStringLiteral("Office 2"),
        QStringLiteral("Kitchen"),     QStringLiteral("Store room"),   QStringLiteral("Server room"),
        QStringLiteral("Loading bay"), QStringLiteral("Meeting room"), QStringLiteral("Corridor")};
    for (int k = 0; k < rooms.size(); ++k)
        f.state.Zones.ZoneLabel[size_t(k)] = rooms.at(k);
    control<QAction>(&w, "WalkTest")->trigger();
    if (WalkTestWindow *walk = w.walkTest().window()) {
        control<QPushButton>(walk, "walkStart")->click();
        control<QPushButton>(&w, "Command24")->click();
        const int zones = walk->table()->model()->rowCount();
        if (!QTest::qWaitFor([&] { return w.walkTest().model().test()->passed() * 3 >= zones * 2; }, 120000))
            return 1;
        QTest::qWait(300);
        walk->grab().save(QDir(out).filePath(QStringLiteral("walktest.png")));
        control<QPushButton>(walk, "walkFinish")->click();
        walk->close();
    }
    sim.terminate();
    sim.waitForFinished();
    // The about box, with the folder of the tool's files below its drawn layout.
    QTimer::singleShot(500, &w, [&] {
        if (auto *about = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            about->grab().save(QDir(out).filePath(QStringLiteral("about.png")));
            about->accept();
        }
    });
    control<QAction>(&w, "Info")->trigger();
    return 0;
}
