#pragma once

// Test pieces for the windows: control lookup, a message-box hook, a fake
// registry and program starter, and a window factory.

#include "controls/Lamp.h"
#include "controls/Messenger.h"
#include "controls/TextListView.h"
#include "shell/SysInfo.h"
#include "shell/frmMain.h"
#include "state/ModSniffer.h"
#include "support/CoreSupport.h"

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
#include <optional>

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

// How a test's window starts: WindowFixture f({.settings = "1,N,ON", .connectPauseMs = 300}).
struct WindowOptions
{
    std::optional<QByteArray> settings = std::nullopt; // app.ini, written when set
    QList<PortEntry> ports = {};                       // what the port enumerator lists at the start
    int connectPauseMs = 0;                            // the settling pause after Connect
    // The walk test's speech engine: none by default, so the tests beep
    // rather than speak on the desk they run on.
    QString speechEngine = QStringLiteral("none");
};

// A main window on a temporary folder, with fake platform pieces and no
// settling pause unless asked, ready for tests to drive.
struct WindowFixture
{
    explicit WindowFixture(WindowOptions options = {});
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
    QString replayFile; // what "Replay Log..." is given
    // What the visit dialog answers (nothing: Skip or Cancel), and what it was asked for.
    std::optional<VisitDetails> visitAnswer;
    QList<VisitDialogPurpose> visitAsks;
    QString saveFile;      // what an export is given
    QString suggestedFile; // what the export's file dialog offered last
    QString printFile;     // a report printed goes to this PDF file; empty: the print dialog is cancelled
    // What the archive server's password box answers (nothing: Cancel), and how often it was asked.
    std::optional<QString> passwordAnswer;
    int passwordAsks = 0;
    QDateTime clock;        // the window's clock when set (backups), else the system's
    QList<PortEntry> ports; // what the port enumerator lists, now
    ShellEnvironment env;
    std::unique_ptr<frmMain> window;
    QList<QByteArray> frames;
};

} // namespace tavik::test
