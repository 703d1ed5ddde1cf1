#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>

namespace tavik {

// The status text of a device from its last status characters and its type.
// Up to three characters read as flags, more as a temperature report.
QString DecodeStatus(QByteArrayView statusCode, QByteArrayView deviceType, const QLocale &locale = QLocale());

// The legend of the status tokens, as the main window shows it (six pieces
// joined by runs of blanks, so that its label wraps after each) and as the
// about box shows it (one piece a line).
QString StatusLegendText();
QString StatusLegendLines();

} // namespace tavik
