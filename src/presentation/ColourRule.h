#pragma once

#include <QColor>
#include <QString>

namespace tavik {

// The dashboard's colour rule for a level: Ideal above -71 dBm, Good down to
// -80, Bad below; with its colour (&HBBGGRR) and its name. The dashboard, the
// inspector's table, chart and sparklines and the handover report all read it.
enum class ColourClass { Ideal, Good, Bad };
ColourClass colourClassOf(int average);
quint32 classColour(ColourClass c);
// The class colour for painting, with its opacity.
QColor classQColor(ColourClass c, int alpha = 255);
QString className(ColourClass c);

} // namespace tavik
