#!/usr/bin/env bash
# Where the tool's time goes at line rate: the real window (under Xvfb, traffic
# shown, log on) reading the simulated repeater at 57600 baud, one line a write,
# sampled by perf (Debian's linux-perf) for SECONDS. Prints the share of each
# part of the work: every sample goes to the innermost frame of its stack that
# belongs to a part (so a list's drawing counts as painting, its model as the lists).
#   bash scripts/profile.sh [SECONDS]      (default 60)
# TAVIK_PROFILE_KEEP=1 keeps perf.data and the samples in the work folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
bash "$root/scripts/setup.sh"
if ! command -v perf >/dev/null; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q linux-perf
fi
build="${TAVIK_BUILD_DIR:-$root/build-release}"
TAVIK_BUILD_DIR="$build" TAVIK_BUILD_TYPE=Release bash "$root/scripts/build.sh" -DTAVIK_BUILD_TESTS=ON >/dev/null
sim="$build/src/sim/tavik-repeater-sim"
soak="$build/tests/tavik-soak"
work="$(mktemp -d /tmp/tavik-profile.XXXXXX)"
trap 'kill $(jobs -p) 2>/dev/null || true; [ "${TAVIK_PROFILE_KEEP:-0}" = 1 ] || rm -rf "$work"' EXIT
echo "work folder: $work"

"$sim" --link "$work/tty" --full-rate --per-line --wait-for-command --seed 11 > /dev/null 2> "$work/sim.log" &
for _ in $(seq 50); do [ -e "$work/tty" ] && break; sleep 0.1; done
# Some seconds more than sampled: the start and the end are not sampled.
xvfb-run -a -s "-screen 0 1280x1024x24" "$soak" "$work/tty" "$work/tool" "$((seconds + 8))" log \
    > "$work/soak.txt" 2> "$work/soak.log" &
pid=""
for _ in $(seq 100); do pid="$(pgrep -n -f "^$soak $work/tty" || true)"; [ -n "$pid" ] && break; sleep 0.1; done
[ -n "$pid" ] || { echo "the tool did not start" >&2; exit 1; }
sleep 4
perf record -q -e cpu-clock -F 997 --call-graph dwarf,32768 -p "$pid" -o "$work/perf.data" -- sleep "$seconds" 2> "$work/perf.log"
wait "$(jobs -p | tail -1)" 2>/dev/null || true
perf script -i "$work/perf.data" -F comm,tid,ip,sym 2> /dev/null > "$work/samples.txt"
echo "tool: $(awk '$1 == "cpu_ms_per_1000_lines" {print $2}' "$work/soak.txt") ms CPU per 1000 lines over the whole run"
python3 - "$work/samples.txt" <<'PY'
import re, sys, collections
# Parts of the work, by the names of the functions on a sample's stack.
parts = [
    ("parsing", r"ParseSnifferLine|SnifferParser|ParseOutcome|LineAssembler|StatusFlags|SensorType"),
    ("device health", r"DeviceHealth|DeviceHistory|Health"),
    ("the log", r"TrafficLog|LogText|saveWhole|QFileDevice::write|QFile::write|__libc_write|ksys_write"),
    ("the status line", r"StatusLine|showStatus"),
    ("painting", r"paintEvent|QPainter|QRasterPaintEngine|QPaintEngine|QWidgetRepaintManager|QBackingStore|"
                 r"QXcbBackingStore|qt_blend|qt_memfill|QFontEngine|QTextLayout|QTextEngine|QStyle|drawControl|"
                 r"drawPrimitive|QImage|comp_func|fetchTransformed|QPixmap|xcb_"),
    ("the lists", r"TextListView|TrafficList|ListModel|QAbstractItemModel|QListView|QTableView|"
                  r"QAbstractItemView|QHeaderView|InspectorModel|EventList|ZoneDashboard|Lamp"),
    ("waking and reading", r"QSerialPort|SerialLink|QSocketNotifier|readyRead|"
                           r"epoll|poll|__libc_read|ksys_read|tty_|n_tty|do_sys_poll|schedule|futex"),
]
compiled = [(name, re.compile(pattern)) for name, pattern in parts]
counts = collections.Counter()
total = 0
stack = []
def flush():
    global total
    if not stack:
        return
    total += 1
    for frame in stack:  # innermost first
        for name, rx in compiled:
            if rx.search(frame):
                counts[name] += 1
                return
    counts["other (Qt's event loop, timers, allocation)"] += 1
for line in open(sys.argv[1], errors="replace"):
    if not line.strip():
        flush(); stack = []
        continue
    if line[0] not in " \t":
        flush(); stack = []
        continue
    parts_of_line = line.strip().split(None, 1)
    stack.append(parts_of_line[1] if len(parts_of_line) > 1 else parts_of_line[0])
flush()
print(f"{total} samples")
print("| Part | Share |")
print("|---|---|")
for name, _ in parts + [("other (Qt's event loop, timers, allocation)", None)]:
    print(f"| {name} | {100.0 * counts[name] / max(total, 1):.1f} % |")
PY
