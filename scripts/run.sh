#!/usr/bin/env bash
# From a fresh clone: installs what is missing, builds, starts the simulated
# repeater and the tool already pointing at it. Click "Connect".
# TAVIK_SIM_ARGS passes options to the simulator (see README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVIK_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

# The tool keeps app.ini, its log and the sensor list beside its executable:
# the demo gets a folder of its own.
demo="$build/demo"
mkdir -p "$demo"
cp -f "$build/src/app/tavik-diag" "$demo/tavik-diag"
link="$demo/repeater-tty"
[ -f "$demo/app.ini" ] || printf '"%s","Y","ON"\r\n' "$link" > "$demo/app.ini"

"$build/src/sim/tavik-repeater-sim" --link "$link" ${TAVIK_SIM_ARGS:-} > "$demo/sim.out" 2> "$demo/sim.log" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting under Xvfb (xvfb-run)." >&2
    exec_prefix=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
    exec_prefix=()
fi
echo "Simulated repeater on $link (log: $demo/sim.log). Traffic log: $demo/RepeaterLog.txt"
"${exec_prefix[@]}" "$demo/tavik-diag"
