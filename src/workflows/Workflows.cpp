#include "Workflows.h"

#include "Basic.h"
#include "CommandFrames.h"
#include "DeviceListReader.h"
#include "SensorListFile.h"

#include <QDir>
#include <QRegularExpression>

namespace tavik {

namespace {

using Button = WorkflowOutcome::Button;
using Frame = WorkflowOutcome::Frame;

void caption(WorkflowOutcome &o, Button button, const QString &text)
{
    o.captions.append({button, text});
}

void show(WorkflowOutcome &o, Frame frame, bool shown)
{
    o.shown.append({frame, shown});
}

void tell(WorkflowOutcome &o, bool warning, const QString &text)
{
    o.message = WorkflowOutcome::Message{warning, text};
}

} // namespace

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

Workflows::Workflows(ModSniffer &state, QString folder)
    : m_state(state)
    , m_folder(std::move(folder))
{
}

void Workflows::sendConnected(WorkflowOutcome &o, const WorkflowInputs &in, const QByteArray &frame)
{
    if (!in.connected) {
        tell(o, true, NotConnectedText);
        return;
    }
    o.frames << m_state.Frames.CmdEmpty << frame;
}

// ---- Mode controller ----

void Workflows::snifferOn(WorkflowOutcome &o)
{
    m_state.SnifferActive = True;
    o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdSnifferOn << m_state.Frames.CmdSurveyOff;
    if (IsOn(m_state.SurveyActive))
        survey(o);
    caption(o, Button::Command10, Caption::SnifferActive);
}

// The off branch of the sniffer, survey and learn toggles.
void Workflows::switchOff(WorkflowOutcome &o, qint16 &flag, const QByteArray &offFrame, Button button,
                          const QString &text)
{
    flag = False;
    o.frames << m_state.Frames.CmdEmpty << offFrame;
    caption(o, button, text);
}

void Workflows::sniffer(WorkflowOutcome &o)
{
    if (!IsOn(m_state.SnifferActive)) {
        snifferOn(o);
        return;
    }
    switchOff(o, m_state.SnifferActive, m_state.Frames.CmdSnifferOff, Button::Command10, Caption::SnifferMode);
}

void Workflows::survey(WorkflowOutcome &o)
{
    if (!IsOn(m_state.SurveyActive)) {
        m_state.SurveyActive = True;
        o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdSnifferOff;
        if (IsOn(m_state.SnifferActive))
            sniffer(o);
        o.frames << m_state.Frames.CmdSurveyOn;
        caption(o, Button::Command9, Caption::SurveyActive);
        return;
    }
    switchOff(o, m_state.SurveyActive, m_state.Frames.CmdSurveyOff, Button::Command9, Caption::SurveyMode);
}

void Workflows::learn(WorkflowOutcome &o)
{
    if (!IsOn(m_state.LearnActive)) {
        m_state.LearnActive = True;
        o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdLearnOn;
        if (IsOn(m_state.DeleteActive))
            deleteMode(o);
        caption(o, Button::Command11, Caption::LearnActive);
        return;
    }
    switchOff(o, m_state.LearnActive, m_state.Frames.CmdLearnOff, Button::Command11, Caption::LearnMode);
}

void Workflows::deleteMode(WorkflowOutcome &o)
{
    if (!IsOn(m_state.DeleteActive)) {
        m_state.DeleteActive = True;
        show(o, Frame::Delete, true);
        o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdLearnOff << m_state.Frames.CmdEmpty
                 << m_state.Frames.CmdSnifferOff << m_state.Frames.CmdSurveyOff;
        if (IsOn(m_state.SurveyActive))
            survey(o);
        if (IsOn(m_state.SnifferActive))
            sniffer(o);
        if (IsOn(m_state.LearnActive))
            learn(o);
        caption(o, Button::Command12, Caption::DeleteActive);
        o.learned = ListChange{true, {}};
        for (int i = 0; i < ZoneTable::Panels; ++i) {
            const QByteArray &id = m_state.Zones.ZoneID[i];
            if (!id.isEmpty())
                o.learned.append << QString::fromLatin1(id);
        }
        return;
    }
    m_state.DeleteActive = False;
    show(o, Frame::Delete, false);
    caption(o, Button::Command12, Caption::DeleteMode);
}

WorkflowOutcome Workflows::Command10_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    sniffer(o);
    return o;
}

