// DecodeStatus on arbitrary codes and types: a flag text ends in "-" or is
// " --OK-- ", a temperature text holds " T:".

#include "presentation/StatusDecoder.h"

#include <cstdlib>

using namespace tavik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray type(reinterpret_cast<const char *>(data), 2);
    const QByteArray code(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    static const QLocale locales[] = {QLocale(QLocale::English), QLocale(QLocale::German)};
    for (const QLocale &locale : locales) {
        const QString text = DecodeStatus(code, type, locale);
        if (code.size() <= 3) {
            if (text != QLatin1String(" --OK-- ") && !text.endsWith(QLatin1Char('-')))
                std::abort();
        } else if (!text.contains(QLatin1String(" T:"))) {
            std::abort();
        }
    }
    return 0;
}
