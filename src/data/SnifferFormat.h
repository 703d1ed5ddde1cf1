#pragma once

// The repeater's sniffer line: fixed columns, 1-based. The parser cuts lines
// at these columns; a simulated repeater writes them at the same columns.

#include <QByteArray>

namespace tavik {

namespace SnifferColumn {
struct Range
{
    int start;
    int length;
};
constexpr Range Col4{4, 10};
constexpr Range Col12{12, 2};
constexpr Range Col16{16, 2};
constexpr Range Jam{23, 1};
constexpr Range Atten{24, 1};
constexpr Range Kind{25, 1};
constexpr Range Id{30, 5};
constexpr Range Type{40, 2};
constexpr Range Col47{47, 4};
constexpr Range Col52{52, 7};
constexpr Range Level{65, 3};
constexpr Range Col73{73, 2};
constexpr Range Path{80, 1};
constexpr Range Message{87, 4};
constexpr Range Status{97, 3};     // kinds "e" and "s"
constexpr Range LongStatus{94, 7}; // kind "u"
constexpr int LineLength = 100;    // without CR LF
} // namespace SnifferColumn

// What a sniffer line carries; empty texts leave their columns blank.
struct SnifferRecordText
{
    QByteArray col4; // 10 characters of header
    QByteArray col16;
    bool jamming = false;
    bool attenuated = false;
    char kind = 's'; // 'e', 's', 'l' or 'u'
    QByteArray id;   // five hexadecimal digits
    QByteArray type; // two characters
    QByteArray col47;
    QByteArray col52;
    int level = 0; // dBm, written in three characters ("-65")
    QByteArray col73;
    char path = '1';
    QByteArray message; // four characters
    QByteArray status;  // three characters, seven for kind 'u'
};

// One line with CR LF, every field cut or padded to its columns.
QByteArray FormatSnifferLine(const SnifferRecordText &record);

} // namespace tavik
