#include "Workflows.h"

#include "Basic.h"
#include "CommandFrames.h"
#include "DeviceListReader.h"
#include "Messenger.h"
#include "SensorListFile.h"
#include "ZoneDashboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>

namespace tavik {

namespace {
const struct
{
    const char *text;
    const char *code;
} SensorTypes[] = {
    {"PIR", "12"},       {"DUAL", "12"},  {"DWS", "10"},   {"SHOCK", "18"},
    {"UNIVERSAL", "10"}, {"PANIC", "10"}, {"SMOKE", "18"}, {"REPEATER", "0A"},
};
} // namespace

QByteArray SensorTypeCode(const QString &typeText)
{
    for (const auto &t : SensorTypes) {
        if (typeText == QLatin1String(t.text))
            return QByteArray(t.code);
    }
    return {};
}

QString SensorTypeText(const QString &typed)
{
    for (const auto &t : SensorTypes) {
        if (typed.compare(QLatin1String(t.text), Qt::CaseInsensitive) == 0)
            return QLatin1String(t.text);
    }
    return QString();
}

QStringList SensorTypeTexts()
{
    QStringList texts;
    for (const auto &t : SensorTypes)
        texts << QLatin1String(t.text);
    return texts;
}

QByteArray LearnFrameOf(QByteArrayView entry)
{
    const QByteArray e = entry.toByteArray();
    return CmdLearnSensor(HexByte(Mid(e, 1, 2)), HexByte(Mid(e, 3, 2)), HexByte(Mid(e, 5, 1)), HexByte(Mid(e, 7, 2)));
}

QByteArray DeleteFrameOf(QByteArrayView id)
{
    const QByteArray e = id.toByteArray();
    return CmdDeleteDevice(HexByte(Mid(e, 1, 2)), HexByte(Mid(e, 3, 2)), HexByte(Mid(e, 5, 2)));
}

namespace {
QByteArray latin1(const QString &text)
{
    return text.toLatin1();
}
} // namespace

Workflows::Workflows(ModSniffer &state, WorkflowControls controls, FrameSink send, Messenger &messenger,
                     QString folder)
    : m_state(state)
    , m_ui(controls)
    , m_send(std::move(send))
    , m_messenger(messenger)
    , m_folder(std::move(folder))
{
}

void Workflows::send(const QByteArray &frame)
{
    m_send(frame);
}

bool Workflows::connectedOrTell()
{
    // An empty frame probes the port and is what every action sends first.
    if (m_send(m_state.Frames.CmdEmpty))
        return true;
    m_messenger.tell(m_ui.window, QMessageBox::Warning, NotConnectedText);
    return false;
}

// ---- Mode controller ----

void Workflows::snifferOn()
{
    m_state.SnifferActive = True;
    send(m_state.Frames.CmdEmpty);
    send(m_state.Frames.CmdSnifferOn);
    send(m_state.Frames.CmdSurveyOff);
    if (m_state.SurveyActive == True)
        Command9_Click();
    m_ui.Command10->setText(QStringLiteral("Sniffer active"));
}

// The off branch of the sniffer, survey and learn toggles.
void Workflows::switchOff(qint16 &flag, const QByteArray &offFrame, QPushButton *button, const QString &caption)
{
    flag = False;
    send(m_state.Frames.CmdEmpty);
    send(offFrame);
    button->setText(caption);
}

void Workflows::Command10_Click()
{
    if (m_state.SnifferActive == 0) {
        snifferOn();
        return;
    }
    switchOff(m_state.SnifferActive, m_state.Frames.CmdSnifferOff, m_ui.Command10, QStringLiteral("Sniffer Mode"));
}

void Workflows::Command9_Click()
{
    if (m_state.SurveyActive == 0) {
        m_state.SurveyActive = True;
        send(m_state.Frames.CmdEmpty);
        send(m_state.Frames.CmdSnifferOff);
        if (m_state.SnifferActive == True)
            Command10_Click();
        send(m_state.Frames.CmdSurveyOn);
        m_ui.Command9->setText(QStringLiteral("Survey active"));
        return;
    }
    switchOff(m_state.SurveyActive, m_state.Frames.CmdSurveyOff, m_ui.Command9, QStringLiteral("Survey Mode"));
}

void Workflows::Command11_Click()
{
    if (m_state.LearnActive == 0) {
        m_state.LearnActive = True;
        send(m_state.Frames.CmdEmpty);
        send(m_state.Frames.CmdLearnOn);
        if (m_state.DeleteActive == True)
            Command12_Click();
        m_ui.Command11->setText(QStringLiteral("Learn active"));
        return;
    }
    switchOff(m_state.LearnActive, m_state.Frames.CmdLearnOff, m_ui.Command11, QStringLiteral("Learn Mode"));
}

void Workflows::Command12_Click()
{
    if (m_state.DeleteActive == 0) {
        m_state.DeleteActive = True;
        m_ui.frameDelete->show();
        send(m_state.Frames.CmdEmpty);
        send(m_state.Frames.CmdLearnOff);
        send(m_state.Frames.CmdEmpty);
        send(m_state.Frames.CmdSnifferOff);
        send(m_state.Frames.CmdSurveyOff);
        if (m_state.SurveyActive == True)
            Command9_Click();
        if (m_state.SnifferActive == True)
            Command10_Click();
        if (m_state.LearnActive == True)
            Command11_Click();
        m_ui.Command12->setText(QStringLiteral("Delete active"));
        m_ui.List5->clear();
        for (int i = 0; i < ZoneTable::Panels; ++i) {
            const QByteArray &id = m_state.Zones.ZoneID[i];
            if (!id.isEmpty())
                m_ui.List5->addItem(QString::fromLatin1(id));
        }
        return;
    }
    m_state.DeleteActive = False;
    m_ui.frameDelete->hide();
    m_ui.Command12->setText(QStringLiteral("Delete Mode"));
}

void Workflows::Command5_Click()
{
    if (!m_ui.frameZoneOverview->isHidden()) {
        m_ui.frameZoneOverview->hide();
        m_ui.Command5->setText(QStringLiteral("Show Dashboard"));
        return;
    }
    // The frames keep their stacking order (dashboard behind the workflow frames).
    m_ui.frameZoneOverview->show();
    m_ui.Command5->setText(QStringLiteral("Close Dashboard"));
    if (m_state.SnifferActive == 0)
        snifferOn();
}

// ---- Discovery and learn-in ----

void Workflows::Command6_Click()
{
    if (m_state.SnifferActive == 0)
        Command10_Click();
    m_ui.frameDiscover->show();
}

void Workflows::Command17_Click()
{
    const QString typed = m_ui.Combo1->currentText().trimmed();
    if (typed == QLatin1String("-"))
        return;
    // A known type, in any case; anything else would go out as type 0.
    const QString type = SensorTypeText(typed);
    if (type.isEmpty()) {
        m_messenger.tell(m_ui.window, QMessageBox::Warning,
                         QStringLiteral("\"%1\" is not a sensor type. Choose one of: %2. Nothing was added.")
                             .arg(typed, SensorTypeTexts().join(QStringLiteral(", "))));
        return;
    }
    m_ui.Combo1->setEditText(type);
    for (int i = 0; i < m_ui.List2->count(); ++i) {
        QListWidgetItem *item = m_ui.List2->item(i);
        if (item->isSelected())
            m_ui.List7->addItem(item->text() + QLatin1Char('-') + QString::fromLatin1(SensorTypeCode(type)));
    }
}

void Workflows::Command18_Click()
{
    send(m_state.Frames.CmdEmpty);
    for (int i = 0; i < m_ui.List7->count(); ++i)
        send(LearnFrameOf(latin1(m_ui.List7->item(i)->text())));
    m_ui.List2->clear();
    m_ui.List7->clear();
    Command6_Click();
    m_ui.frameDiscover->hide();
}

void Workflows::Command19_Click()
{
    m_ui.frameDiscover->hide();
    m_ui.List7->clear();
}

void Workflows::Command7_Click()
{
    m_state.Devices.ClearDeviceTable();
    m_ui.List2->clear();
    m_ui.List7->clear();
}

// ---- Deleting devices ----

void Workflows::Command14_Click()
{
    for (int i = 0; i < m_ui.List5->count(); ++i) {
        QListWidgetItem *item = m_ui.List5->item(i);
        if (item->isSelected())
            m_ui.List6->addItem(item->text());
    }
}

void Workflows::Command15_Click()
{
    send(m_state.Frames.CmdEmpty);
    for (int i = 0; i < m_ui.List6->count(); ++i)
        send(DeleteFrameOf(latin1(m_ui.List6->item(i)->text())));
    m_ui.List5->clear();
    m_ui.List6->clear();
    Command12_Click();
}

void Workflows::Command16_Click()
{
    Command12_Click();
}

// ---- Extended functions ----

void Workflows::btnExtendedMode_Click()
{
    m_ui.FrameExtendedMode->show();
}

void Workflows::Command23_Click()
{
    m_ui.FrameExtendedMode->hide();
}

void Workflows::Command21_Click()
{
    if (connectedOrTell())
        send(CmdLearnInPacket());
}

void Workflows::Command24_Click()
{
    if (connectedOrTell())
        send(CmdRequestRepeaterId());
}

void Workflows::Command22_Click()
{
    const QString text = m_ui.Combo3->currentText();
    const QString digits = text.trimmed();
    // One or two hexadecimal digits and nothing else: they travel as the digits of the byte.
    static const QRegularExpression hexId(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    const int id = hexId.match(digits).hasMatch() ? digits.toInt(nullptr, 16) : -1;
    if (id < 0) {
        m_messenger.tell(m_ui.window, QMessageBox::Warning,
                         QStringLiteral("The repeater ID \"%1\" cannot be sent. Allowed are hexadecimal values from 0 to FF; "
                                        "the entries 0 to 15 of the list are sent as 00 to 15. Nothing was sent.")
                             .arg(text));
        return;
    }
    if (connectedOrTell())
        send(CmdSetRepeaterId(quint8(id)));
}

void Workflows::Check1_Click()
{
    const quint8 v = m_ui.Check1->isChecked() ? 0x80 : 0xFF;
    if (connectedOrTell()) {
        send(CmdAttenuation(v));
        return;
    }
    // Nothing went out: the box shows the state the repeater still has.
    const QSignalBlocker quiet(m_ui.Check1);
    m_ui.Check1->setChecked(!m_ui.Check1->isChecked());
}

// ---- Zone table commands ----

void Workflows::Command13_Click()
{
    send(m_state.Frames.CmdEmpty);
    send(m_state.Frames.CmdSnifferOff);
    send(m_state.Frames.CmdSurveyOff);
    if (m_state.SurveyActive == True)
        Command9_Click();
    if (m_state.SnifferActive == True)
        Command10_Click();
    send(m_state.Frames.CmdReadDevices);
    StartDeviceListReception(m_state);
    m_ui.Timer5->start();
    m_state.SensorListLoaded = True;
    m_ui.Command8->setText(QStringLiteral("Unload Sensorlist"));
    m_ui.List5->clear();
    m_ui.dashboard->ClearZonePanels(m_state.Zones);
    m_ui.dashboard->captionZoneIds(m_state.Zones);
    if (!m_ui.frameZoneOverview->isHidden()) {
        m_ui.frameZoneOverview->hide();
        m_ui.Command5->setText(QStringLiteral("Show Dashboard"));
    }
}

void Workflows::Command8_Click()
{
    if (m_state.SensorListLoaded == 0) {
        ZoneTable zones = m_state.Zones;
        const FileResult result = LoadSensorList(m_folder, zones);
        if (!result.ok) {
            // A damaged file is refused whole: the zone table and the dashboard stay as they are.
            m_messenger.tell(m_ui.window, QMessageBox::Warning,
                             QStringLiteral("The sensor list \"%1\" was not loaded. %2\nNothing was changed.")
                                 .arg(sensorListPath(), result.reason));
            return;
        }
        m_ui.dashboard->ClearZonePanels(m_state.Zones);
        m_state.Zones = zones;
        m_state.SensorListLoaded = True;
        m_state.ZoneClearPending = True;
        m_ui.Command8->setText(QStringLiteral("Unload Sensorlist"));
        m_messenger.tell(m_ui.window, QMessageBox::NoIcon, QStringLiteral("Successfull Loaded"));
        return;
    }
    m_state.SensorListLoaded = False;
    m_ui.dashboard->ClearZonePanels(m_state.Zones);
    m_ui.dashboard->captionSensors();
    m_state.Devices.ResetDeviceTable();
    m_ui.Command8->setText(QStringLiteral("Load Sensorlist"));
}

void Workflows::Command20_Click()
{
    const FileResult result = SaveSensorList(m_folder, m_state.Zones);
    if (result.ok) {
        m_messenger.tell(m_ui.window, QMessageBox::NoIcon, QStringLiteral("Successfull saved"));
    } else {
        m_messenger.tell(m_ui.window, QMessageBox::Warning,
                         QStringLiteral("The sensor list \"%1\" was not saved. %2").arg(sensorListPath(), result.reason));
    }
}

QString Workflows::sensorListPath() const
{
    return QDir::toNativeSeparators(QDir(m_folder).filePath(SensorListFileName));
}

} // namespace tavik
