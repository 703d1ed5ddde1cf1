/*
 * Starts from 100 spaces and overwrites fields in place, so tests can chain setters and take the
 * finished line, CR LF added, from line().
 */
#pragma once

#include <QByteArray>

// Builds a sniffer line at the repeater's fixed columns (1-based).
struct SnifferLine
{
    QByteArray text = QByteArray(100, ' ');

    SnifferLine &at(int column, const QByteArray &value)
    {
        text.replace(column - 1, value.size(), value);
        return *this;
    }
    SnifferLine(const QByteArray &id, const QByteArray &kind = "s", const QByteArray &message = "0000",
                const QByteArray &status = "000", const QByteArray &level = "-60", const QByteArray &path = "1",
                const QByteArray &type = "12")
    {
        at(25, kind).at(30, id).at(40, type).at(65, level).at(80, path).at(87, message);
        // Kind "u" has its status three columns earlier: "000" fills columns 94 to 96 there, 97 to
        // 99 otherwise.
        at(kind == "u" ? 94 : 97, status);
    }
    SnifferLine &jam() { return at(23, "j"); }
    SnifferLine &atten() { return at(24, "*"); }
    QByteArray line() const { return text + "\r\n"; }
};
