#pragma once

#include <QProgressBar>

namespace tavik {

// A 0-100 level drawn as a bar, with a caption drawn on it, a bar colour and a
// second colour (the frame around the bar). A level outside 0-100 is drawn
// clamped; the raw level is kept. Screen readers get the level as the value and
// the caption as the text, through QProgressBar's accessibility.
class LevelBar : public QProgressBar
{
    Q_OBJECT

public:
    // The settings made once at start-up, kept under names of our own.
    struct Style
    {
        int segmented = 1;            // 1: the bar is drawn in segments
        int captionMode = 3;          // 0: no caption, else centred caption
        int gradient = 0;             // 1: the bar fades towards its end
        int borderStyle = 1;          // 1: a thin frame in the second colour
        int reverseGradient = 0;      // 1: the fade runs the other way
        int captionWidthPercent = 96; // room the caption may take before it is elided
    };

    explicit LevelBar(QWidget *parent = nullptr);

    void setLevel(int level);
    int level() const { return m_level; }
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    // &HBBGGRR
    void setBarColour(quint32 bgr);
    quint32 barColour() const { return m_barColour; }
    void setSecondColour(quint32 bgr);
    quint32 secondColour() const { return m_secondColour; }
    void setStyle(const Style &style);
    const Style &style() const { return m_style; }

    QString text() const override { return m_caption; }
    QSize sizeHint() const override { return {65, 17}; }
    QSize minimumSizeHint() const override { return {20, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_level = 0;
    QString m_caption;
    quint32 m_barColour = 0xFFFF00;
    quint32 m_secondColour = 0xFFFFFF;
    Style m_style;
};

} // namespace tavik
