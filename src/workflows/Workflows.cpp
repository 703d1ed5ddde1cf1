/*
 * Turns button presses into a WorkflowOutcome: the frames to send, in order, the captions, panels
 * and lists to change in the window, and a message if there is one. Nothing is sent or drawn here.
 * The mode toggles change the flags in ModSniffer at once and call one another to switch off modes
 * that exclude each other, so the flags decide what the next press does. The planning functions
 * turn chosen entries into frames and questions, and the list functions compare the zone table
 * before and after a reading to tell whether deletes and learns took effect.
 */
#include "workflows/Workflows.h"

#include "common/Basic.h"
#include "data/DeviceListReader.h"
#include "data/SensorListFile.h"
#include "link/CommandFrames.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tavik {

namespace {

using Button = WorkflowOutcome::Button;
using Frame = WorkflowOutcome::Frame;

void caption(WorkflowOutcome &o, Button button, const QString &text)
{
    o.captions.append({button, text});
}

// Appended, not merged: one outcome may show a frame and then hide it, as Command18_Click does, so
// the order of the entries counts.
void show(WorkflowOutcome &o, Frame frame, bool shown)
{
    o.shown.append({frame, shown});
}

// An outcome holds one message; a second call replaces the first.
void tell(WorkflowOutcome &o, bool warning, const QString &text)
{
    o.message = WorkflowOutcome::Message{warning, text};
}

} // namespace

// Mid counts from 1: "9A001-12" is cut into 9A, 00, 1 and 12, and the hyphen at position 6 is
// skipped. The cut goes by position, so an ID that is not five digits long would shift the type
// code.
QByteArray LearnFrameOf(QByteArrayView entry)
{
    const QByteArray e = entry.toByteArray();
    return CmdLearnSensor(HexByte(Mid(e, 1, 2)), HexByte(Mid(e, 3, 2)), HexByte(Mid(e, 5, 1)), HexByte(Mid(e, 7, 2)));
}

// Takes the bare ID without a type code: "9A001" is cut into 9A, 00 and 1.
QByteArray DeleteFrameOf(QByteArrayView id)
{
    const QByteArray e = id.toByteArray();
    return CmdDeleteDevice(HexByte(Mid(e, 1, 2)), HexByte(Mid(e, 3, 2)), HexByte(Mid(e, 5, 2)));
}

namespace {

// Describes the first entry that holds the ID, upper or lower case alike, or gives an empty
// string. A label that is empty or repeats the ID is left out: index 2 gives "zone 3", or "zone 3,
// Lobby" with a label of its own.
QString zoneOf(const ZoneTable &zones, const QString &id)
{
    for (int k = 0; k < ZoneTable::Entries; ++k) {
        if (!zones.ZoneID[size_t(k)].isEmpty() &&
            QString::fromLatin1(zones.ZoneID[size_t(k)]).compare(id, Qt::CaseInsensitive) == 0) {
            const QString &label = zones.ZoneLabel[size_t(k)];
            return label.isEmpty() || label == id ? QStringLiteral("zone %1").arg(k + 1)
                                                  : QStringLiteral("zone %1, %2").arg(k + 1).arg(label);
        }
    }
    return QString();
}

// Keeps the order in which the entries were chosen; Command15_Click and Command18_Click send the
// frames just as they stand here. When learning, the ID is the part before the first hyphen; when
// deleting, it is the whole entry.
QList<PlannedDevice> plan(const QStringList &entries, const ZoneTable &zones, bool learn)
{
    QList<PlannedDevice> devices;
    QSet<QByteArray> frames;
    for (const QString &entry : entries) {
        PlannedDevice d;
        d.entry = entry.trimmed();
        d.id = learn ? d.entry.section(QLatin1Char('-'), 0, 0) : d.entry;
        d.frame = learn ? LearnFrameOf(d.entry.toLatin1()) : DeleteFrameOf(d.entry.toLatin1());
        // Repeats are told by the frame and not by the text, so two spellings that come to the
        // same bytes are sent once.
        if (d.entry.isEmpty() || frames.contains(d.frame))
            continue;
        frames.insert(d.frame);
        d.zone = zoneOf(zones, d.id);
        devices.append(std::move(d));
    }
    return devices;
}

// One indented line per device, with its zone in brackets where the table has one. When learning,
// a type code without a name still appears, as "unknown type" and the code.
QString deviceLines(const QList<PlannedDevice> &devices, bool learn)
{
    QStringList lines;
    for (const PlannedDevice &d : devices) {
        QString what = d.entry;
        if (learn) {
            // "9A001-12" names the type by its code: the technician reads the type.
            const QString code = d.entry.section(QLatin1Char('-'), 1);
            const QString name = SensorTypeName(code.toLatin1());
            what = QStringLiteral("%1, %2, type code %3")
                       .arg(d.id, name.isEmpty() ? QStringLiteral("unknown type") : name, code);
        }
        lines << (d.zone.isEmpty() ? QStringLiteral("  %1").arg(what) : QStringLiteral("  %1 (%2)").arg(what, d.zone));
    }
    return lines.join(QLatin1Char('\n'));
}

// Trimmed, in upper case and without repeats, so that CompareLists can match IDs by plain
// equality. zonesOf treats its keys in the same way; the two must agree, or the zone lookups would
// miss.
QStringList sortedIds(const ZoneTable &zones)
{
    QStringList ids;
    for (const QByteArray &id : zones.ZoneID) {
        const QString text = QString::fromLatin1(id).trimmed().toUpper();
        if (!text.isEmpty() && !ids.contains(text))
            ids << text;
    }
    ids.sort();
    return ids;
}

QString listText(const QStringList &ids)
{
    return ids.isEmpty() ? QStringLiteral("none") : ids.join(QStringLiteral(", "));
}

} // namespace

