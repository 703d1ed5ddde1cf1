#pragma once

#include <QLabel>

namespace tavik {

// A line of text that does not fit is drawn cut with a visible "...";
// the whole text stays its tooltip and its accessible name, and a click
// (or Enter and Space, when it has the focus) asks for the whole of it.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    // True when the text is drawn cut.
    bool elided() const { return m_elided; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void elide();

    QString m_full;
    bool m_elided = false;
};

} // namespace tavik
