#!/usr/bin/env bash
# Start-up to a shown window, and memory at idle, of the tool as built for release:
# RUNS launches (default 10), each on a fresh folder, one after the other on one
# X server (Xvfb), after one launch that is not counted (it fills the file cache).
# Prints each launch's milliseconds from the launch to the first frame on the
# screen, the median, and the resident memory after IDLE seconds (default 5).
#   bash scripts/startup.sh [RUNS] [IDLE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-10}"
idle="${2:-5}"
bash "$root/scripts/setup.sh"
build="${TAVIK_BUILD_DIR:-$root/build-release}"
TAVIK_BUILD_DIR="$build" TAVIK_BUILD_TYPE=Release bash "$root/scripts/build.sh" -DTAVIK_BUILD_TESTS=ON >/dev/null
tool="$build/tests/tavik-startup"
work="$(mktemp -d /tmp/tavik-startup.XXXXXX)"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mkdir -m 700 "$work/runtime"
launch() { XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$display" "$tool" "$work/$1" "$(date +%s%N)" "$2"; }
launch warm 0.5 > /dev/null
shown=()
for run in $(seq "$runs"); do
    out="$(launch "run$run" 0.5)"
    shown+=("$(awk '$1 == "shown_ms" {print $2}' <<< "$out")")
    echo "launch $run: shown after ${shown[-1]} ms"
done
printf '%s\n' "${shown[@]}" | sort -n | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print "median: " m " ms to a shown window"}'
out="$(launch idle "$idle")"
echo "after ${idle} s idle: $(awk '$1 == "idle_rss_kb" {printf "%.1f MB resident", $2 / 1024}' <<< "$out"), $(awk '$1 == "peak_rss_kb" {printf "peak %.1f MB", $2 / 1024}' <<< "$out")"
