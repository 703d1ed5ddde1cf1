#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>

namespace tavik {

// Reads the comma / line-end separated values of the settings and sensor list
// files, one after the other:
// - values end at a comma or a line end (CR LF, CR or LF);
// - blanks before a value are skipped, blanks after an unquoted value dropped;
// - a value that begins with a double quote runs to the next double quote and
//   may hold commas; what follows the closing quote up to the next separator
//   is skipped;
// - an empty field (two commas, an empty line) is an empty value.
// Values are 8-bit text, one character per byte. A value longer than
// maxValueLength is cut to that length (the rest of it is skipped), so a huge
// file without separators costs neither memory nor time beyond one pass.
class ValueReader
{
public:
    explicit ValueReader(QIODevice &device, qsizetype maxValueLength = 4096);

    // The next value, or nothing when the file ends before a value begins.
    std::optional<QByteArray> next();
    // True when nothing but blanks and line ends is left.
    bool atEnd();

private:
    int peek();
    int get();

    QIODevice &m_device;
    qsizetype m_maxValueLength;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
    bool m_eof = false;
};

} // namespace tavik
