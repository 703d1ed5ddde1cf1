#pragma once

// Figures of the running process that the long-run tools report.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tavik::tools {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when unknown.
inline long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace tavik::tools
