#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>

namespace tavik {

// The status text of a device from its last status characters and its type.
// Up to three characters read as flags, more as a temperature report.
QString DecodeStatus(QByteArrayView statusCode, QByteArrayView deviceType, const QLocale &locale = QLocale());

} // namespace tavik
