#!/usr/bin/env bash
# The tool must build on Windows too: POSIX headers and system calls may only
# appear inside a block for POSIX systems (#ifdef Q_OS_UNIX / Q_OS_LINUX, or
# the #else of #ifdef Q_OS_WIN). Scans src/; the test suite is POSIX-only by
# design (its serial tests run on pseudo-terminals).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
status=0
while IFS= read -r file; do
    awk -v file="$file" '
    function guarded(   i) { for (i = 1; i <= depth; ++i) if (posix[i]) return 1; return 0 }
    function kind(line) {
        if (line ~ /Q_OS_(UNIX|LINUX|MACOS|DARWIN)|__unix__|__linux__/ && line !~ /!|#[ \t]*ifndef/) return 1
        if (line ~ /#[ \t]*ifndef[ \t]+Q_OS_WIN/ || line ~ /!defined\(Q_OS_WIN\)/) return 1
        if (line ~ /Q_OS_WIN/ && line !~ /!|#[ \t]*ifndef/) return -1
        return 0
    }
    /^[ \t]*#[ \t]*if/ { k = kind($0); depth++; posix[depth] = (k == 1); win[depth] = (k == -1); next }
    /^[ \t]*#[ \t]*elif/ { k = kind($0); posix[depth] = (k == 1); win[depth] = (k == -1); next }
    /^[ \t]*#[ \t]*else/ { posix[depth] = win[depth]; win[depth] = 0; next }
    /^[ \t]*#[ \t]*endif/ { depth--; next }
    {
        bad = ""
        if ($0 ~ /#[ \t]*include[ \t]*<(unistd|fcntl|termios|pty|poll|dirent|signal|util)\.h>/ || $0 ~ /#[ \t]*include[ \t]*<(sys|linux)\//)
            bad = "POSIX header"
        else if ($0 ~ /(^|[^A-Za-z0-9_.>])::(open|close|read|write|ioctl|fstat|lstat|poll|fsync|ftruncate|unlink|isatty|kill|pipe|dup|dup2|fcntl|lseek)\(/ ||
                 $0 ~ /(^|[^A-Za-z0-9_])(openpty|tcsetattr|tcgetattr|cfmakeraw|getuid|geteuid)\(/)
            bad = "POSIX call"
        if (bad != "" && !guarded()) { printf "%s:%d: %s outside a POSIX block: %s\n", file, FNR, bad, $0; failed = 1 }
    }
    END { exit failed }
    ' "$file" || status=1
done < <(git ls-files 'src/*.cpp' 'src/*.h' 2>/dev/null || find src -name '*.cpp' -o -name '*.h')
if [ "$status" -eq 0 ]; then
    echo "portable: no POSIX header or call outside a POSIX block in src/"
fi
exit "$status"
