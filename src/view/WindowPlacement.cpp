#include "view/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tavik {

void PlaceBeside(QWidget *window, const QWidget *main)
{
    const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect mainFrame = main->frameGeometry();
    // A window not shown yet has no frame: the main window's tells its size.
    const QSize frame = main->frameGeometry().size() - main->geometry().size();
    const QSize size(qMin(window->width(), area.width() - frame.width()),
                     qMin(window->height(), area.height() - frame.height()));
    window->resize(size);
    const int outerWidth = size.width() + frame.width();
    const int outerHeight = size.height() + frame.height();
    // Right of the main window, else left of it, else over it; always inside the screen.
    int x = mainFrame.right() + 1;
    if (x + outerWidth > area.right() + 1)
        x = mainFrame.left() - outerWidth >= area.left() ? mainFrame.left() - outerWidth
                                                         : area.right() + 1 - outerWidth;
    const int y = qBound(area.top(), mainFrame.top(), qMax(area.top(), area.bottom() + 1 - outerHeight));
    window->move(qMax(area.left(), x), y);
}

} // namespace tavik
