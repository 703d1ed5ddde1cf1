#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tavik::test {

QMessageBox::StandardButton TestMessenger::ask(QWidget *, QMessageBox::Icon, const QString &text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    asked.append(text);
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

PtyPair::PtyPair()
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    termios t{};
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Programs the tests start do not inherit the line.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

bool PtyPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EAGAIN) {
                QTest::qWait(5);
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray PtyPair::read(qsizetype minBytes, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < minBytes && !deadline.hasExpired()) {
        // The tool writes from the event loop: let it run.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else
            QTest::qWait(5);
    }
    return got;
}

QString FakeLauncher::findProgram(const QString &name)
{
    return onPath.value(name);
}

WindowFixture::WindowFixture(const QByteArray &settings, bool writeSettings, QList<PortEntry> portList,
                             int connectPauseMs)
    : ports(std::move(portList))
{
    if (writeSettings) {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("app.ini")));
        if (file.open(QIODevice::WriteOnly))
            file.write(settings);
    }
    env.folder = dir.path();
    env.messenger = &messenger;
    env.registry = &registry;
    env.launcher = &launcher;
    env.listPorts = [this] { return ports; };
    env.quit = [this] { ++quitCalls; };
    env.chooseReplayFile = [this](QWidget *) { return replayFile; };
    env.chooseSaveFile = [this](QWidget *, const QString &, const QString &, const QString &) { return saveFile; };
    env.now = [this] { return clock.isValid() ? clock : QDateTime::currentDateTime(); };
    env.connectPauseMs = connectPauseMs;
    env.unloadWaitSeconds = 0;
    env.reconnectPollMs = 50;
    restart();
}

void WindowFixture::restart()
{
    window.reset();
    window = std::make_unique<frmMain>(state, env);
    QObject::connect(window.get(), &frmMain::frameSent, window.get(),
                     [this](const QByteArray &frame) { frames.append(frame); });
}

WindowFixture::~WindowFixture()
{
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
    if (!QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection))
        qFatal("timer \"%s\" did not tick", timerName);
}

PortEntry portEntry(int number, const QString &device, const QString &serialNumber, quint16 vendorId, quint16 productId)
{
    return PortEntry{number, device, QString(), QString(), serialNumber, vendorId, productId};
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray fromHex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

} // namespace tavik::test
