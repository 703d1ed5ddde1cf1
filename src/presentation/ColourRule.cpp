/*
 * Sorts a level into one of three classes and gives each class its colour and name. The sign is
 * dropped first, so -70 is Ideal, -71 and -80 are Good and -81 is Bad.
 */
#include "presentation/ColourRule.h"

#include "common/Basic.h"

#include <cstdlib>

namespace tavik {

ColourClass colourClassOf(int average)
{
    const int magnitude = std::abs(average);
    if (magnitude < 71)
        return ColourClass::Ideal;
    if (magnitude < 81)
        return ColourClass::Good;
    return ColourClass::Bad;
}

quint32 classColour(ColourClass c)
{
    switch (c) {
    case ColourClass::Ideal: return Colour::Green;
    case ColourClass::Good: return Colour::Orange;
    case ColourClass::Bad: return Colour::Red;
    }
    return Colour::Red;
}

QColor classQColor(ColourClass c, int alpha)
{
    // Red sits in the lowest byte and blue in the highest, the reverse of QColor's argument order:
    // 0x0000FF unpacks to red 255.
    const quint32 bgr = classColour(c);
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF), alpha);
}

QString className(ColourClass c)
{
    switch (c) {
    case ColourClass::Ideal: return QStringLiteral("Ideal");
    case ColourClass::Good: return QStringLiteral("Good");
    case ColourClass::Bad: return QStringLiteral("Bad");
    }
    return QString();
}

} // namespace tavik
