#!/usr/bin/env bash
# Two builds of the tool (or of tavik-floor's list) at the same time, each on its own
# simulated repeater (full rate, one line a write) and its own Xvfb: what a change
# saves, measured while both meet the same state of the machine, which moves the
# figures of runs one after another by more than most changes do. The two swap their
# start order every round. Prints each round's ms of CPU per 1000 lines, B against A,
# and at the end the median and mean of the rounds.
#   bash scripts/side-by-side.sh BUILD_A BUILD_B [SECONDS] [ROUNDS] [tool|list]
#   (defaults: 60 s, 4 rounds, the tool). A build is a build folder made with
#   TAVIK_BUILD_TYPE=Release bash scripts/build.sh -DTAVIK_BUILD_TESTS=ON, e.g. of a
#   git worktree of the commit before.
#   TAVIK_SIDE_DEVICES=N: both on an installation of N sensors whose devices the tool
#   knows with full histories before it connects (the soak's "inspector" site is 1000).
#   TAVIK_SIDE_ENV_A, TAVIK_SIDE_ENV_B: more of the environment of A's or B's program,
#   e.g. TAVIK_SIDE_ENV_B=SOAK_INSPECTOR=1 with A and B the same build measures what
#   the open inspector costs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
devices="${TAVIK_SIDE_DEVICES:-0}"
read -r -a env_a <<< "${TAVIK_SIDE_ENV_A:-}"
read -r -a env_b <<< "${TAVIK_SIDE_ENV_B:-}"
a="$(cd "$1" && pwd)" b="$(cd "$2" && pwd)"
seconds="${3:-60}" rounds="${4:-4}" what="${5:-tool}"
for build in "$a" "$b"; do
    [ -x "$build/tests/tavik-soak" ] && [ -x "$build/tests/tavik-floor" ] ||
        { echo "$build has no tavik-soak or tavik-floor: build it with -DTAVIK_BUILD_TESTS=ON" >&2; exit 2; }
done
work="$(mktemp -d /tmp/tavik-side.XXXXXX)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
site=() site_env=()
if [ "$devices" -gt 0 ]; then
    python3 "$root/scripts/installation.py" "$work/installation.txt" "$devices"
    site=(--installation "$work/installation.txt") site_env=(SOAK_DEVICES="$devices")
fi

# One program of one build: "$1" the build, "$2" its folder, then its environment.
# Writes its figure.
one() {
    local build="$1" w="$2"
    shift 2
    mkdir -p "$w"
    "$build/src/sim/tavik-repeater-sim" --link "$w/tty" --full-rate --per-line --wait-for-command --seed 11 "${site[@]}" \
        > /dev/null 2> "$w/sim.log" &
    local sim=$!
    for _ in $(seq 50); do [ -e "$w/tty" ] && break; sleep 0.1; done
    local program=(tavik-soak "$w/tty" "$w/tool" "$seconds" log)
    if [ "$what" = list ]; then program=(tavik-floor "$w/tty" "$seconds" list); fi
    env "${site_env[@]}" "$@" xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/${program[0]}" "${program[@]:1}" \
        > "$w/figures.txt" 2> "$w/figures.log" || true
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    awk '$1 == "cpu_ms_per_1000_lines" {print $2}' "$w/figures.txt" > "$w/figure"
    # An inspector left without its chart measures less than the inspector open.
    if grep -q '^inspector_chart none' "$w/figures.txt"; then
        echo "warning: $(basename "$w") ($build) ran with the inspector open but no chart showing" >&2
    fi
}

echo "A: $a ${env_a[*]}"
echo "B: $b ${env_b[*]}"
if [ "$devices" -gt 0 ]; then echo "both on an installation of $devices devices"; fi
for round in $(seq "$rounds"); do
    # A and B may be the same build with another environment: each side is named.
    order=(A B)
    [ $((round % 2)) -eq 0 ] && order=(B A)
    for k in 0 1; do
        side="${order[$k]}"
        if [ "$side" = A ]; then build="$a" side_env=("${env_a[@]}"); else build="$b" side_env=("${env_b[@]}"); fi
        one "$build" "$work/$round/$side" "${side_env[@]}" &
        if [ "$k" -eq 0 ]; then sleep 0.7; fi # xvfb-run -a picks its display one after the other
    done
    wait
    for side in A B; do
        [ -s "$work/$round/$side/figure" ] ||
            { echo "round $round: no figure from $side:" >&2
              tail -n 5 "$work/$round/$side/figures.log" >&2; exit 1; }
    done
    fa="$(cat "$work/$round/A/figure")" fb="$(cat "$work/$round/B/figure")"
    awk -v r="$round" -v x="$fa" -v y="$fb" -v o="${order[0]}" 'BEGIN{printf "round %d (%s first): A %.1f, B %.1f ms CPU per 1000 lines: B %+.1f ms (%+.1f %%)\n", r, o, x, y, y - x, 100 * (y / x - 1)}' |
        tee -a "$work/rounds"
done
# The program started second has come out cheaper in many series, by several per
# cent: the mean of the rounds, half of them in each order, sets that off. Each
# round's per cent (its last field) goes in with the program started first.
sed -E 's/^round [0-9]+ \(([AB]) first\).*\(([-+0-9.]+) %\)$/\1 \2/' "$work/rounds" | sort -k2 -g |
    awk '{ d[NR] = $2; s += $2; if ($1 == "A") { sa += $2; na++ } else { sb += $2; nb++ } }
         END { m = NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2
               printf "B against A: median %+.1f %%, mean %+.1f %% (rounds with A first %+.1f %%, B first %+.1f %%)\n",
                      m, s / NR, na ? sa / na : 0, nb ? sb / nb : 0 }'
