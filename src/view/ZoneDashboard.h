#pragma once

#include "data/DeviceTable.h"
#include "data/ZoneTable.h"
#include "presentation/RefreshCycle.h"

#include <QGroupBox>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace tavik {

class LevelBar;

// One panel of the dashboard: ID, status, level and packet count of a device.
class ZonePanel : public QGroupBox
{
    Q_OBJECT

public:
    ZonePanel(int index, QWidget *parent);

    QLineEdit *txtID;
    QLineEdit *txtStatus;
    QLineEdit *txtRSSI;
    QLineEdit *txtPktCnt;
    LevelBar *lumoProgressBar1;

    // The frame's caption, which is also the panel's accessible name.
    void setCaption(const QString &caption);

    void setRssiBackground(quint32 bgr);
    quint32 rssiBackground() const { return m_rssiBackground; }

private:
    quint32 m_rssiBackground;
    int m_index;
};

// Packet count shown on a panel: the count halved, halves to even.
QString PacketCountText(QByteArrayView packetCount);

// The 48 zone panels, in a grid of 8 columns and 6 rows.
// While the frame is hidden (hidden on purpose, not merely not shown yet), what
// the ticks write into a panel's boxes and bar is held and shown when the frame
// shows, before it is painted: text boxes that nobody sees cost a text layout
// for each new count. Captions are written at once. Anything else written to a
// panel's boxes first shows what it held.
class ZoneDashboard
{
public:
    static constexpr int Panels = ZoneTable::Panels;

    explicit ZoneDashboard(QWidget *frameZoneOverview);
    ~ZoneDashboard();
    ZoneDashboard(const ZoneDashboard &) = delete;
    ZoneDashboard &operator=(const ZoneDashboard &) = delete;

    ZonePanel *panel(int k) const { return m_panels.at(k); }

    void InitZonePanels();
    void ClearZonePanels(const ZoneTable &zones);
    // Sets every panel caption to "Sensor n".
    void captionSensors();
    // Sets every panel caption to "ID: " and the zone's ID.
    void captionZoneIds(const ZoneTable &zones);

    // Once per refresh tick, before the first shown row.
    void startTick()
    {
        m_nextPanel = 1;
        m_clearedThisTick = false;
    }
    // Zone mode: the zone table drives the panels; a pending clear blanks
    // them all before the first row of the tick. The caller clears the flag.
    struct ZoneMode
    {
        bool sensorListLoaded = false;
        bool clearPending = false;
    };
    void UpdateZonePanels(const DeviceTable &devices, const ZoneTable &zones, ZoneMode mode, int row,
                          const QString &statusText, qint16 average);
    int NextPanel() const { return m_nextPanel; }

    // Shows what the hidden frame's panels hold; the frame's showing calls it.
    void showHeld();

private:
    enum class Mode { Zone, Sequential };
    void FillZonePanel(int k, const DeviceTable &devices, const ZoneTable &zones, int row, const QString &statusText,
                       qint16 average, Mode mode);
    void blank(int k);
    void forgetFilled();
    bool holding() const;

    // What a fill writes to a panel, worked out from its row.
    struct PanelFill
    {
        QString id;
        QString statusText;
        QString packets;
        qint16 average = 0;
        std::optional<quint32> secondColour; // none: left as it is
    };
    void show(int k, const PanelFill &fill);
    // Shows what panel k holds, ahead of anything else written to it.
    void release(int k);

    // What a panel was last filled from. The same row, not written since,
    // shown the same way fills it with what it shows already.
    struct Filled
    {
        int row = 0;
        quint64 revision = 0;
        Mode mode = Mode::Sequential;
        QString statusText;
        qint16 average = 0;
        QString caption; // zone mode's label
        bool operator==(const Filled &) const = default;
    };
    std::array<std::optional<Filled>, Panels> m_filled;
    std::array<std::optional<PanelFill>, Panels> m_held;
    QWidget *m_frame;
    std::unique_ptr<QObject> m_showWatch;
    QList<ZonePanel *> m_panels;
    int m_nextPanel = 1;
    bool m_clearedThisTick = false;
};

} // namespace tavik
