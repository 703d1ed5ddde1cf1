/*
 * Stands in for the message boxes, registry, program starter and dialogs a main window uses, and
 * drives that window from a test. The fakes note what they are asked and answer from plain members
 * the test fills in. WindowFixture wires them into env, and restart() builds the window from env
 * and state, so both outlive any one window. Frames the window sends pile up until takeFrames()
 * empties them.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTest>
#include <QTimer>

namespace tavik::test {

QMessageBox::StandardButton TestMessenger::ask(QWidget *, QMessageBox::Icon, const QString &text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    asked.append(text);
    // Kept for the test to check; the answer given does not depend on it.
    askedDefaults.append(defaultButton);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
}

QWidget *TestMessenger::tell(QWidget *, QMessageBox::Icon, const QString &text)
{
    told.append(text);
    if (!keepToldOpen)
        return nullptr;
    openBoxes.push_back(std::make_unique<QWidget>());
    return openBoxes.back().get();
}

std::optional<RegistryReader::Value> FakeRegistry::query(quint32 root, const QString &keyName, const QString &valueName)
{
    // Noted before the lookup, so queries that find nothing are listed too.
    queries.append(keyName + QLatin1Char('|') + valueName);
    if (root != HKEY_LOCAL_MACHINE)
        return std::nullopt;
    const auto it = m_values.constFind(keyName + QLatin1Char('|') + valueName);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void FakeRegistry::set(const QString &keyName, const QString &valueName, quint32 type, const QByteArray &data)
{
    m_values.insert(keyName + QLatin1Char('|') + valueName, Value{type, data});
}

bool FakeLauncher::fileExists(const QString &path)
{
    return existing.contains(path);
}

bool FakeLauncher::start(const QString &path)
{
    if (!startSucceeds)
        return false;
    started.append(path);
    return true;
}

QString FakeLauncher::findProgram(const QString &name)
{
    return onPath.value(name);
}

WindowFixture::WindowFixture(WindowOptions options)
    : ports(std::move(options.ports))
{
    // Settings that are set but empty still make an empty app.ini; unset ones make no file. The
    // file closes at the block's end, before restart() builds the window.
    if (options.settings) {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("app.ini")));
        if (file.open(QIODevice::WriteOnly))
            file.write(*options.settings);
    }
    env.folder = dir.path();
    env.messenger = &messenger;
    env.registry = &registry;
    env.launcher = &launcher;
    // The hooks read the fixture's members when they are called, so a test can change ports, files
    // or answers with the window already open.
    env.listPorts = [this] { return ports; };
    env.quit = [this] { ++quitCalls; };
    env.chooseReplayFile = [this](QWidget *) { return replayFile; };
    env.chooseSaveFile = [this](QWidget *, const QString &, const QString &suggested, const QString &) {
        suggestedFile = suggested;
        return saveFile;
    };
    env.choosePrinter = [this](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
        return !printFile.isEmpty();
    };
    env.editVisit = [this](QWidget *, VisitDialogPurpose purpose, const VisitDetails &, const QStringList &) {
        visitAsks << purpose;
        return visitAnswer;
    };
    env.askPassword = [this](QWidget *, const QString &) {
        ++passwordAsks;
        return passwordAnswer;
    };
    env.now = [this] { return clock.isValid() ? clock : QDateTime::currentDateTime(); };
    env.speechEngine = options.speechEngine;
    env.connectPauseMs = options.connectPauseMs;
    env.unloadWaitSeconds = 0;
    env.reconnectPollMs = 50;
    restart();
}

void WindowFixture::restart()
{
    // The old window goes before the new one is built; assigning straight away would have two
    // windows on the same state for a moment.
    window.reset();
    window = std::make_unique<frmMain>(state, env);
    QObject::connect(window.get(), &frmMain::frameSent, window.get(),
                     [this](const QByteArray &frame) { frames.append(frame); });
}

WindowFixture::~WindowFixture()
{
    // frames is declared after window and would be destroyed before it; the window must go while
    // its frameSent handler still has a list to append to.
    window.reset();
}

bool WindowFixture::connectTo(const PtyPair &pty)
{
    ui<QComboBox>("Combo2")->setEditText(pty.slavePath());
    ui<QPushButton>("Command1")->click();
    return QTest::qWaitFor([this] { return ui<QPushButton>("Command10")->isEnabled(); }, 2000);
}

QList<QByteArray> WindowFixture::takeFrames()
{
    return std::exchange(frames, {});
}

void fire(const QObject *window, const char *timerName)
{
    // The tick's signal is private to the timer; its meta-method is not.
    QTimer *timer = control<QTimer>(window, timerName);
    // Works whether or not the timer is running; DirectConnection sends the tick before the call
    // returns.
    if (!QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection))
        qFatal("timer \"%s\" did not tick", timerName);
}

} // namespace tavik::test
