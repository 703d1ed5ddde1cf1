/*
 * Lays out the dashboard's panels and fills them from rows of the device table. A row enters
 * through UpdateZonePanels, which picks panels by zone ID or takes the next one in sequence;
 * FillZonePanel drops a fill equal to the panel's last one, then draws it through show or, while
 * the frame is explicitly hidden, keeps it in m_held until ShowWatch sees the frame shown.
 * m_filled remembers what each panel was last given. Code that captions or wipes panels by another
 * path must forget those entries, and code that wipes them must also release held fills first, or
 * an old fill would later be drawn over the wiped panel.
 */
#include "view/ZoneDashboard.h"

#include "common/Basic.h"
#include "controls/Colours.h"
#include "controls/LevelBar.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <utility>

namespace tavik {

namespace {
// Converts at 15 twips to the pixel, rounding to the nearest for values from zero up: 1815 gives
// 1822 / 15 = 121.
int px(int twips)
{
    return (twips + 7) / 15;
}

// Each edge and size is rounded on its own, so right and bottom follow from the rounded values.
QRect twipRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}
} // namespace

ZonePanel::ZonePanel(int index, QWidget *parent)
    : QGroupBox(parent)
    , m_rssiBackground(Colour::WindowBackground)
    , m_index(index)
{
    const QString n = QString::number(index);
    setObjectName(QStringLiteral("frameZone(%1)").arg(n));
    setCaption(QStringLiteral("Zone%1").arg(index + 1));
    // Eight panels to a row: index 9 is column 1 of row 1, at 1800 and 1560 twips, or pixel 120,
    // 104. The size exceeds the step by 15 twips both ways, so neighbours overlap by one pixel.
    setGeometry(twipRect(1800 * (index % 8), 240 + 1320 * (index / 8), 1815, 1335));

    const char *captions[4] = {"ID", "Status", "RSSI", "PktCnt"};
    // The three arrays run in parallel: entry r gives the label, the member and the object name of
    // text row r, so they must keep the same order.
    QLineEdit **boxes[4] = {&txtID, &txtStatus, &txtRSSI, &txtPktCnt};
    const char *names[4] = {"txtID", "txtStatus", "txtRSSI", "txtPktCnt"};
    for (int r = 0; r < 4; ++r) {
        auto *label = new QLabel(QLatin1String(captions[r]), this);
        label->setGeometry(twipRect(120, 240 + 240 * r, 600, 240));
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(names[r]), n));
        box->setAccessibleName(QStringLiteral("%1 %2").arg(QLatin1String(captions[r])).arg(index + 1));
        box->setFrame(false);
        box->setGeometry(twipRect(720, 240 + 240 * r, 975, 240));
        box->setTextMargins(2, 0, 0, 0);
        label->setBuddy(box);
        *boxes[r] = box;
    }
    lumoProgressBar1 = new LevelBar(this);
    lumoProgressBar1->setObjectName(QStringLiteral("lumoProgressBar1(%1)").arg(n));
    lumoProgressBar1->setAccessibleName(QStringLiteral("Level %1").arg(index + 1));
    // The same rectangle as the RSSI box (row 2: 240 + 240 * 2 = 720); raise() puts the bar on top
    // of it.
    lumoProgressBar1->setGeometry(twipRect(720, 720, 975, 240));
    lumoProgressBar1->raise();

    if (index == 0) {
        // Hidden but still created, so filling and blanking can write to it as in the other
        // panels.
        txtRSSI->hide();
        QPalette white = txtStatus->palette();
        white.setColor(QPalette::Base, Qt::white);
        txtStatus->setPalette(white);
    }
}

void ZonePanel::setCaption(const QString &caption)
{
    // An unchanged caption is skipped only once an accessible name exists; a blank caption on a
    // panel without one still gets its place as a name.
    if (caption == title() && !accessibleName().isEmpty())
        return;
    setTitle(caption);
    // Screen readers name the panel by its caption; a blank one by its place.
    setAccessibleName(caption.isEmpty() ? QStringLiteral("Zone panel %1").arg(m_index + 1) : caption);
}

// Compares with the remembered colour, not the palette, so the palette must be changed only
// through here or a needed change could be skipped.
void ZonePanel::setRssiBackground(quint32 bgr)
{
    if (bgr == m_rssiBackground)
        return;
    m_rssiBackground = bgr;
    QPalette pal = txtRSSI->palette();
    pal.setColor(QPalette::Base, toQColor(bgr));
    txtRSSI->setPalette(pal);
}