WorkflowOutcome Workflows::Command9_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    survey(o);
    return o;
}

WorkflowOutcome Workflows::Command11_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    learn(o);
    return o;
}

WorkflowOutcome Workflows::Command12_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    deleteMode(o);
    return o;
}

WorkflowOutcome Workflows::Command5_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    if (in.dashboardShown) {
        show(o, Frame::ZoneOverview, false);
        caption(o, Button::Command5, Caption::ShowDashboard);
        return o;
    }
    show(o, Frame::ZoneOverview, true);
    caption(o, Button::Command5, Caption::CloseDashboard);
    if (!IsOn(m_state.SnifferActive))
        snifferOn(o);
    return o;
}

// ---- Discovery and learn-in ----

void Workflows::discover(WorkflowOutcome &o)
{
    if (!IsOn(m_state.SnifferActive))
        sniffer(o);
    show(o, Frame::Discover, true);
}

WorkflowOutcome Workflows::Command6_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    discover(o);
    return o;
}

WorkflowOutcome Workflows::Command17_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    const QString typed = in.sensorType.trimmed();
    if (typed == QLatin1String("-"))
        return o;
    // A known type, in any case; anything else would go out as type 0.
    const QString type = SensorTypeText(typed);
    if (type.isEmpty()) {
        tell(o, true,
             QStringLiteral("\"%1\" is not a sensor type. Choose one of: %2. Nothing was added.")
                 .arg(typed, SensorTypeTexts().join(QStringLiteral(", "))));
        return o;
    }
    o.sensorType = type;
    for (const QString &id : in.discoveredSelected)
        o.learnIn.append << id + QLatin1Char('-') + QString::fromLatin1(SensorTypeCode(type));
    return o;
}

WorkflowOutcome Workflows::Command18_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    o.frames << m_state.Frames.CmdEmpty;
    for (const QString &entry : in.learnIn)
        o.frames << LearnFrameOf(entry.toLatin1());
    o.discovered.clear = true;
    o.learnIn.clear = true;
    discover(o);
    show(o, Frame::Discover, false);
    return o;
}

WorkflowOutcome Workflows::Command19_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    show(o, Frame::Discover, false);
    o.learnIn.clear = true;
    return o;
}

WorkflowOutcome Workflows::Command7_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    m_state.Devices.ClearDeviceTable();
    o.discovered.clear = true;
    o.learnIn.clear = true;
    return o;
}

// ---- Deleting devices ----

WorkflowOutcome Workflows::Command14_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    o.toDelete.append = in.learnedSelected;
    return o;
}

WorkflowOutcome Workflows::Command15_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    o.frames << m_state.Frames.CmdEmpty;
    for (const QString &id : in.toDelete)
        o.frames << DeleteFrameOf(id.toLatin1());
    o.learned.clear = true;
    o.toDelete.clear = true;
    deleteMode(o);
    return o;
}

WorkflowOutcome Workflows::Command16_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    deleteMode(o);
    return o;
}

// ---- Extended functions ----

WorkflowOutcome Workflows::btnExtendedMode_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    show(o, Frame::Extended, true);
    return o;
}

WorkflowOutcome Workflows::Command23_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    show(o, Frame::Extended, false);
    return o;
}

WorkflowOutcome Workflows::Command21_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    sendConnected(o, in, CmdLearnInPacket());
    return o;
}

