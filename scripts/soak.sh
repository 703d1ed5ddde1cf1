#!/usr/bin/env bash
# Line-rate soak and flood runs of the real tool against the simulated repeater.
#   bash scripts/soak.sh [MINUTES] [FLOOD_LINES]      (defaults: 10 minutes, 300000 lines)
# 1. Soak, at two paces one after the other (MINUTES each): the simulator handing the
#    line over in 5 ms chunks, then one whole line a write as a USB adapter does. Each
#    time at full 57600-baud rate into the tool (under Xvfb, log on) and, at the same
#    time and rate, into picocom in a tmux pane; reports lines sent and logged (equal,
#    in order), CPU per 1000 lines of the tool and of picocom (+ tmux), and the tool's
#    peak and final memory; in runs of 20 minutes or more, the CPU of both by ten minutes,
#    so that the tool's drift can be told from the machine's (with TAVIK_SOAK_TWIN=1, also
#    from a second tool started ten minutes before the end, on a stream of its own, beside
#    the first). CPU time is the scheduler's (/proc/PID/task/*/schedstat, nanoseconds,
#    every thread): clock ticks miss a terminal's short wake-ups.
#    TAVIK_SOAK_PACES="chunks" or "lines" runs one pace only. Two more runs at the
#    per-line pace, on an installation of 1000 sensors whose devices the tool knows
#    with full histories (500 packets each) before it connects: "devices", and
#    "inspector" with the device inspector open and a chart showing; e.g.
#    TAVIK_SOAK_PACES="devices inspector". TAVIK_SOAK_FLOOD=0 skips the flood.
#    TAVIK_SOAK_PACES="pairs": the yardstick. The tool, then PuTTY (which draws every
#    line in a GUI as the tool does), then picocom in tmux (which draws nothing: a
#    reference only), each alone for MINUTES on the same stream, one line a write;
#    three such rounds back to back, each round's ratio tool / PuTTY, and their median.
#    PuTTY is counted from two seconds after its start (its window up), the tool and
#    tavik-floor from two seconds after their first frame; each to the end of its run,
#    before it is closed.
#    TAVIK_SOAK_PACES="floor": what showing the lines costs any Qt program here. The tool,
#    then tavik-floor (reads the port on the same 250 ms timer and does nothing else) with
#    the lines in the traffic list's own view, in a QPlainTextEdit, only their count in a
#    label (the window updated as often, next to nothing drawn), and not shown at all (the
#    window up), each alone for MINUTES on the same stream; three rounds, medians.
#    TAVIK_SOAK_PACES="heap": two tools of the "inspector" pace side by side under
#    heaptrack, each on its own stream, stopped hard (so that what they hold is left
#    as heaptrack's "leaked") after a third of MINUTES and after MINUTES; prints the
#    calls to malloc per line between the two stops and what the later tool holds
#    beyond the earlier one, by where it was allocated.
# 2. Flood: no pacing, no log; reports the line rate the tool sustained and lines lost.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-10}"
flood_lines="${2:-300000}"
bash "$root/scripts/setup.sh"
if ! command -v picocom >/dev/null || ! command -v tmux >/dev/null || ! command -v putty >/dev/null ||
    ! command -v heaptrack >/dev/null; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q picocom tmux putty heaptrack
fi
build="${TAVIK_BUILD_DIR:-$root/build-release}"
TAVIK_BUILD_DIR="$build" TAVIK_BUILD_TYPE=Release bash "$root/scripts/build.sh" -DTAVIK_BUILD_TESTS=ON >/dev/null
sim="$build/src/sim/tavik-repeater-sim"
soak="$build/tests/tavik-soak"
floor="$build/tests/tavik-floor"
work="$(mktemp -d /tmp/tavik-soak.XXXXXX)"
echo "work folder: $work"
# Whatever happens, no simulator or terminal is left behind.
# A terminal server of this run's own: runs at the same time (a yardstick during an hour's run)
# must not close each other's picocom.
tmux=(tmux -L "tavik-soak-$$")
trap 'kill $(jobs -p) 2>/dev/null || true; "${tmux[@]}" kill-server 2>/dev/null || true' EXIT
draw=(xvfb-run -a -s "-screen 0 1280x1024x24")
command -v xvfb-run >/dev/null || { draw=(env); export QT_QPA_PLATFORM=offscreen; }

# Nanoseconds of CPU of every thread of a process (%d would stop at 2^31 in mawk: 2.1 s).
# A process that has ended counts 0.
cpu_ns() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{n += $1} END {printf "%.0f\n", n}'; }

