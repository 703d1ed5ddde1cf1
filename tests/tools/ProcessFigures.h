#pragma once

// Figures of the running process that the long-run tools report.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tavik::tools {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when unknown.
// One read into the stack and no allocation: the soak samples this every
// second, and what it costs is counted as the tool's.
inline long statusKb(const char *field)
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[8192];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    const size_t length = std::strlen(field);
    for (const char *line = text; line && *line;) {
        if (std::strncmp(line, field, length) == 0)
            return std::strtol(line + length, nullptr, 10);
        line = std::strchr(line, '\n');
        if (line)
            ++line;
    }
    return -1;
}

// CPU time of the process, in seconds, as the scheduler counts it (the
// nanoseconds of every thread, those that have ended included): clock ticks
// miss the short wake-ups that follow each write on a terminal. One system
// call; adding up /proc/self/task/*/schedstat cost a third of a millisecond a
// sample, counted as the tool's, and lost the time of threads that ended.
inline double cpuSeconds()
{
    timespec now = {};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// How long a paced run lets the line flow before it starts counting. The
// yardstick takes PuTTY's CPU from two seconds after its start, once its window
// is up; the tool and the floor program count from as far into their stream, so
// that the one-off work of showing a window the first time (its first paints,
// fonts, the style's pixmaps, the painter's threads started) is left out of
// every figure alike. SOAK_SETTLE_MS sets another span (0: from the first line).
inline double settleSeconds()
{
    const char *text = std::getenv("SOAK_SETTLE_MS");
    return text && *text ? std::strtod(text, nullptr) / 1000.0 : 2.0;
}

} // namespace tavik::tools