QList<PlannedDevice> PlanDelete(const QStringList &toDelete, const ZoneTable &zones)
{
    return plan(toDelete, zones, false);
}

QList<PlannedDevice> PlanLearn(const QStringList &learnIn, const ZoneTable &zones)
{
    return plan(learnIn, zones, true);
}

// The last three texts go in with one arg() call, which fills them in a single pass: a percent
// sign followed by a digit in a zone label is then not taken for a placeholder.
QString DeleteQuestion(const QList<PlannedDevice> &devices, const QString &backupNote)
{
    return QStringLiteral("Delete %1 %2 from the repeater?\n\n%3\n\n%4")
        .arg(devices.size())
        .arg(devices.size() == 1 ? QStringLiteral("device") : QStringLiteral("devices"), deviceLines(devices, false),
             backupNote);
}

QString LearnQuestion(const QList<PlannedDevice> &devices, const QString &backupNote)
{
    return QStringLiteral("Learn %1 %2 into the repeater?\n\n%3\n\n%4")
        .arg(devices.size())
        .arg(devices.size() == 1 ? QStringLiteral("sensor") : QStringLiteral("sensors"), deviceLines(devices, true),
             backupNote);
}

// Read as hexadecimal even where it looks decimal: "15" gives 0x15, which is 21, and " f " gives
// 0x0F. Empty text, "100" and "0x1" give nullopt. Two digits cannot exceed 0xFF, so the narrowing
// to a byte loses nothing.
std::optional<quint8> RepeaterIdByte(const QString &text)
{
    // One or two hexadecimal digits and nothing else: they travel as the digits of the byte.
    static const QRegularExpression hexId(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    const QString digits = text.trimmed();
    if (!hexId.match(digits).hasMatch())
        return std::nullopt;
    return quint8(digits.toInt(nullptr, 16));
}

QString RepeaterIdQuestion(quint8 id)
{
    const QByteArray frame = CmdSetRepeaterId(id);
    QStringList bytes;
    // The step through unsigned char matters: where char is signed, the byte 0x90 would turn into
    // a huge uint and print as FFFFFF90.
    for (const char c : frame)
        bytes << QStringLiteral("%1").arg(uint(static_cast<unsigned char>(c)), 2, 16, QLatin1Char('0')).toUpper();
    const QString hex = QStringLiteral("%1").arg(uint(id), 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("Set the repeater ID to %1 (the byte 0x%1)?\n\nFrame to send: %2")
        .arg(hex, bytes.join(QLatin1Char(' ')));
}

// With recordsUnasked the sniffer's own flag is left out of the text: RecordsUnasked requires it
// to be off, and "Sniffer off" would contradict the records coming in.
QString ModeLineText(const ModSniffer &state, bool stale, bool recordsUnasked)
{
    auto on = [](qint16 flag) { return IsOn(flag) ? QStringLiteral("on") : QStringLiteral("off"); };
    QString text =
        recordsUnasked
            ? QStringLiteral("Sniffer not set by this tool; records arriving; survey %1, learn %2, delete %3")
                  .arg(on(state.SurveyActive), on(state.LearnActive), on(state.DeleteActive))
            : QStringLiteral("Sniffer %1, survey %2, learn %3, delete %4")
                  .arg(on(state.SnifferActive), on(state.SurveyActive), on(state.LearnActive), on(state.DeleteActive));
    const bool anyOn =
        IsOn(state.SnifferActive) || IsOn(state.SurveyActive) || IsOn(state.LearnActive) || IsOn(state.DeleteActive);
    // The note is added when at least one mode is shown as on; with all four off there is no
    // setting to qualify.
    if (stale && anyOn)
        text += QStringLiteral(" (as last set by this tool)");
    return text;
}

// True while records come in although this tool has not switched the sniffer on. A lastRecordMs of
// 0 stands for no record and is ruled out before the age is taken. A record exactly
// RecordsArrivingMs old no longer counts.
bool RecordsUnasked(const ModSniffer &state, const LinkState &link)
{
    return link.ready && !link.snifferSetByTool && !IsOn(state.SnifferActive) && link.lastRecordMs > 0 &&
           link.nowMs - link.lastRecordMs < RecordsArrivingMs;
}

// Flags that are stale cannot vouch for the repeater's mode, and while a device list is being
// received the line is busy with that, so either one rules it out even with sniffer or survey on.
bool ListeningAssured(const ModSniffer &state, const LinkState &link)
{
    return link.ready && !link.modesStale && !IsOn(state.Reception.DeviceDisplayMode) &&
           (IsOn(state.SnifferActive) || IsOn(state.SurveyActive));
}

namespace {
// The zone (1-based) of each ID of a table, the first entry that holds it.
QHash<QString, int> zonesOf(const ZoneTable &zones)
{
    QHash<QString, int> at;
    for (int k = 0; k < ZoneTable::Entries; ++k) {
        const QString id = QString::fromLatin1(zones.ZoneID[size_t(k)]).trimmed().toUpper();
        if (!id.isEmpty() && !at.contains(id))
            at.insert(id, k + 1);
    }
    return at;
}
} // namespace

// An ID in both tables is still there, and also moved if its zone changed. With A, B, C in zones 1
// to 3 before and A, C in zones 1 and 2 after, B is removed, A and C are still there, C moved from
// 3 to 2, and the total is 2. An ID held by several entries counts once, at its first zone.
ListDifference CompareLists(const ZoneTable &before, const ZoneTable &after)
{
    const QStringList a = sortedIds(before), b = sortedIds(after);
    const QHash<QString, int> zonesBefore = zonesOf(before), zonesAfter = zonesOf(after);
    ListDifference d;
    for (const QString &id : a) {
        if (!b.contains(id)) {
            d.removed << id;
            continue;
        }
        d.still << id;
        if (zonesBefore.value(id) != zonesAfter.value(id))
            d.moved << ListDifference::Move{id, zonesBefore.value(id), zonesAfter.value(id)};
    }
    for (const QString &id : b) {
        if (!a.contains(id))
            d.added << id;
    }
    d.zoneOf = zonesAfter;
    d.total = int(b.size());
    // In zone order: the technician reads them against the panels.
    std::sort(d.moved.begin(), d.moved.end(), [](const auto &x, const auto &y) { return x.to < y.to; });
    return d;
}

// Reports the change first and then holds it against what was asked for. The two closing lines
// appear only when a requested delete or learn did not show in the new table.
QString DifferenceText(const ListDifference &d, const QStringList &deleted, const QStringList &learned)
{
    auto devices = [](qsizetype n) {
        return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("device") : QStringLiteral("devices"));
    };
    QStringList added;
    for (const QString &id : d.added)
        added << QStringLiteral("%1 (zone %2)").arg(id).arg(d.zoneOf.value(id));
    QStringList lines;
    lines << QStringLiteral("Removed: %1").arg(listText(d.removed));
    lines << QStringLiteral("Added: %1").arg(listText(added));
    lines << QStringLiteral("Still there: %1").arg(devices(d.still.size()));
    if (!d.moved.isEmpty()) {
        QStringList moves;
        for (const ListDifference::Move &m : d.moved)
            moves << QStringLiteral("%1: zone %2 to %3").arg(m.id).arg(m.from).arg(m.to);
        lines << QStringLiteral("Zones moved: %1").arg(moves.join(QStringLiteral("; ")));
    }
    lines << QStringLiteral("In the list now: %1").arg(devices(d.total));
    QStringList notDeleted, notLearned;
    for (const QString &id : deleted) {
        if (d.still.contains(id.trimmed().toUpper()))
            notDeleted << id.trimmed().toUpper();
    }
    // A sensor that was in the table before counts as learned, so both lists are searched. IDs are
    // compared whole, so they must come here without their type code.
    for (const QString &id : learned) {
        const QString upper = id.trimmed().toUpper();
        if (!d.added.contains(upper) && !d.still.contains(upper))
            notLearned << upper;
    }
    if (!notDeleted.isEmpty())
        lines << QStringLiteral("Not deleted, still in the list: %1").arg(notDeleted.join(QStringLiteral(", ")));
    if (!notLearned.isEmpty())
        lines << QStringLiteral("Not learned, missing from the list: %1").arg(notLearned.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

// entriesRead counts places in the table, blank ones included, so the filled ones are counted
// here: 8 read with one blank gives "device list, 7 devices". The upper limit keeps the index
// inside the table.
QString DeviceListReplyText(const ZoneTable &zones, ListReading reading)
{
    int entries = 0;
    for (int k = 0; k < qMin(reading.entriesRead, ZoneTable::Entries); ++k)
        entries += !zones.ZoneID[size_t(k)].trimmed().isEmpty();
    return QStringLiteral("device list, %1 %2%3")
        .arg(entries)
        .arg(entries == 1 ? QStringLiteral("device") : QStringLiteral("devices"),
             reading.whole ? QString() : QStringLiteral(", not closed by \"none\""));
}

ListCheckOutcome CheckListReadAgain(const ZoneTable &before, const ZoneTable &now, ListReading reading,
                                    const QStringList &deleted, const QStringList &learned)
{
    ListCheckOutcome o;
    o.zones = now;
    ZoneTable after = now;
    // Entries from entriesRead on were not covered by the reply. With 8 read, zones 9 and up are
    // cleared in the copy that is compared, so the text rests on what was read. The table handed
    // back loses them only after a whole reading; after one that broke off it keeps what it held.
    for (int k = qMax(0, reading.entriesRead); k < ZoneTable::Entries; ++k) {
        after.ZoneID[size_t(k)].clear();
        if (reading.whole) {
            o.zones.ZoneID[size_t(k)].clear();
            o.zones.ZoneLabel[size_t(k)].clear();
            o.zones.ZoneCode[size_t(k)].clear();
        }
    }
    o.panelsCleared = reading.whole;
    o.text = DifferenceText(CompareLists(before, after), deleted, learned);
    return o;
}

Workflows::Workflows(ModSniffer &state, QString folder)
    : m_state(state)
    , m_folder(std::move(folder))
{
}

// Settling is tested before the connection, so its message wins when both apply. A refusal adds no
// frame, and Command24_Click relies on that to know whether its request goes out.
void Workflows::sendConnected(WorkflowOutcome &o, const WorkflowInputs &in, const QByteArray &frame)
{
    if (in.settlingSeconds > 0) {
        tell(o, true, SettlingText(in.settlingSeconds));
        return;
    }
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
    o.setsModes = true;
    o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdSnifferOn << m_state.Frames.CmdSurveyOff;
    // survey() is a toggle, and its flag is on here, so this call takes the off branch and cannot
    // come back to the sniffer. The frames are then CmdEmpty, CmdSnifferOn, CmdSurveyOff,
    // CmdEmpty, CmdSurveyOff.
    if (IsOn(m_state.SurveyActive))
        survey(o);
    caption(o, Button::Command10, Caption::SnifferActive);
}

// The off branch of the sniffer, survey and learn toggles.
void Workflows::switchOff(WorkflowOutcome &o, qint16 &flag, const QByteArray &offFrame, Button button,
                          const QString &text)
{
    flag = False;
    o.setsModes = true;
    o.frames << m_state.Frames.CmdEmpty << offFrame;
    caption(o, button, text);
}

// A toggle, as are survey(), learn() and deleteMode(): a caller that wants a certain state must
// test the flag first, or the call may do the opposite.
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
        o.setsModes = true;
        o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdSnifferOff;
        // Sniffer and survey exclude each other. The sniffer's off frames must be in the list
        // before CmdSurveyOn, which gives CmdEmpty, CmdSnifferOff, CmdEmpty, CmdSnifferOff,
        // CmdSurveyOn.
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
        o.setsModes = true;
        o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdLearnOn;
        // Learn and delete exclude each other. The off branch of deleteMode() adds no frames, so
        // this changes just its flag, its caption and the Delete frame. Sniffer and survey stay as
        // they are.
        if (IsOn(m_state.DeleteActive))
            deleteMode(o);
        caption(o, Button::Command11, Caption::LearnActive);
        return;
    }
    switchOff(o, m_state.LearnActive, m_state.Frames.CmdLearnOff, Button::Command11, Caption::LearnMode);
}

// Switching on ends survey, sniffer and learn; switching off sends nothing and does not bring them
// back.
void Workflows::deleteMode(WorkflowOutcome &o)
{
    if (!IsOn(m_state.DeleteActive)) {
        m_state.DeleteActive = True;
        o.setsModes = true;
        show(o, Frame::Delete, true);
        o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdLearnOff << m_state.Frames.CmdEmpty
                 << m_state.Frames.CmdSnifferOff << m_state.Frames.CmdSurveyOff;
        // The off frames above go out whatever the flags say. These calls then bring flags and
        // captions into line, each behind its flag, since a toggle called on a mode that is off
        // would start it.
        if (IsOn(m_state.SurveyActive))
            survey(o);
        if (IsOn(m_state.SnifferActive))
            sniffer(o);
        if (IsOn(m_state.LearnActive))
            learn(o);
        caption(o, Button::Command12, Caption::DeleteActive);
        // The list is cleared and filled anew, so entering the mode twice does not double it. It
        // takes the first ZoneTable::Panels entries and skips the blank ones.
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

// Opening the dashboard switches the sniffer on if it is off, which also ends a survey. Closing it
// leaves the sniffer running.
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
    // The test keeps a sniffer that is already on from being toggled off.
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
    // The dash is no choice at all: the outcome stays empty, without a message.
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
    // The type goes back in the spelling SensorTypeText gives it. The entries below join ID,
    // hyphen and type code, as in "9A001-12", the form that LearnFrameOf cuts by position.
    o.sensorType = type;
    for (const QString &id : in.discoveredSelected)
        o.learnIn.append << id + QLatin1Char('-') + QString::fromLatin1(SensorTypeCode(type));
    return o;
}

WorkflowOutcome Workflows::Command18_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    o.frames << m_state.Frames.CmdEmpty;
    // Each sensor once, however often it was chosen.
    for (const PlannedDevice &d : PlanLearn(in.learnIn, m_state.Zones))
        o.frames << d.frame;
    o.discovered.clear = true;
    o.learnIn.clear = true;
    // Called for the sniffer, which is on afterwards. It also asks for the Discover frame to be
    // shown, so the hiding must follow it; the other way round the frame would stay open.
    discover(o);
    show(o, Frame::Discover, false);
    return o;
}

// Drops the sensors chosen for learning but leaves the discovered list and the sniffer as they
// are.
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
    // The device table is emptied along with the two lists, so the shown list and the stored
    // devices start again together.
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
    // Each device once, however often it was chosen.
    for (const PlannedDevice &d : PlanDelete(in.toDelete, m_state.Zones))
        o.frames << d.frame;
    o.learned.clear = true;
    o.toDelete.clear = true;
    // With delete mode on, this ends it and adds no frame after the deletes. With the mode off it
    // would switch it on and fill the learned list again, so the call belongs after the two
    // clears.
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
    // An answer is expected only if the request is really among the frames; after a refusal there
    // are none.
    o.asksRepeaterId = !o.frames.isEmpty();
    return o;
}

