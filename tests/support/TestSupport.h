#pragma once

// Shared pieces of the test suite: a message-box hook, a fake registry and
// program starter, a pseudo-terminal pair and a window factory.

#include "Lamp.h"
#include "Messenger.h"
#include "ModSniffer.h"
#include "SysInfo.h"
#include "TextListView.h"
#include "frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tavik::test {

// A control of a window or dialog by its object name (Command10, List4,
// Timer4 ...). A control that is missing, or of another type, ends the test
// run at once with its name.
template <typename T = QWidget> T *control(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control \"%s\" of the expected type", name);
    return found;
}

// Runs the window's timer handler once, as a tick of the timer would.
void fire(const QObject *window, const char *timerName);

// Records every message and answers questions from a script (unscripted:
// Yes where it is offered, else Ok).
class TestMessenger : public Messenger
{
public:
    QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) override;
    QWidget *tell(QWidget *parent, QMessageBox::Icon icon, const QString &text) override;

    QStringList asked;
    QList<QMessageBox::StandardButton> askedDefaults;
    QStringList told;
    QList<QMessageBox::StandardButton> answers;
    // When set, tell() returns a live dummy widget, as a real box would be while open.
    bool keepToldOpen = false;
    std::vector<std::unique_ptr<QWidget>> openBoxes;
};

class FakeRegistry : public RegistryReader
{
public:
    std::optional<Value> query(quint32 root, const QString &keyName, const QString &valueName) override;
    void set(const QString &keyName, const QString &valueName, quint32 type, const QByteArray &data);
    QStringList queries;

private:
    QHash<QString, Value> m_values;
};

class FakeLauncher : public ProgramLauncher
{
public:
    bool fileExists(const QString &path) override;
    bool start(const QString &path) override;
    QString findProgram(const QString &name) override;
    QStringList existing;
    QHash<QString, QString> onPath; // program name -> its path
    QStringList started;
    bool startSucceeds = true;
};

// A pseudo-terminal: the tool opens slavePath(), the test plays the repeater
// on the master side.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    bool write(const QByteArray &bytes);
    // Reads what the tool has sent so far, waiting up to timeoutMs for at least minBytes.
    QByteArray read(qsizetype minBytes, int timeoutMs = 3000);
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // held open so the line stays up between opens of the tool
    QString m_slavePath;
};

// A main window on a temporary folder, with fake platform pieces and no
// settling pause, ready for tests to drive.
struct WindowFixture
{
    explicit WindowFixture(const QByteArray &settings = QByteArray(), bool writeSettings = false,
                           QList<PortEntry> ports = {}, int connectPauseMs = 0);
    ~WindowFixture();
    // The tool started again on the same folder, with `env` as it is now.
    void restart();

    // Connects to the pty and waits until the function buttons are enabled.
    bool connectTo(const PtyPair &pty);
    template <typename T = QWidget> T *ui(const char *name) const { return control<T>(window.get(), name); }

    // Frames the window handed to the port since the last call.
    QList<QByteArray> takeFrames();

    QTemporaryDir dir;
    ModSniffer state;
    TestMessenger messenger;
    FakeRegistry registry;
    FakeLauncher launcher;
    int quitCalls = 0;
    QString replayFile;     // what "Replay Log..." is given
    QString saveFile;       // what an export is given
    QDateTime clock;        // the window's clock when set (backups), else the system's
    QList<PortEntry> ports; // what the port enumerator lists, now
    ShellEnvironment env;
    std::unique_ptr<frmMain> window;
    QList<QByteArray> frames;
};

// A port as the system lists it.
PortEntry portEntry(int number, const QString &device, const QString &serialNumber = QString(), quint16 vendorId = 0,
                    quint16 productId = 0);

// Hex text of bytes, "C0 11 2A 00 FF FF".
QString hex(const QByteArray &bytes);
QByteArray fromHex(const char *spaced);

} // namespace tavik::test
