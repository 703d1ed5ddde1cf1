// Drives the real window against the simulated repeater and saves the
// screenshots of docs/: traffic, dashboard, discovery and delete frames.
// Usage: tavik-screenshots <simulator> <output folder>

#include "TestSupport.h"
#include "ZoneDashboard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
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
    WindowFixture f(QByteArray("1,N,ON"), true);
    const QString link = QDir(f.dir.path()).filePath(QStringLiteral("tty"));
    QProcess sim;
    sim.start(QString::fromLocal8Bit(argv[1]), {"--link", link, "--seed", "3", "--speed", "6"});
    if (!sim.waitForStarted() || !sim.waitForReadyRead())
        return 1;
    frmMain &w = *f.window;
    w.show();
    w.Combo2->setEditText(link);
    w.Command1->click();
    QTest::qWait(9000);
    auto shot = [&](const char *name) {
        QTest::qWait(200);
        w.grab().save(QDir(out).filePath(QString::fromLatin1(name)));
    };
    shot("traffic.png");
    w.Command5->click();
    QTest::qWait(3200);
    shot("dashboard.png");
    w.Command5->click();
    w.chkEnableDiscovery->setChecked(true);
    w.Command6->click();
    QTest::qWait(8000);
    if (!w.List2->findItems(QStringLiteral("9A001"), Qt::MatchExactly).isEmpty()) {
        w.List2->findItems(QStringLiteral("9A001"), Qt::MatchExactly).first()->setSelected(true);
        w.Combo1->setCurrentIndex(0);
        w.Command17->click();
    }
    shot("discovery.png");
    w.Command19->click();
    w.Command13->click();
    QTest::qWait(2500);
    w.Command12->click();
    w.List5->item(2)->setSelected(true);
    w.List5->item(5)->setSelected(true);
    w.Command14->click();
    shot("delete.png");
    w.Command16->click();
    w.Command8->click(); // zone mode with the repeater's list
    w.Command8->click();
    w.Command13->click();
    QTest::qWait(2500);
    w.Command5->click();
    QTest::qWait(4000);
    shot("zones.png");
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