# One of our programs on a simulated stream of its own, in DIR/tty at full rate, which the
# program starts with its first command and which stops three seconds before SECONDS are up;
# the program drawn, its figures in OUT and its messages beside them (.log).
#   on_own_stream DIR SECONDS OUT SIMULATOR_OPTION... -- PROGRAM...
on_own_stream() {
    local dir="$1" seconds="$2" out="$3" options=() sim_pid
    shift 3
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    "$sim" --link "$dir/tty" --full-rate "${options[@]}" --record "$dir/sent.txt" --wait-for-command \
        --send-for "$(awk "BEGIN{print $seconds - 3}")" > /dev/null 2> "$dir/sim.log" &
    sim_pid=$!
    for _ in $(seq 50); do [ -e "$dir/tty" ] && break; sleep 0.1; done
    "${draw[@]}" "$@" > "$out" 2> "${out%.txt}.log"
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
}

# --- soak, side by side -------------------------------------------------------
soak_run() {
pace="$1"; shift
w="$work/$pace"; mkdir -p "$w"
# The simulator stops sending three seconds before the tool stops reading.
send_for="$(awk "BEGIN{print $minutes * 60 - 3}")"
"$sim" --link "$w/tty-tool" --full-rate "$@" --record "$w/sent-tool.txt" --wait-for-command --seed 11 --send-for "$send_for" \
    > /dev/null 2> "$w/sim-tool.log" &
sim_tool=$!
"$sim" --link "$w/tty-term" --full-rate "$@" --record "$w/sent-term.txt" --seed 11 \
    > /dev/null 2> "$w/sim-term.log" &
sim_term=$!
for _ in $(seq 50); do [ -e "$w/tty-tool" ] && [ -e "$w/tty-term" ] && break; sleep 0.1; done

"${tmux[@]}" new-session -d -x 200 -y 50 "picocom -q -b 57600 $w/tty-term"
sleep 0.5
tmux_pid="$("${tmux[@]}" display-message -p '#{pid}')"
pico_pid="$(pgrep -n -f "picocom -q -b 57600 $w/tty-term")"
pico0=$(cpu_ns "$pico_pid"); tmux0=$(cpu_ns "$tmux_pid")
lines_term0=$(wc -l < "$w/sent-term.txt")
# picocom's CPU through the run, to tell the machine's drift from the tool's own.
# It stops when picocom or its terminal has ended.
( while sleep 10 && [ -d "/proc/$pico_pid" ] && [ -d "/proc/$tmux_pid" ]; do
    echo "$(date +%s) $(cpu_ns "$pico_pid") $(cpu_ns "$tmux_pid") $(wc -l < "$w/sent-term.txt")"
  done > "$w/reference.log" ) &
sampler=$!

# The twin: a tool started for the last ten minutes, on a stream of its own beside the
# first, which tells a tool that has grown slower from a machine that has.
twin=0
if [ "${TAVIK_SOAK_TWIN:-0}" = 1 ] && [ "$minutes" -ge 20 ]; then
    twin=1; mkdir -p "$w/twin"
    ( sleep $((minutes * 60 - 600))
      on_own_stream "$w/twin" 600 "$w/twin/soak.txt" "$@" --seed 12 -- \
          env "${tool_env[@]}" "$soak" "$w/twin/tty" "$w/twin/tool" 600 log ) &
fi

# Under Xvfb the window is drawn as on a desktop (the offscreen platform redraws more).
"${draw[@]}" env "${tool_env[@]}" "$soak" "$w/tty-tool" "$w/tool" "$(awk "BEGIN{print $minutes * 60}")" log > "$w/soak.txt" 2> "$w/soak.log"

pico_ran=1; [ -d "/proc/$pico_pid" ] || pico_ran=0
pico1=$(cpu_ns "$pico_pid"); tmux1=$(cpu_ns "$tmux_pid")
lines_term1=$(wc -l < "$w/sent-term.txt")
kill "$sampler" 2>/dev/null || true
"${tmux[@]}" kill-server 2> /dev/null || true
kill "$sim_tool" "$sim_term" 2>/dev/null || true
wait 2>/dev/null || true

python3 - "$w" "$pace" "$pico0" "$pico1" "$tmux0" "$tmux1" "$lines_term0" "$lines_term1" "$pico_ran" "$twin" <<'PY'
import sys, pathlib
work = pathlib.Path(sys.argv[1]); pace = sys.argv[2]
pico = (int(sys.argv[4]) - int(sys.argv[3])) / 1e9
tmux = (int(sys.argv[6]) - int(sys.argv[5])) / 1e9
term_lines = int(sys.argv[8]) - int(sys.argv[7])
report = dict(l.split() for l in (work / "soak.txt").read_text().splitlines())
sent = (work / "sent-tool.txt").read_bytes().split(b"\r\n")[:-1]
log = (work / "tool" / "RepeaterLog.txt").read_bytes()
records = log.split(b"\"\r\n")[:-1]
ok = len(records) == len(sent) and all(r.endswith(b":" + s + b"\r\n") or r.endswith(b":" + s) for r, s in zip(records, sent))
print(f"soak, {pace}: {float(report['seconds']):.0f} s at 57600 baud")
print(f"  lines sent {len(sent)}, lines logged {len(records)}, equal and in order: {ok}")
print(f"  tool: {report['cpu_ms_per_1000_lines']} ms CPU per 1000 lines (getrusage: {report.get('rusage_ms_per_1000_lines', '?')}); RSS peak {report['rss_peak_kb']} kB, final {report['rss_final_kb']} kB")
if "inspector_chart" in report:
    print(f"  the inspector's chart followed {report['inspector_chart']}")
pico_ran = sys.argv[9] == "1"
if not pico_ran:
    print("  picocom ended before the tool did: its figures cover only the samples taken while it ran")
elif term_lines:
    print(f"  picocom: {pico * 1e6 / term_lines:.2f} ms CPU per 1000 lines; with its tmux terminal: {(pico + tmux) * 1e6 / term_lines:.2f} ms ({term_lines} lines)")
# By ten minutes, the tool beside picocom on the same machine at the same time.
import re
# Both as (seconds, CPU ns, lines).
tool = [(int(m[1]), int(m[3]) * 10**6, int(m[2])) for m in
        (re.match(r"t=\s*(\d+)s lines=(\d+) rss=\d+kB cpu=(\d+)ms", l) for l in
         (work / "soak.log").read_text(errors="replace").splitlines()) if m]
ref = [(int(a), int(p) + int(t), int(n)) for a, p, t, n in (f for f in
       (l.split() for l in (work / "reference.log").read_text().splitlines()) if len(f) == 4)]
if tool and len(ref) > 1 and tool[-1][0] >= 1200:
    def per_window(samples):
        out, last = [], samples[0]
        for s in samples[1:]:
            if s[0] - samples[0][0] >= 600 * (len(out) + 1):
                out.append((s[1] - last[1]) / max(1, s[2] - last[2]))
                last = s
        end = samples[-1]  # the last ten minutes may fall a few seconds short
        if end[0] - last[0] >= 540:
            out.append((end[1] - last[1]) / max(1, end[2] - last[2]))
        return out
    t, r = per_window(tool), per_window(ref)
    print("  by ten minutes, ms CPU per 1000 lines: tool " + ", ".join(f"{x / 1e3:.1f}" for x in t) +
          "; picocom + tmux " + ", ".join(f"{x / 1e3:.1f}" for x in r))
    if len(t) > 1:
        print(f"  last ten minutes against the first: tool {100 * (t[-1] / t[0] - 1):+.1f} %" +
              (f", picocom + tmux {100 * (r[-1] / r[0] - 1):+.1f} %" if pico_ran and len(r) > 1 and r[0] else ""))
    twin = work / "twin" / "soak.txt"
    if sys.argv[10] == "1" and twin.exists() and t:
        figures = dict(l.split() for l in twin.read_text().splitlines() if len(l.split()) == 2)
        if "cpu_ms_per_1000_lines" in figures:
            fresh = float(figures["cpu_ms_per_1000_lines"])
            print(f"  a tool started for the last ten minutes, beside it: {fresh:.1f} ms CPU per 1000 lines; "
                  f"the first tool's last ten minutes against it: {100 * (t[-1] / 1e3 / fresh - 1):+.1f} %")
    elif sys.argv[10] == "1":
        print("  the tool started for the last ten minutes gave no figures: see " + str(work / "twin"))
PY
echo "  memory samples: $w/soak.log"
}
# --- the tool, PuTTY and picocom, each alone, back to back -------------------------
# ms of CPU per 1000 lines of one program on its own paced stream: "$1" names the
# program (tool, putty, picocom, or floor-list, floor-plain, floor-label, floor-window), "$2" the folder.
alone_run() {
local who="$1" w="$2" seconds lines0 lines1 c0 c1 pid
mkdir -p "$w"
seconds="$(awk "BEGIN{print $minutes * 60}")"
# The tool and the floor program start the stream with their first command and report
# their own figures.
local program=()
case "$who" in
    tool) program=("$soak" "$w/tty" "$w/tool" "$seconds" log) ;;
    floor-*) program=("$floor" "$w/tty" "$seconds" "${who#floor-}") ;;
