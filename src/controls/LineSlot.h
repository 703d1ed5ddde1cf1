#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tavik {

// The place of one line for a label whose text changes often, such as a count
// that follows the traffic. A label in a layout has the whole window laid out
// again at each new text (the texts around it measured again, and redrawn where
// they moved); held in a slot, the label keeps the place the layout gave the
// slot, and a new text redraws the label and the slot's ground alone, not the
// widgets behind them. A text wider than the slot is cut at the right. The
// label stays what it was: selectable as before, read by screen readers, found
// by its name.
class LineSlot : public QWidget
{
    Q_OBJECT

public:
    // Puts a slot in the label's place in its parent's layout and the label in it.
    static LineSlot *hold(QLabel *label);

    QLabel *label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit LineSlot(QWidget *parent);
    void measure();

    QPointer<QLabel> m_label;
    int m_height = 0;
};

} // namespace tavik
