#pragma once

class QWidget;

namespace tavik {

// Opens `window` beside `main`: right of it, else left of it, else over it;
// always inside the screen, and no larger than the screen.
void PlaceBeside(QWidget *window, const QWidget *main);

} // namespace tavik