esac
if [ "${#program[@]}" -gt 0 ]; then
    on_own_stream "$w" "$seconds" "$w/figures.txt" --per-line --seed 11 -- "${program[@]}"
    awk '$1 == "cpu_ms_per_1000_lines" {print $2}' "$w/figures.txt"
    return
fi
"$sim" --link "$w/tty" --full-rate --per-line --record "$w/sent.txt" --seed 11 > /dev/null 2> "$w/sim.log" &
local sim_pid=$!
for _ in $(seq 50); do [ -e "$w/tty" ] && break; sleep 0.1; done
if [ "$who" = putty ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" putty -serial "$w/tty" -sercfg 57600,8,n,1,N > "$w/putty.log" 2>&1 &
    for _ in $(seq 100); do pid="$(pgrep -n -f "^putty -serial $w/tty" || true)"; [ -n "$pid" ] && break; sleep 0.1; done
    sleep 2 # its window up
else
    "${tmux[@]}" new-session -d -x 200 -y 50 "picocom -q -b 57600 $w/tty"
    sleep 0.5
    pid="$(pgrep -n -f "picocom -q -b 57600 $w/tty")"
    local tmux_pid; tmux_pid="$("${tmux[@]}" display-message -p '#{pid}')"
fi
lines0=$(wc -l < "$w/sent.txt"); c0=$(cpu_ns "$pid")
[ "$who" = picocom ] && c0=$((c0 + $(cpu_ns "$tmux_pid")))
sleep "$seconds"
lines1=$(wc -l < "$w/sent.txt"); c1=$(cpu_ns "$pid")
[ "$who" = picocom ] && c1=$((c1 + $(cpu_ns "$tmux_pid")))
if [ "$who" = putty ]; then pkill -f "^putty -serial $w/tty" || true; else "${tmux[@]}" kill-server || true; fi
kill "$sim_pid" 2>/dev/null || true; wait 2>/dev/null || true
awk -v c="$((c1 - c0))" -v n="$((lines1 - lines0))" 'BEGIN{printf "%.1f\n", c / 1e6 / (n / 1000)}'
}
pairs_run() {
local ratios=() t p c
for round in 1 2 3; do
    t="$(alone_run tool "$work/pairs/$round/tool")"
    p="$(alone_run putty "$work/pairs/$round/putty")"
    c="$(alone_run picocom "$work/pairs/$round/picocom")"
    ratios+=("$(awk -v t="$t" -v p="$p" 'BEGIN{printf "%.3f", t / p}')")
    echo "round $round: tool $t ms, PuTTY $p ms CPU per 1000 lines: ratio ${ratios[-1]}; picocom + tmux $c ms"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{r[NR] = $1} END {print "median ratio tool / PuTTY: " r[2]}'
}
floor_run() {
local who figures=()
for round in 1 2 3; do
    local line="round $round:"
    for who in tool floor-list floor-plain floor-label floor-window; do
        figures+=("$who $(alone_run "$who" "$work/floor/$round/$who")")
        line+=" $who ${figures[-1]##* } ms"
    done
    echo "$line CPU per 1000 lines"
done
printf '%s\n' "${figures[@]}" | sort -k1,1 -k2,2n | awk '{v[$1] = v[$1] " " $2; n[$1]++; if (n[$1] == 2) m[$1] = $2}
    END {for (w in m) print "median " w ": " m[w] " ms (" substr(v[w], 2) ")"}' | sort
}
# What the tool holds on the heap after a third of the run and after the whole of it.
heap_run() {
local seconds part pid
seconds="$(awk "BEGIN{print int($minutes * 60)}")"
declare -A pids
local sims=()
for part in early late; do
    local w="$work/heap/$part"; mkdir -p "$w"
    # Neither stops by itself before it is stopped hard.
    "$sim" --link "$w/tty" --full-rate --per-line --installation "$work/installation.txt" --wait-for-command \
        --seed 11 --send-for "$((seconds + 600))" > /dev/null 2> "$w/sim.log" &
    sims+=($!)
    for _ in $(seq 50); do [ -e "$w/tty" ] && break; sleep 0.1; done
    "${draw[@]}" env SOAK_DEVICES=1000 SOAK_INSPECTOR=1 heaptrack -o "$w/heap" \
        "$soak" "$w/tty" "$w/tool" "$((seconds + 600))" log > "$w/soak.txt" 2> "$w/soak.log" &
done
for part in early late; do
    for _ in $(seq 100); do
        pid="$(pgrep -f "^$soak $work/heap/$part/tty" || true)"; [ -n "$pid" ] && break; sleep 0.1
    done
    pids[$part]="$pid"
done
# The clock starts once both have filled their tables and are reading the line.
for part in early late; do
    for _ in $(seq 600); do grep -q '^t=' "$work/heap/$part/soak.log" 2>/dev/null && break; sleep 0.5; done
done
sleep "$((seconds / 3))"; kill -9 "${pids[early]}"
sleep "$((seconds - seconds / 3))"; kill -9 "${pids[late]}"
# heaptrack writes its file once the program is gone, before its X server stops.
kill "${sims[@]}" 2>/dev/null || true; wait 2>/dev/null || true
local early="$work/heap/early" late="$work/heap/late"
local a b la lb
a="$(heaptrack_print -f "$early"/heap.* 2>/dev/null | awk '/^calls to allocation functions:/ {print $5}')"
b="$(heaptrack_print -f "$late"/heap.* 2>/dev/null | awk '/^calls to allocation functions:/ {print $5}')"
la="$(grep -o 'lines=[0-9]*' "$early/soak.log" | tail -n 1 | cut -d= -f2 || true)"
lb="$(grep -o 'lines=[0-9]*' "$late/soak.log" | tail -n 1 | cut -d= -f2 || true)"
echo "heap: stopped at $((seconds / 3)) s ($la lines) and $seconds s ($lb lines)"
awk -v a="$a" -v b="$b" -v la="${la:-0}" -v lb="${lb:-0}" \
    'BEGIN{if (lb > la) printf "  calls to malloc between the stops: %.1f a line\n", (b - a) / (lb - la)}'
heaptrack_print -f "$late"/heap.* 2>/dev/null | grep -E '^total memory leaked' | sed 's/^/  at the end, /'
echo "  held at the end beyond the earlier stop, by where it was allocated (the traffic list's lines come and go):"
heaptrack_print -f "$late"/heap.* -d "$early"/heap.* --print-leaks 1 --print-peaks 0 --print-allocators 0 \
    --print-temporary 0 -s 3 2>/dev/null | grep -v '^ *in /' | sed -n '/^MEMORY LEAKS/,$p' |
    awk '/leaked over/ {n = 0; print "    " $0; next} /^ / && n < 4 {n++; print "    " $0}' | head -n 60
}