QString PacketCountText(QByteArrayView packetCount)
{
    // Dividing by 2.0 keeps the half of an odd count for the rounding: 5 gives 2.5 and then 2, 7
    // gives 3.5 and then 4.
    return NumberText(RoundHalfEven(Val(packetCount) / 2.0, 0));
}

namespace {
// Tells the dashboard that its frame is no longer hidden (shown to its parent,
// visible or not yet) or is about to be shown.
class ShowWatch : public QObject
{
public:
    explicit ShowWatch(ZoneDashboard *dashboard)
        : m_dashboard(dashboard)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::Show)
            m_dashboard->showHeld();
        // The base filter returns false, so the frame still receives the event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    ZoneDashboard *m_dashboard;
};
} // namespace

ZoneDashboard::ZoneDashboard(QWidget *frameZoneOverview)
    : m_frame(frameZoneOverview)
    , m_showWatch(std::make_unique<ShowWatch>(this))
{
    m_panels.reserve(Panels);
    // The frame is the panels' parent and deletes them; m_panels holds plain pointers in index
    // order.
    for (int k = 0; k < Panels; ++k)
        m_panels.append(new ZonePanel(k, frameZoneOverview));
    if (m_frame)
        m_frame->installEventFilter(m_showWatch.get());
}

// The watch goes first: deleted, it leaves the frame's filters.
ZoneDashboard::~ZoneDashboard() = default;

