#!/usr/bin/env bash
# Today's tool side by side with the tool as it was when the work on the line rate
# started (c07623d), both at the same time on this machine: the one comparison of
# "CPU per line" that does not lean on another program's figure, which moves between
# sessions on the same machine by more than the tool does.
#   bash scripts/against-start.sh [SECONDS] [ROUNDS] [COMMIT]
#   (defaults: 60 s, 6 rounds, c07623d)
# The old commit is built in a git worktree under /tmp (it needs Qt Charts, which
# the tool used then). Its soak program is made to count as today's does: from two
# seconds after the first frame to the end, the memory sampled every five seconds.
# Both run on today's simulator, so they read the same stream. Nothing of the old
# commit is kept in the project.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}" rounds="${2:-6}" start="${3:-c07623d}"
bash "$root/scripts/setup.sh"
if [ ! -f /usr/lib/x86_64-linux-gnu/cmake/Qt6Charts/Qt6ChartsConfig.cmake ]; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q qt6-charts-dev
fi
build="${TAVIK_BUILD_DIR:-$root/build-release}"
TAVIK_BUILD_DIR="$build" TAVIK_BUILD_TYPE=Release bash "$root/scripts/build.sh" -DTAVIK_BUILD_TESTS=ON >/dev/null

old="/tmp/tavik-start-$start"
if [ ! -d "$old/tree" ]; then
    # A tree of an earlier run that /tmp lost is still registered: forget it first.
    git -C "$root" worktree prune
    git -C "$root" worktree add --detach "$old/tree" "$start" >/dev/null
    python3 - "$old/tree/tests/tools/soak.cpp" <<'PY'
import sys
path = sys.argv[1]
s = open(path).read()
steps = [
    ("    window.session().send(state.Frames.CmdEmpty);\n\n    const double cpuStart",
     "    window.session().send(state.Frames.CmdEmpty);\n"
     "    {\n        QEventLoop settling;\n"
     "        QTimer::singleShot(2000, &settling, &QEventLoop::quit);\n"
     "        settling.exec();\n    }\n"
     "    linesBefore = linesInTable(state);\n\n    const double cpuStart"),
    ("    const qint64 linesBefore = linesInTable(state);", "    qint64 linesBefore = linesInTable(state);"),
    ("const int sampleMs = expected > 0 ? 250 : 1000;", "const int sampleMs = expected > 0 ? 250 : 5000;"),
    ("QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);",
     "QTimer::singleShot(int((seconds - 2) * 1000), &app, &QCoreApplication::quit);"),
    ("#include <QElapsedTimer>\n", "#include <QElapsedTimer>\n#include <QEventLoop>\n"),
]
for before, after in steps:
    if s.count(before) != 1:
        sys.exit(f"{path}: not the soak program this script knows how to change ({before.strip()[:40]}...)")
    s = s.replace(before, after)
open(path, "w").write(s)
PY
fi
TAVIK_BUILD_DIR="$old/build" TAVIK_BUILD_TYPE=Release bash "$old/tree/scripts/build.sh" -DTAVIK_BUILD_TESTS=ON >/dev/null

# What the side by side runs of side A: the old soak program on today's simulator.
side="$old/side"
mkdir -p "$side/src/sim" "$side/tests"
ln -sf "$build/src/sim/tavik-repeater-sim" "$side/src/sim/tavik-repeater-sim"
ln -sf "$old/build/tests/tavik-soak" "$side/tests/tavik-soak"
ln -sf "$build/tests/tavik-floor" "$side/tests/tavik-floor"
echo "A: $start (the start), B: today's build ($(git -C "$root" rev-parse --short HEAD))"
bash "$root/scripts/side-by-side.sh" "$side" "$build" "$seconds" "$rounds" tool