# 1000 sensors, F0000 to F03E7, of every kind and level.
python3 "$root/scripts/installation.py" "$work/installation.txt" 1000
paces="${TAVIK_SOAK_PACES:-chunks lines}"
for p in $paces; do
    tool_env=(SOAK_NONE=)
    case "$p" in
        chunks) soak_run chunks --write-every 5 ;;
        lines) soak_run lines --per-line ;;
        devices) tool_env=(SOAK_DEVICES=1000); soak_run devices --per-line --installation "$work/installation.txt" ;;
        inspector) tool_env=(SOAK_DEVICES=1000 SOAK_INSPECTOR=1)
            soak_run inspector --per-line --installation "$work/installation.txt" ;;
        pairs) pairs_run ;;
        floor) floor_run ;;
        heap) heap_run ;;
        *) echo "unknown pace $p" >&2; exit 2 ;;
    esac
done

# --- flood ----------------------------------------------------------------------
[ "${TAVIK_SOAK_FLOOD:-1}" = 0 ] && exit 0
"$sim" --link "$work/tty-flood" --flood --count "$flood_lines" --wait-for-command --seed 12 \
    > /dev/null 2> "$work/sim-flood.log" &
sim_flood=$!
for _ in $(seq 50); do [ -e "$work/tty-flood" ] && break; sleep 0.1; done
QT_QPA_PLATFORM=offscreen "$soak" "$work/tty-flood" "$work/flood" 120 nolog "$flood_lines" > "$work/flood.txt" 2> "$work/flood.log"
kill "$sim_flood" 2>/dev/null || true
wait 2>/dev/null || true
python3 - "$work" "$flood_lines" <<'PY'
import sys, pathlib
work = pathlib.Path(sys.argv[1]); n = int(sys.argv[2])
r = dict(l.split() for l in (work / "flood.txt").read_text().splitlines())
print(f"flood: {r['lines_in_table']} of {n} lines in {r['seconds']} s = {r['lines_per_second']} lines/s, lost {n - int(r['lines_in_table'])}, overrun messages {r['messages']}")
PY