WorkflowOutcome Workflows::Command22_Click(const WorkflowInputs &in)
{
    WorkflowOutcome o;
    // Tested before the connection, so an entry that cannot be sent is reported as such even while
    // the port is closed.
    const std::optional<quint8> id = RepeaterIdByte(in.repeaterId);
    if (!id) {
        tell(o, true,
             QStringLiteral("The repeater ID \"%1\" cannot be sent. Allowed are hexadecimal values from 0 to FF; "
                            "the entries 0 to 15 of the list are sent as 00 to 15. Nothing was sent.")
                 .arg(in.repeaterId));
        return o;
    }
    sendConnected(o, in, CmdSetRepeaterId(*id));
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
    o.setsModes = true;
    // Both listening modes are switched off whatever the flags say, and the toggles then correct
    // flags and captions and add their own off frames. CmdReadDevices follows them all, so with
    // the sniffer on the order is CmdEmpty, CmdSnifferOff, CmdSurveyOff, CmdEmpty, CmdSnifferOff,
    // CmdReadDevices.
    o.frames << m_state.Frames.CmdEmpty << m_state.Frames.CmdSnifferOff << m_state.Frames.CmdSurveyOff;
    if (IsOn(m_state.SurveyActive))
        survey(o);
    if (IsOn(m_state.SnifferActive))
        sniffer(o);
    o.frames << m_state.Frames.CmdReadDevices;
    StartDeviceListReception(m_state.Reception);
    o.startDeviceListTimer = true;
    // A list read from the repeater counts as loaded, so the next press of Command8 unloads it
    // instead of reading the file.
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
        // The file is read into a copy, which replaces the table in the state only after it has
        // loaded without error.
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
        // Taken before the table is replaced, so the panels are cleared by the zones they have
        // been showing and not by the new ones.
        o.panelZones = m_state.Zones;
        m_state.Zones = zones;
        m_state.SensorListLoaded = True;
        m_state.ZoneClearPending = True;
        caption(o, Button::Command8, Caption::UnloadSensorlist);
        tell(o, false, QStringLiteral("Successfull Loaded"));
        return o;
    }
    // Unloading leaves m_state.Zones filled: what changes is the flag, the panels and the device
    // table. Loading again replaces the zones from the file.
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