WorkflowOutcome Workflows::Command24_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    sendConnected(o, in, CmdRequestRepeaterId());
    return o;
}

WorkflowOutcome Workflows::Command22_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    const QString digits = in.repeaterId.trimmed();
    // One or two hexadecimal digits and nothing else: they travel as the digits of the byte.
    static const QRegularExpression hexId(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    if (!hexId.match(digits).hasMatch()) {
        tell(o, true,
             QStringLiteral("The repeater ID \"%1\" cannot be sent. Allowed are hexadecimal values from 0 to FF; "
                            "the entries 0 to 15 of the list are sent as 00 to 15. Nothing was sent.")
                 .arg(in.repeaterId));
        return o;
    }
    sendConnected(o, in, CmdSetRepeaterId(quint8(digits.toInt(nullptr, 16))));
    return o;
}

WorkflowOutcome Workflows::Check1_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    sendConnected(o, in, CmdAttenuation(in.attenuationChecked ? 0x80 : 0xFF));
    // Nothing went out: the box shows the state the repeater still has.
    if (!in.connected)
        o.attenuationChecked = !in.attenuationChecked;
    return o;
}

// ---- Zone table commands ----

WorkflowOutcome Workflows::Command13_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdSnifferOff << m_state.Frames.CmdSurveyOff;
    if (IsOn(m_state.SurveyActive))
        survey(o);
    if (IsOn(m_state.SnifferActive))
        sniffer(o);
    o.frames << m_state.Frames.CmdReadDevices;
    StartDeviceListReception(m_state.Reception);
    o.startDeviceListTimer = true;
    m_state.SensorListLoaded = True;
    caption(o, Button::Command8, Caption::UnloadSensorlist);
    o.learned.clear = true;
    // The zone table before the repeater's answer, which arrives afterwards.
    o.panels = WorkflowOutcome::Panels::ClearWithZoneIds;
    o.panelZones = m_state.Zones;
    if (in.dashboardShown) {
        show(o, Frame::ZoneOverview, false);
        caption(o, Button::Command5, Caption::ShowDashboard);
    }
    return o;
}

WorkflowOutcome Workflows::Command8_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    if (!IsOn(m_state.SensorListLoaded)) {
        ZoneTable zones = m_state.Zones;
        const FileResult result = LoadSensorList(m_folder, zones);
        if (!result.ok) {
            // A damaged file is refused whole: the zone table and the dashboard stay as they are.
            tell(o, true,
                 QStringLiteral("The sensor list \"%1\" was not loaded. %2\nNothing was changed.")
                     .arg(sensorListPath(), result.reason));
            return o;
        }
        o.panels = WorkflowOutcome::Panels::ClearWithZoneIds;
        o.panelZones = m_state.Zones;
        m_state.Zones = zones;
        m_state.SensorListLoaded = True;
        m_state.ZoneClearPending = True;
        caption(o, Button::Command8, Caption::UnloadSensorlist);
        tell(o, false, QStringLiteral("Successfull Loaded"));
        return o;
    }
    m_state.SensorListLoaded = False;
    o.panels = WorkflowOutcome::Panels::ClearWithSensorNumbers;
    o.panelZones = m_state.Zones;
    m_state.Devices.ResetDeviceTable();
    caption(o, Button::Command8, Caption::LoadSensorlist);
    return o;
}

WorkflowOutcome Workflows::Command20_Click(const WorkflowInputs &)
{
    WorkflowOutcome o;
    const FileResult result = SaveSensorList(m_folder, m_state.Zones);
    if (result.ok)
        tell(o, false, QStringLiteral("Successfull saved"));
    else
        tell(o, true, QStringLiteral("The sensor list \"%1\" was not saved. %2").arg(sensorListPath(), result.reason));
    return o;
}

QString Workflows::sensorListPath() const
{
    return QDir::toNativeSeparators(QDir(m_folder).filePath(SensorListFileName));
}

} // namespace tavik