bool ZoneDashboard::holding() const
{
    // A widget never shown yet also counts as hidden. The explicit attribute leaves that case out,
    // so panels are filled directly before the window first opens and held only after the frame
    // itself was hidden by a call.
    return m_frame && m_frame->isHidden() && m_frame->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void ZoneDashboard::showHeld()
{
    for (int k = 0; k < Panels; ++k)
        release(k);
}

void ZoneDashboard::release(int k)
{
    std::optional<PanelFill> &held = m_held[size_t(k)];
    if (!held)
        return;
    // The slot is emptied as the fill is taken, so a held fill is drawn once even when both show
    // events arrive.
    const PanelFill fill = *std::exchange(held, std::nullopt);
    show(k, fill);
}

namespace {
void setTextIfChanged(QLineEdit *box, const QString &text)
{
    if (box->text() == text)
        return;
    box->setText(text);
    // A long status text shows its beginning; the whole text is in the tooltip.
    box->setCursorPosition(0);
    box->setToolTip(text);
}
} // namespace

void ZoneDashboard::InitZonePanels()
{
    forgetFilled();
    for (int k = 0; k < Panels; ++k) {
        // A held fill is drawn before the reset; left in its slot, it would overwrite the reset
        // panel when the frame is next shown.
        release(k);
        ZonePanel *p = m_panels.at(k);
        for (QLineEdit *box : {p->txtID, p->txtStatus, p->txtRSSI, p->txtPktCnt})
            box->clear();
        p->setCaption(QStringLiteral("Sensor %1").arg(k + 1));
        LevelBar *bar = p->lumoProgressBar1;
        bar->setLevel(0);
        LevelBar::Style style;
        style.segmented = 1;
        style.captionMode = 3;
        style.gradient = 0;
        style.borderStyle = 1;
        style.reverseGradient = 0;
        style.captionWidthPercent = 96;
        bar->setStyle(style);
        bar->setBarColour(Colour::Red);
        bar->setCaption(QString());
        for (QLineEdit *box : {p->txtID, p->txtStatus, p->txtRSSI, p->txtPktCnt})
            box->setReadOnly(true);
    }
}

void ZoneDashboard::ClearZonePanels(const ZoneTable &zones)
{
    forgetFilled();
    for (int k = 0; k < Panels; ++k) {
        ZonePanel *p = m_panels.at(k);
        blank(k);
        p->setCaption(QStringLiteral("ID: ") + QString::fromLatin1(zones.ZoneID[k]));
        p->lumoProgressBar1->setBarColour(Colour::WindowBackground);
    }
}

void ZoneDashboard::blank(int k)
{
    release(k);
    // Without this, the next fill with the same values would count as already shown and the panel
    // would stay blank.
    m_filled[size_t(k)].reset();
    ZonePanel *p = m_panels.at(k);
    p->txtID->clear();
    p->txtStatus->clear();
    p->txtRSSI->clear();
    p->setRssiBackground(Colour::WindowBackground);
    p->txtPktCnt->clear();
    p->lumoProgressBar1->setCaption(QString());
    p->lumoProgressBar1->setLevel(0);
}

// Makes the next fill of each panel go through even if its values are unchanged. Needed after
// captions are set directly, since a skipped fill would not put the zone's label back.
void ZoneDashboard::forgetFilled()
{
    for (std::optional<Filled> &f : m_filled)
        f.reset();
}

void ZoneDashboard::captionSensors()
{
    forgetFilled();
    for (int k = 0; k < Panels; ++k)
        m_panels.at(k)->setCaption(QStringLiteral("Sensor %1").arg(k + 1));
}

void ZoneDashboard::captionZoneIds(const ZoneTable &zones)
{
    forgetFilled();
    for (int k = 0; k < Panels; ++k)
        m_panels.at(k)->setCaption(QStringLiteral("ID: ") + QString::fromLatin1(zones.ZoneID[k]));
}

void ZoneDashboard::UpdateZonePanels(const DeviceTable &devices, const ZoneTable &zones, ZoneMode mode, int row,
                                     const QString &statusText, qint16 average)
{
    if (mode.sensorListLoaded) {
        // Only the first row of a tick wipes the panels; a later row doing so would erase what the
        // rows before it had filled.
        if (mode.clearPending && !m_clearedThisTick) {
            m_clearedThisTick = true;
            for (int k = 0; k < Panels; ++k) {
                blank(k); // shows what it held first
                m_panels.at(k)->setCaption(QString());
            }
        }
        const QByteArray &id = devices.cell(row, DeviceId);
        // The loop runs on after a match, so an ID listed in two zones fills both panels, and one
        // listed in none fills nothing.
        for (int k = 0; k < Panels; ++k) {
            if (zones.ZoneID[k] == id)
                FillZonePanel(k, devices, zones, row, statusText, average, Mode::Zone);
        }
        return;
    }
    // m_nextPanel counts from one: 1 fills panel 0. After the last panel it stands at Panels + 1
    // and further rows are ignored. It advances even when the fill is skipped as unchanged.
    if (m_nextPanel < Panels + 1) {
        FillZonePanel(m_nextPanel - 1, devices, zones, row, statusText, average, Mode::Sequential);
        ++m_nextPanel;
    }
}

void ZoneDashboard::FillZonePanel(int k, const DeviceTable &devices, const ZoneTable &zones, int row,
                                  const QString &statusText, qint16 average, Mode mode)
{
    const QString caption = mode == Mode::Zone ? zones.ZoneLabel[size_t(k)] : QString();
    // The row's revision stands in for its cells, so they are compared without being read.
    Filled filled{row, devices.revision(row), mode, statusText, average, caption};
    if (m_filled[size_t(k)] == filled)
        return;
    // Recorded before the hold is decided, so a repeat of a held fill is dropped too.
    m_filled[size_t(k)] = std::move(filled);
    // The caption is the panel's name and costs next to nothing: always at once.
    if (mode == Mode::Zone)
        m_panels.at(k)->setCaption(zones.ZoneLabel[size_t(k)]);
    PanelFill fill{QString::fromLatin1(devices.cell(row, DeviceId)), statusText,
                   PacketCountText(devices.cell(row, PacketCount)), average, std::nullopt};
    // The bar's second colour: white again in sequential mode, red once the
    // level is bad; in zone mode it stays red until the panel is blanked.
    if (colourClassOf(average) == ColourClass::Bad)
        fill.secondColour = Colour::Red;
    else if (mode == Mode::Sequential)
        fill.secondColour = Colour::White;
    std::optional<PanelFill> &held = m_held[size_t(k)];
    if (holding()) {
        // The newest fill wins, but a second colour it leaves alone is the
        // one the fill before it would have left.
        if (!fill.secondColour && held)
            fill.secondColour = held->secondColour;
        held = std::move(fill);
        return;
    }
    // An older held fill is drawn first: its second colour may have to remain, and it must not
    // come later over this newer one.
    release(k);
    show(k, fill);
}

void ZoneDashboard::show(int k, const PanelFill &fill)
{
    ZonePanel *p = m_panels.at(k);
    LevelBar *bar = p->lumoProgressBar1;
    const QString averageText = QString::number(fill.average);
    const quint32 colour = classColour(colourClassOf(fill.average));

    setTextIfChanged(p->txtID, fill.id);
    setTextIfChanged(p->txtStatus, fill.statusText);
    setTextIfChanged(p->txtRSSI, averageText);
    // No value means the bar keeps the second colour it has.
    if (fill.secondColour)
        bar->setSecondColour(*fill.secondColour);
    p->setRssiBackground(colour);
    bar->setBarColour(colour);
    setTextIfChanged(p->txtPktCnt, fill.packets);
    // The sign is dropped, so a level nearer zero gives a longer bar: -65 gives 35, -20 gives 80.
    bar->setLevel(100 - std::abs(int(fill.average)));
    bar->setCaption(averageText);
}

} // namespace tavik