// For the messages: built on the same folder that LoadSensorList and SaveSensorList are given,
// with the platform's own separators.
QString Workflows::sensorListPath() const
{
    return QDir::toNativeSeparators(QDir(m_folder).filePath(SensorListFileName));
}

ListReading EndListReading(DeviceListReception &reception)
{
    // Both values are read before the reception is ended below. A line counts for four entries, so
    // 3 lines give 12, and a count beyond the table is cut to its size. The list is whole if the
    // display mode had gone off by itself before this call.
    const ListReading reading{qMin<int>(ZoneTable::Entries, 4 * reception.ZoneLineCount),
                              !IsOn(reception.DeviceDisplayMode)};
    EndDeviceListReception(reception);
    return reading;
}

// Works without the state: it sets the captions, hides the frames and clears the lists whatever
// was on, and the mode flags in ModSniffer are not touched here.
WorkflowOutcome PortClosed()
{
    using Button = WorkflowOutcome::Button;
    using Frame = WorkflowOutcome::Frame;
    WorkflowOutcome o;
    o.captions = {{Button::Command10, Caption::SnifferMode},
                  {Button::Command9, Caption::SurveyMode},
                  {Button::Command5, Caption::ShowDashboard}};
    o.shown = {{Frame::ZoneOverview, false}, {Frame::Delete, false}, {Frame::Discover, false}};
    o.learned.clear = true;
    o.toDelete.clear = true;
    o.discovered.clear = true;
    return o;
}

} // namespace tavik
