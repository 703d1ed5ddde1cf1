// The value reader of the settings and sensor list files, HexByte and the
// number rule: reading ends, values respect the length cap, blanks never
// change a number, one or two characters always give a byte.

#include "common/Basic.h"
#include "common/ValueReader.h"
#include "link/CommandFrames.h"

#include <QBuffer>

#include <cmath>
#include <cstdlib>

using namespace tavik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    QBuffer file(&input);
    file.open(QIODevice::ReadOnly);
    ValueReader reader(file, 64);
    qsizetype values = 0;
    while (const auto v = reader.next()) {
        if (v->size() > 64 || ++values > input.size() + 1)
            std::abort();
    }

    const double v = Val(QByteArrayView(input));
    QByteArray spaced;
    for (char c : input) {
        spaced.append(c);
        spaced.append(' ');
    }
    const double w = Val(QByteArrayView(spaced));
    if (!(v == w || (std::isnan(v) && std::isnan(w))))
        std::abort();

    const QByteArray two = input.left(2);
    const double hex = HexValue(two);
    if (hex < 0 || hex > 255 || HexByte(two) != quint8(hex))
        std::abort();
    if (const auto i = CInt(v); i && std::abs(*i - v) > 0.5)
        std::abort();
    return 0;
}
